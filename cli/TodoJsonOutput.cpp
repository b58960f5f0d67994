#include "TodoJsonOutput.h"

#include "JsonTextWriter.h"
#include "TodoItemCoding.h"

#include <QDate>

#include <cmath>

namespace {

// Writes `value` as `width` decimal digits ending before `end`.
void putDigits(char *end, int width, qint64 value)
{
    for (int i = 1; i <= width; ++i, value /= 10)
        end[-i] = char('0' + value % 10);
}

} // namespace

// "YYYY-MM-DDTHH:MM:SS.mmmZ", formatted by hand: a listing writes two per
// todo, and general date formatting would cost more than the rest together.
QString TodoJsonOutput::isoInstant(Instant instant)
{
    constexpr qint64 millisecondsPerDay = 86'400'000;
    const qint64 milliseconds = qint64(std::floor(InstantClock::toUnixSeconds(instant) * 1000.0));
    const qint64 days = milliseconds >= 0 ? milliseconds / millisecondsPerDay : -((-milliseconds - 1) / millisecondsPerDay) - 1;
    const qint64 ofDay = milliseconds - days * millisecondsPerDay;
    const QDate date = QDate(1970, 1, 1).addDays(days);
    if (date.year() < 1 || date.year() > 9999) // beyond four digits: Qt's longer form
        return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC).toString(Qt::ISODateWithMs);
    char text[] = "0000-00-00T00:00:00.000Z";
    putDigits(text + 4, 4, date.year());
    putDigits(text + 7, 2, date.month());
    putDigits(text + 10, 2, date.day());
    putDigits(text + 13, 2, ofDay / 3'600'000);
    putDigits(text + 16, 2, ofDay / 60'000 % 60);
    putDigits(text + 19, 2, ofDay / 1000 % 60);
    putDigits(text + 23, 3, ofDay % 1000);
    return QString::fromLatin1(text, sizeof text - 1);
}

namespace {

// The item's fields as the todo file writes them, with the instants, which
// the file keeps as bit-pattern digits, put as ISO 8601 texts.
class ScriptSink : public TodoItemCoding::FieldSink
{
public:
    ScriptSink(const TodoItem &item, JsonTextWriter &writer) : m_item(item), m_writer(writer) {}

    void string(QLatin1StringView key, const QString &value) override
    {
        m_writer.key(key);
        if (const std::optional<Instant> instant = this->instant(key))
            m_writer.string(TodoJsonOutput::isoInstant(*instant));
        else
            m_writer.string(value);
    }
    void integer(QLatin1StringView key, qint64 value) override { m_writer.key(key); m_writer.integer(value); }
    void boolean(QLatin1StringView key, bool value) override { m_writer.key(key); m_writer.boolean(value); }
    void extra(const QString &key, const TodoJSONValue &value) override { m_writer.key(key); m_writer.value(value); }

private:
    std::optional<Instant> instant(QLatin1StringView key) const
    {
        if (key == QLatin1String("createdAt"))
            return m_item.createdAt;
        if (key == QLatin1String("updatedAt"))
            return m_item.updatedAt;
        if (key == QLatin1String("lastFailedAt"))
            return m_item.lastFailedAt;
        if (key == QLatin1String("archivedAt"))
            return m_item.archivedAt;
        return std::nullopt;
    }

    const TodoItem &m_item;
    JsonTextWriter &m_writer;
};

void write(const TodoItem &item, JsonTextWriter &writer)
{
    ScriptSink sink(item, writer);
    writer.beginObject();
    TodoItemCoding::writeFields(item, sink);
    writer.endObject();
}

} // namespace

namespace TodoJsonOutput {

QByteArray object(const TodoItem &item)
{
    JsonTextWriter writer(JsonTextWriter::Style::indented);
    write(item, writer);
    return writer.take();
}

QByteArray array(const QList<const TodoItem *> &items)
{
    JsonTextWriter writer(JsonTextWriter::Style::indented, items.size() * 512);
    writer.beginArray();
    for (const TodoItem *item : items)
        write(*item, writer);
    writer.endArray();
    return writer.take();
}

} // namespace TodoJsonOutput
