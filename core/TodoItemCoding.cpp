#include "TodoItemCoding.h"

#include "JsonNesting.h"
#include "TodoCodingError.h"
#include "TodoFieldLimits.h"
#include "Utf8Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace TodoItemCoding {

namespace {

// The item's own keys in ascending order; `Known` indexes this list.
enum Known : std::size_t {
    // These enumerators and knownKeys must stay in the same, ascending order: lookups search the
    // names and use the position found as the slot index.
    archivedAt, category, createdAt, deadlineDate, durationMinutes, failedCount, id, isCompleted, isPinned,
    lastFailedAt, notes, origin, priority, project, scheduledDate, startMinute, title, updatedAt,
};
const std::array<QLatin1StringView, 18> knownKeys{
    QLatin1StringView("archivedAt"), QLatin1StringView("category"), QLatin1StringView("createdAt"),
    QLatin1StringView("deadlineDate"), QLatin1StringView("durationMinutes"), QLatin1StringView("failedCount"),
    QLatin1StringView("id"), QLatin1StringView("isCompleted"), QLatin1StringView("isPinned"),
    QLatin1StringView("lastFailedAt"), QLatin1StringView("notes"), QLatin1StringView("origin"),
    QLatin1StringView("priority"), QLatin1StringView("project"), QLatin1StringView("scheduledDate"),
    QLatin1StringView("startMinute"), QLatin1StringView("title"), QLatin1StringView("updatedAt"),
};
// Recognised only so that it is dropped: it becomes neither a field nor an extra.
const QLatin1StringView deletedAtKey("deletedAt");

int compareKey(QLatin1StringView known, QStringView key)
{
    // Negated so that, like the UTF-8 overload, the sign says how the known name orders against
    // the key, not the reverse.
    return -key.compare(known);
}

// The known names are ASCII, so UTF-8 bytes compare with them byte by byte.
// Most differ in the first byte, which is compared before calling memcmp.
int compareKey(QLatin1StringView known, std::string_view key)
{
    // For "id" against "title" this returns 'i' minus 't', a negative number, without building
    // string views.
    if (!key.empty() && known.front() != key.front())
        return static_cast<unsigned char>(known.front().toLatin1()) - static_cast<unsigned char>(key.front());
    // Equal first bytes, or an empty key, fall to a full comparison; an empty key sorts before
    // every known name.
    return std::string_view(known.data(), static_cast<size_t>(known.size())).compare(key);
}

template <typename Key>
std::optional<Known> knownKey(const Key &key)
{
    // lower_bound only gives the first name not before the key, so the found name must still
    // compare equal.
    const auto found = std::lower_bound(knownKeys.begin(), knownKeys.end(), key,
                                        [](QLatin1StringView a, const Key &b) { return compareKey(a, b) < 0; });
    if (found == knownKeys.end() || compareKey(*found, key) != 0)
        return std::nullopt;
    return static_cast<Known>(found - knownKeys.begin());
}

// knownKey() for keys that mostly come in ascending order: searches
// forward from `from`, where the one after the last key found is.
std::optional<Known> knownKey(std::string_view key, std::size_t from)
{
    // From `from`, "isCompleted" with `from` at "id" passes "id" and matches the next name.
    // "customer" with `from` at "createdAt" sorts after it but before "deadlineDate", so it lies
    // between two names and is not known. "color" sorts before "createdAt" itself, so the loop
    // breaks to the full search.
    for (std::size_t i = from; i < knownKeys.size(); ++i) {
        const int order = compareKey(knownKeys[i], key);
        if (order == 0)
            return static_cast<Known>(i);
        if (order > 0 && i > from)
            return std::nullopt; // between two known names
        if (order > 0)
            break; // before `from`: out of order
    }
    // Reached for a key out of order or past the last name; the binary search covers the whole
    // list.
    return knownKey(key);
}

std::string_view utf8View(QLatin1StringView text)
{
    return {text.data(), static_cast<size_t>(text.size())};
}

// Whether the key's place among other keys is the same by UTF-8 bytes (how
// the reader compares) and by UTF-16 units (how the writer sorts): true
// unless it holds a character from U+E000 up, whose UTF-8 starts at 0xEE.
bool ordersAlikeInUtf8AndUtf16(std::string_view key)
{
    // Continuation bytes are at most 0xBF, so only lead bytes can trip this: "é" (C3 A9) passes,
    // while U+E000 (EE 80 80) and any 4-byte character (F0 and up) fail.
    return std::none_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xEE; });
}

[[noreturn]] void wrongType(Known key, const char *expected)
{
    throw TodoCodingError(QStringLiteral("Expected %1 for key \"%2\"").arg(QLatin1StringView(expected), knownKeys[key]));
}

// A present, non-null value; "missing" includes JSON null.
const InputValue *present(const std::optional<InputValue> &slot)
{
    return slot && !slot->value.isNull() ? &*slot : nullptr;
}

const InputValue &required(const std::optional<InputValue> &slot, Known key)
{
    if (const InputValue *value = present(slot))
        return *value;
    throw TodoCodingError(QStringLiteral("Missing value for key \"%1\"").arg(knownKeys[key]));
}

QAnyStringView textView(const InputValue &input)
{
    // Views the raw UTF-8 bytes when the reader kept them, without decoding; otherwise the string
    // held in the value.
    return input.utf8 ? QAnyStringView(QUtf8StringView(*input.utf8)) : QAnyStringView(*input.value.string());
}

QString text(const InputValue &input)
{
    return input.utf8 ? Utf8Text::decoded(*input.utf8) : *input.value.string();
}

// Many todos fall on the same days: the days read last are kept by their
// text's hash, so todos on one day share one string.
QString sharedDayText(std::string_view utf8)
{
    // 64 slots per thread, chosen by the hash of the bytes; a slot holding other text is replaced,
    // so two days landing in one slot just evict each other. Being thread_local, the slots need no
    // locking.
    thread_local std::array<QString, 64> recent;
    QString &slot = recent[qHash(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size()))) % recent.size()];
    if (!QAnyStringView::equal(QUtf8StringView(utf8), slot) || slot.isNull())
        slot = Utf8Text::decoded(utf8);
    return slot;
}

// The text of a member the item keeps. The usual origins, and the days
// scheduled, share one string instead of each todo holding a copy.
QString keptText(const InputValue &input, Known key)
{
    if (key == origin) {
        // Returning the usual origin's own rawValue lets every item with that origin share one
        // string; other origins get a decoded copy each.
        for (const TodoOrigin &usual : {TodoOrigin::manual(), TodoOrigin::assistant(), TodoOrigin::migration()}) {
            if (textView(input) == usual.rawValue)
                return usual.rawValue;
        }
    }
    // Only day fields read as raw UTF-8 go through the cache; values that came from a QJsonValue
    // already hold a QString.
    if ((key == scheduledDate || key == deadlineDate) && input.utf8)
        return sharedDayText(*input.utf8);
    return text(input);
}

QString stringValue(const InputValue &input, Known key)
{
    if (input.value.string())
        return text(input);
    wrongType(key, "a string");
}

// The value as an instant per `dates`.
Instant dateValue(const InputValue &input, const TodoDateCoding &dates)
{
    // Raw UTF-8 goes to the byte decoder, other values to the JSON-value decoder, both of the
    // reader's `dates`.
    return input.utf8 ? dates.decodeUtf8(*input.utf8) : dates.decode(input.value);
}

bool boolValue(const InputValue &input, Known key)
{
    if (const bool *flag = input.value.boolean())
        return *flag;
    wrongType(key, "a boolean");
}

qint64 integerValue(const InputValue &input, Known key)
{
    // exactInteger is set only for whole numbers within qint64, so 2.5 or 1e19 are refused here as
    // not integers.
    if (input.exactInteger)
        return *input.exactInteger;
    wrongType(key, "an integer");
}

// An instant that is no date (NaN, infinite, beyond QDateTime) counts as
// missing: it could never be shown, compared or written back meaningfully.
std::optional<Instant> representable(Instant instant)
{
    return InstantClock::isRepresentable(instant) ? std::optional(instant) : std::nullopt;
}

} // namespace

InputValue inputValue(const QJsonValue &json)
{
    // utf8 stays empty: a QJsonValue's strings are already decoded.
    InputValue input{TodoJSONValue::fromJson(json), std::nullopt};
    if (const double *number = input.value.number()) {
        // Whole and within [-2^63, 2^63): 2^63 itself does not fit qint64. toInteger takes the
        // integer the JSON value holds, with the converted double as fallback.
        if (std::trunc(*number) == *number && *number >= -0x1p63 && *number < 0x1p63)
            input.exactInteger = json.toInteger(static_cast<qint64>(*number));
    }
    return input;
}

void ItemReader::member(const QString &key, InputValue value)
{
    ++m_memberCount;
    // Once false, readsAsWritten answers false for the item, so items read through this overload
    // are never taken as written.
    m_keysAscending = false; // not followed for keys given as QString
    // A full search every time: this path keeps no m_nextKnown hint.
    if (const std::optional<Known> known = knownKey(QStringView(key)))
        m_known[*known] = std::move(value);
    else if (key != deletedAtKey)
        addExtra(key, std::move(value.value));
}

void ItemReader::member(std::string_view utf8Key, InputValue value)
{
    // Keys must rise strictly by bytes, and each must order alike in UTF-8 and UTF-16, for
    // readsAsWritten to hold; a repeated key fails the strict test, and once false the flag stays
    // false.
    m_keysAscending = m_keysAscending && (m_memberCount == 0 || m_lastKey < utf8Key) && ordersAlikeInUtf8AndUtf16(utf8Key);
    m_lastKey = utf8Key;
    ++m_memberCount;
    // The hint moves past each known key found, so in a sorted record each key is checked against
    // the next name first.
    if (const std::optional<Known> known = knownKey(utf8Key, m_nextKnown)) {
        m_known[*known] = std::move(value);
        m_nextKnown = *known + 1;
    } else if (utf8Key != "deletedAt") {
        // Extras keep no raw UTF-8: the key and any raw string value are decoded into QStrings
        // here.
        addExtra(Utf8Text::decoded(utf8Key),
                 value.utf8 ? TodoJSONValue(text(value)) : std::move(value.value));
    }
}

void ItemReader::addExtra(const QString &key, TodoJSONValue value)
{
    // Refused here, whatever carries the item, so that it fits every
    // document it may be written into.
    if (value.depth() > JsonNesting::maximumExtraFieldDepth) {
        throw TodoCodingError(QStringLiteral("The value of \"%1\" nests deeper than %2 levels")
                                  .arg(key)
                                  .arg(JsonNesting::maximumExtraFieldDepth));
    }
    m_extras.insert(key, std::move(value));
}

TodoItem ItemReader::finish()
{
    // The strings the item keeps are made once, here; readsAsWritten()
    // compares them as made.
    for (const Known key : {deadlineDate, notes, origin, project, scheduledDate, title}) {
        if (std::optional<InputValue> &slot = m_known[key]; slot && slot->utf8) {
            slot->value = keptText(*slot, key);
            slot->utf8.reset();
        }
    }
    // Missing and null mean absent for each optional field, but a present value of the wrong type
    // throws through wrongType.
    const auto optionalString = [this](Known key) -> std::optional<QString> {
        const InputValue *value = present(m_known[key]);
        return value ? std::optional(stringValue(*value, key)) : std::nullopt;
    };
    const auto optionalInteger = [this](Known key) -> std::optional<qint64> {
        const InputValue *value = present(m_known[key]);
        return value ? std::optional(integerValue(*value, key)) : std::nullopt;
    };
    const auto optionalDate = [this](Known key) -> std::optional<Instant> {
        const InputValue *value = present(m_known[key]);
        // An optional date that is no representable date is dropped rather than refused.
        return value ? representable(dateValue(*value, m_dates)) : std::nullopt;
    };

    TodoItem::Fields fields;
    // id, title, isCompleted and createdAt are the required members; id must also be a string that
    // uuid() accepts.
    const InputValue &idValue = required(m_known[id], id);
    if (!idValue.value.string())
        wrongType(id, "a string");
    fields.id = uuid(textView(idValue));
    fields.title = stringValue(required(m_known[title], title), title);
    fields.isCompleted = boolValue(required(m_known[isCompleted], isCompleted), isCompleted);
    // Unlike the optional dates, an unrepresentable createdAt is an error.
    const std::optional<Instant> created = representable(dateValue(required(m_known[createdAt], createdAt), m_dates));
    if (!created)
        wrongType(createdAt, "a date");
    fields.createdAt = *created;
    if (const InputValue *value = present(m_known[category]); value && value->value.string()) {
        if (const std::optional<TodoCategory> known = todoCategoryFromRawValue(textView(*value)))
            fields.category = *known;
        else
            fields.category = todoCategoryFromStoredValue(text(*value));
    }
    fields.scheduledDate = optionalString(scheduledDate);
    fields.startMinute = optionalInteger(startMinute);
    fields.durationMinutes = optionalInteger(durationMinutes).value_or(30);
    fields.deadlineDate = optionalString(deadlineDate);
    fields.project = optionalString(project);
    fields.notes = optionalString(notes);
    // Unlike category, a priority string that is not a known raw value throws instead of falling
    // back.
    if (const InputValue *value = present(m_known[priority])) {
        if (!value->value.string())
            wrongType(priority, "a string");
        const std::optional<TodoPriority> known = todoPriorityFromRawValue(textView(*value));
        if (!known)
            throw TodoCodingError(QStringLiteral("Cannot initialize TodoPriority from invalid String value %1").arg(text(*value)));
        fields.priority = *known;
    }
    if (const InputValue *value = present(m_known[isPinned]))
        fields.isPinned = boolValue(*value, isPinned);
    // A record without an origin gets the migration origin, whereas Fields defaults to manual.
    fields.origin = TodoOrigin{optionalString(origin).value_or(TodoOrigin::migration().rawValue)};
    // Defaults to 0; the constructor raises negative counts to 0.
    fields.failedCount = optionalInteger(failedCount).value_or(0);
    fields.lastFailedAt = optionalDate(lastFailedAt);
    fields.archivedAt = optionalDate(archivedAt);
    fields.updatedAt = optionalDate(updatedAt);
    fields.extraFields = std::move(m_extras);
    return TodoItem(std::move(fields));
}

bool ItemReader::readsAsWritten(const TodoItem &item) const
{
    // Compares each member the writer gives with the one read under its key,
    // and counts them: with both in ascending key order, equal counts mean
    // the same keys in the same order.
    struct MatchingSink : FieldSink {
        const std::array<std::optional<InputValue>, knownCount> &known;
        int count = 0;
        bool matches = true;
        std::size_t nextKnown = 0;

        explicit MatchingSink(const std::array<std::optional<InputValue>, knownCount> &known) : known(known) {}
        // Counts each member the writer gives and finds its slot with the same forward hint as
        // member(), as both go in ascending order; a missing or null slot yields null and fails
        // the match.
        const InputValue *read(QLatin1StringView key)
        {
            ++count;
            const std::optional<Known> index = knownKey(utf8View(key), nextKnown);
            if (!index)
                return nullptr;
            nextKnown = *index + 1;
            return present(known[*index]);
        }
        // Local classes hold no templates: one text() for each kind of string.
        void text(QLatin1StringView key, const QString &value)
        {
            const InputValue *input = read(key);
            // equal() compares raw UTF-8 or decoded text with the writer's QString without
            // decoding it.
            matches = matches && input && input->value.string() && QAnyStringView::equal(textView(*input), value);
        }
        void text(QLatin1StringView key, QLatin1StringView value)
        {
            const InputValue *input = read(key);
            // With raw bytes kept, the writer's Latin-1 text is compared with them byte for byte.
            matches = matches && input && input->value.string()
                && (input->utf8 ? *input->utf8 == utf8View(value) : *input->value.string() == value);
        }
        void string(QLatin1StringView key, const QString &value) override { text(key, value); }
        // Instants and UUIDs are checked against the same digit text the JSON text writer emits,
        // so a date or id spelled any other way fails the match.
        void instant(QLatin1StringView key, Instant value) override { text(key, TodoDateCoding::encodedDigits(value).view()); }
        void uuid(QLatin1StringView key, const QUuid &value) override { text(key, uuidText(value).view()); }
        void integer(QLatin1StringView key, qint64 value) override
        {
            // The number's bits too: -0.0 reads as the integer 0 but is written otherwise.
            const InputValue *input = read(key);
            // exactInteger is set only for numbers, so number() is present once the first
            // comparison holds; the bit test then refuses -0.0 for 0.
            matches = matches && input && input->exactInteger == value
                && std::bit_cast<quint64>(*input->value.number()) == std::bit_cast<quint64>(double(value));
        }
        void boolean(QLatin1StringView key, bool value) override
        {
            const InputValue *input = read(key);
            matches = matches && input && input->value.boolean() && *input->value.boolean() == value;
        }
        // The item's extra fields are the ones read, so each is written as read.
        void extra(const QString &, const TodoJSONValue &) override { ++count; }
    } sink(m_known);
    // Checked first, so out-of-order input skips the writing. A record with deletedAt, or with a
    // null member, holds more members than are written, so the counts differ and it never reads as
    // written.
    if (!m_keysAscending)
        return false;
    writeFields(item, sink);
    return sink.matches && sink.count == m_memberCount;
}

void FieldSink::instant(QLatin1StringView key, Instant value)
{
    string(key, TodoDateCoding::encode(value));
}

void FieldSink::uuid(QLatin1StringView key, const QUuid &value)
{
    // Sinks that do not override uuid() get the 36-character uppercase text.
    string(key, uuidText(value).view());
}

void writeFields(const TodoItem &item, FieldSink &sink)
{
    auto extra = item.extraFields.cbegin();
    // Writes the extra keys that sort before `key`, or all that are left.
    const auto extrasBefore = [&](std::optional<Known> key) {
        // Extras come out in the map's iteration order and are merged in by comparing with the
        // next known name: "color" is written after "category" and before "createdAt". Reserved
        // keys are skipped even if assigned to extraFields directly.
        for (; extra != item.extraFields.cend() && (!key || extra.key() < knownKeys[*key]); ++extra) {
            if (!TodoItem::isReservedKey(extra.key()))
                sink.extra(extra.key(), extra.value());
        }
    };
    const auto string = [&](Known key, const QString &value) {
        extrasBefore(key);
        sink.string(knownKeys[key], value);
    };
    const auto optionalString = [&](Known key, const std::optional<QString> &value) {
        if (value)
            string(key, *value);
    };
    const auto integer = [&](Known key, qint64 value) {
        extrasBefore(key);
        sink.integer(knownKeys[key], value);
    };
    const auto boolean = [&](Known key, bool value) {
        extrasBefore(key);
        sink.boolean(knownKeys[key], value);
    };
    const auto instant = [&](Known key, Instant value) {
        extrasBefore(key);
        sink.instant(knownKeys[key], value);
    };
    const auto optionalDate = [&](Known key, std::optional<Instant> value) {
        if (value)
            instant(key, *value);
    };

    // These calls follow knownKeys' order; moving one breaks the ascending order that
    // readsAsWritten and the reader's hint rely on.
    optionalDate(archivedAt, item.archivedAt);
    string(category, rawValue(item.category));
    instant(createdAt, item.createdAt);
    optionalString(deadlineDate, item.deadlineDate);
    integer(durationMinutes, item.durationMinutes);
    integer(failedCount, item.failedCount);
    // id bypasses the helpers to reach sink.uuid, so the extras before it are flushed by hand.
    extrasBefore(id);
    sink.uuid(knownKeys[id], item.id);
    boolean(isCompleted, item.isCompleted);
    boolean(isPinned, item.isPinned);
    optionalDate(lastFailedAt, item.lastFailedAt);
    // notes, project and title are limited again here, since fields assigned directly skip the
    // constructor's normalisation.
    optionalString(notes, TodoFieldLimits::limited(item.notes, TodoFieldLimits::notes));
    string(origin, item.origin.rawValue);
    string(priority, rawValue(item.priority));
    optionalString(project, TodoFieldLimits::limited(item.project, TodoFieldLimits::project));
    optionalString(scheduledDate, item.scheduledDate);
    // startMinute is written only when set; durationMinutes and failedCount always are.
    if (item.startMinute)
        integer(startMinute, *item.startMinute);
    string(title, TodoFieldLimits::normalizedTitle(item.title));
    instant(updatedAt, item.updatedAt);
    // Flushes the extras sorting after "updatedAt", such as "zone".
    extrasBefore(std::nullopt);
}

std::optional<QString> unstorableReason(const TodoItem &item)
{
    // Finds the first member the reader would drop or refuse: an instant that is no representable
    // date, or an extra nested deeper than the limit; the reason names the field.
    const std::pair<const char *, std::optional<Instant>> instants[] = {
        {"만든 때(createdAt)", item.createdAt}, {"고친 때(updatedAt)", item.updatedAt},
        {"실패한 때(lastFailedAt)", item.lastFailedAt}, {"보관한 때(archivedAt)", item.archivedAt}};
    for (const auto &[name, instant] : instants) {
        // createdAt and updatedAt are always present, so they are always checked.
        if (instant && !InstantClock::isRepresentable(*instant))
            return QStringLiteral("%1가 날짜가 아니에요").arg(QString::fromUtf8(name));
    }
    for (auto extra = item.extraFields.cbegin(); extra != item.extraFields.cend(); ++extra) {
        if (extra.value().depth() > JsonNesting::maximumExtraFieldDepth) {
            return QStringLiteral("추가 항목 \"%1\"의 값이 %2단계보다 깊게 중첩돼 있어요")
                .arg(extra.key())
                .arg(JsonNesting::maximumExtraFieldDepth);
        }
    }
    return std::nullopt;
}

void write(const TodoItem &item, JsonTextWriter &writer)
{
    // Instants and UUIDs go out through plainString with their digit text, the forms
    // readsAsWritten compares against.
    struct TextSink : FieldSink {
        JsonTextWriter &writer;
        explicit TextSink(JsonTextWriter &writer) : writer(writer) {}
        void string(QLatin1StringView key, const QString &value) override { writer.key(key); writer.string(value); }
        void integer(QLatin1StringView key, qint64 value) override { writer.key(key); writer.integer(value); }
        void boolean(QLatin1StringView key, bool value) override { writer.key(key); writer.boolean(value); }
        void extra(const QString &key, const TodoJSONValue &value) override { writer.key(key); writer.value(value); }
        void instant(QLatin1StringView key, Instant value) override
        {
            writer.key(key);
            writer.plainString(TodoDateCoding::encodedDigits(value).view());
        }
        void uuid(QLatin1StringView key, const QUuid &value) override
        {
            writer.key(key);
            writer.plainString(uuidText(value).view());
        }
    } sink(writer);
    writer.beginObject();
    writeFields(item, sink);
    writer.endObject();
}

QUuid uuid(QAnyStringView text)
{
    const QUuid id = QUuid::fromString(text);
    // QUuid also takes braces, and answers a failed parse with the nil UUID,
    // which is itself a valid id.
    if (text.size() != 36 || (id.isNull() && !QAnyStringView::equal(text, QLatin1StringView("00000000-0000-0000-0000-000000000000"))))
        throw TodoCodingError(QStringLiteral("Invalid UUID string: %1").arg(text.toString()));
    return id;
}

FixedText<36> uuidText(const QUuid &id)
{
    // Uppercase hex in 8-4-4-4-12 groups: data4's first two bytes make the fourth group, its last
    // six the fifth; data1 0x1A2B3C4D gives "1A2B3C4D".
    static constexpr char hex[] = "0123456789ABCDEF";
    FixedText<36> text;
    char *out = text.chars.data();
    const auto digits = [&out](quint32 value, int count) {
        for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
            *out++ = hex[(value >> shift) & 0xf];
    };
    digits(id.data1, 8);
    *out++ = '-';
    digits(id.data2, 4);
    *out++ = '-';
    digits(id.data3, 4);
    *out++ = '-';
    digits(quint32(id.data4[0]) << 8 | id.data4[1], 4);
    *out++ = '-';
    for (int i = 2; i < 8; ++i)
        digits(id.data4[i], 2);
    // Every one of the 36 positions has been filled above.
    text.size = text.chars.size();
    return text;
}

TodoItem decode(const QJsonObject &object, const TodoDateCoding &dates)
{
    ItemReader reader(dates);
    // Keys arrive as QString, so the reader turns its ascending check off and readsAsWritten
    // answers false for items decoded here.
    for (auto it = object.begin(); it != object.end(); ++it)
        reader.member(it.key(), inputValue(it.value()));
    return reader.finish();
}

QJsonObject encode(const TodoItem &item)
{
    // instant() and uuid() fall back to FieldSink's string forms here, unlike the text writer.
    struct ObjectSink : FieldSink {
        QJsonObject object;
        void string(QLatin1StringView key, const QString &value) override { object.insert(key, value); }
        void integer(QLatin1StringView key, qint64 value) override { object.insert(key, value); }
        void boolean(QLatin1StringView key, bool value) override { object.insert(key, value); }
        void extra(const QString &key, const TodoJSONValue &value) override { object.insert(key, value.toJson()); }
    } sink;
    writeFields(item, sink);
    return sink.object;
}

} // namespace TodoItemCoding
