#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// iCalendar (RFC 5545) text as content lines and components, below any
// meaning: what the calendar import reads first and the export writes last.
// Reading is bounded (Limits) before anything reaches libical, so no file
// can make the import recurse, expand or allocate without end; the lines
// are kept exactly as written (only unfolded), so a property the mapping
// does not read is written back byte for byte.
namespace CalendarContentLines {

// What one document may ask of a reader. A real calendar of ten thousand
// todos is a few megabytes with lines of a few kilobytes and three levels
// of components (VCALENDAR, VTODO, VALARM).
struct Limits {
    qsizetype documentBytes = 64 << 20;
    // One unfolded content line (an attachment inlined as base64 fits).
    qsizetype lineBytes = 1 << 20;
    // Components within components, the outermost at 1.
    int nesting = 8;
    qsizetype components = 100'000;
};

// A document that cannot be read, or asks more than the limits allow, with
// a Korean description.
struct ReadError : std::runtime_error {
    explicit ReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

struct Component {
    QString name; // as written after BEGIN:
    // The component's own content lines, unfolded, without line ends, in
    // the order written; BEGIN and END are not among them.
    QStringList properties;
    QList<Component> components;

    // Whether the name is `upperName`, which RFC 5545 compares ignoring case.
    bool is(QLatin1StringView upperName) const;
    // BEGIN, the lines, the components and END, each line ending in CR LF.
    QString text() const;
};

struct Document {
    QList<Component> components; // the outermost ones
    // Lines holding bytes that are not UTF-8 or control characters (which
    // no content line may hold): those were read as U+FFFD.
    int repairedLines = 0;
};

// Line ends CR LF, LF or CR; a line starting with a space or a tab goes on
// the line before. Lines outside every component are skipped. Throws
// ReadError past a limit, for an END that closes no open BEGIN, and for a
// BEGIN never closed.
Document read(const QByteArray &bytes, const Limits &limits = {});

// A content line as name, parameters and value.
struct Property {
    QString name;       // upper case
    QString parameters; // as written, from the first ";" up to the value's ":" (empty without parameters)
    QString value;      // as written, after the ":"

    // The first value of the parameter named `upperName`, unquoted.
    std::optional<QString> parameter(QLatin1StringView upperName) const;
};
// None for a line without a name or without a ":" outside quoted parameter
// values.
std::optional<Property> property(const QString &line);

// TEXT values (RFC 5545, 3.3.11). Reading takes \\ \; \, \n \N and drops
// the backslash of any other escape. Writing escapes \ ; , and writes a
// line break (CR LF, LF or CR alone) as \n; other control characters,
// which a content line may not hold, are left out: carriesExactly() tells
// whether the text comes back as it was.
QString unescapedText(QStringView value);
QString escapedText(QStringView text);
bool carriesExactly(QStringView text);
// A list value split at its unescaped commas, each part unescaped.
QStringList unescapedTextList(QStringView value);

// The line in pieces of at most 75 octets, never inside a UTF-8 sequence,
// each but the first after a space, each ending in CR LF.
QByteArray folded(const QString &line);

} // namespace CalendarContentLines
