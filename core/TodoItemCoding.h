#pragma once

#include "FixedText.h"
#include "TodoDateCoding.h"
#include "JsonTextWriter.h"
#include "TodoItem.h"

#include <QJsonObject>

#include <array>
#include <optional>
#include <string_view>

// The JSON object form of a todo, shared by every carrier of items (the todo
// file, sync messages, the widget snapshot); each carrier brings its own
// date reading. Reading is lenient: missing keys get defaults, unknown keys
// go to extraFields, each nesting at most JsonNesting::maximumExtraFieldDepth
// deep. A hard error throws TodoCodingError.
namespace TodoItemCoding {

// One JSON value as a parser delivers it. A number keeps its exact 64-bit
// integer when it is a whole number in range, so large counts survive.
// A string may come as the parser's UTF-8 (`utf8`), with `value` an empty
// string: it is made into a QString only where the item keeps it.
struct InputValue {
    TodoJSONValue value;
    std::optional<qint64> exactInteger;
    std::optional<std::string_view> utf8;
};

// Takes the members of one item object in any order, then builds the item.
class ItemReader
{
public:
    explicit ItemReader(const TodoDateCoding &dates) : m_dates(dates) {}

    // "deletedAt" is reserved: it is neither a field nor an extra.
    void member(const QString &key, InputValue value);
    void member(std::string_view utf8Key, InputValue value);
    // Applies the defaults and tolerances; throws TodoCodingError.
    TodoItem finish();
    // Whether the writer, given `item` (what finish() built), writes exactly
    // the members read, in the order read: the same keys with the same
    // values, nothing defaulted, normalised or dropped. With text that holds
    // those members in the writer's layout, it tells that the text is what
    // the writer writes for the item.
    bool readsAsWritten(const TodoItem &item) const;

private:
    // Throws TodoCodingError for a value nested deeper than an extra field may.
    void addExtra(const QString &key, TodoJSONValue value);

    static constexpr std::size_t knownCount = 18;
    std::array<std::optional<InputValue>, knownCount> m_known;
    TodoItem::ExtraFields m_extras;
    const TodoDateCoding &m_dates;
    // Members usually come in the writer's order: the known key after the
    // last one found is tried first.
    std::size_t m_nextKnown = 0;
    int m_memberCount = 0;
    // Whether the keys so far ascend as the writer orders them.
    bool m_keysAscending = true;
    std::string_view m_lastKey;
};

// Receives an item's keys in ascending order, known keys and extra keys
// interleaved, optional keys only when present. Known keys are plain ASCII.
class FieldSink
{
public:
    virtual ~FieldSink() = default;
    virtual void string(QLatin1StringView key, const QString &value) = 0;
    virtual void integer(QLatin1StringView key, qint64 value) = 0;
    virtual void boolean(QLatin1StringView key, bool value) = 0;
    virtual void extra(const QString &key, const TodoJSONValue &value) = 0;
    // An instant in its stored form; by default string() of its digits.
    virtual void instant(QLatin1StringView key, Instant value);
    // An id in its stored form; by default string() of uuidText().
    virtual void uuid(QLatin1StringView key, const QUuid &value);
};

void writeFields(const TodoItem &item, FieldSink &sink);
// Why the reader would refuse the item once written, or read it back as
// another item (in Korean), or none: an instant that is no date
// (InstantClock::isRepresentable; the reader refuses it as "createdAt" and
// drops it elsewhere), an extra field nested deeper than
// JsonNesting::maximumExtraFieldDepth (the reader refuses it). Items from
// outside (an import, a sync) pass this before the todo file is written
// (TodoDocumentCoding refuses the others).
std::optional<QString> unstorableReason(const TodoItem &item);
// The item as one JSON object, keys sorted.
void write(const TodoItem &item, JsonTextWriter &writer);

// The bare hyphenated form of a UUID (the nil UUID included); throws
// TodoCodingError("Invalid UUID string: …") for anything else.
QUuid uuid(QAnyStringView text);
// The stored form of an id: hyphenated, upper case.
FixedText<36> uuidText(const QUuid &id);

InputValue inputValue(const QJsonValue &json);
TodoItem decode(const QJsonObject &object, const TodoDateCoding &dates = TodoDateCoding::todoFile());
QJsonObject encode(const TodoItem &item);

} // namespace TodoItemCoding
