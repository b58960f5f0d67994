#include "TodoDateCoding.h"

#include "TodoCodingError.h"
#include "Utf8Text.h"

#include <QDate>
#include <QRegularExpression>

#include <bit>
#include <charconv>
#include <cstdint>

namespace {

// The digit form is tried first, so a string made only of digits is always read as a bit pattern
// and never as another form.
Instant decodeTodoFileDate(const TodoJSONValue &value)
{
    if (const QString *string = value.string()) {
        const QString &text = *string;
        if (auto instant = TodoDateCoding::fromBitPatternString(text))
            return *instant;
        if (auto instant = TodoDateCoding::fromInternetDateTime(text, true))
            return *instant;
        if (auto instant = TodoDateCoding::fromInternetDateTime(text, false))
            return *instant;
    } else if (const double *number = value.number()) {
        return InstantClock::fromUnixSeconds(*number);
    }
    throw TodoCodingError(QStringLiteral("Unsupported date format"));
}

} // namespace

const TodoDateCoding &TodoDateCoding::todoFile()
{
    // Built once and shared by every caller.
    static const TodoDateCoding coding{decodeTodoFileDate};
    return coding;
}

QString TodoDateCoding::encode(Instant instant)
{
    return encodedDigits(instant).view();
}

FixedText<20> TodoDateCoding::encodedDigits(Instant instant)
{
    // Twenty characters suffice because the largest 64-bit unsigned value has twenty decimal
    // digits.
    FixedText<20> digits;
    const auto end = std::to_chars(digits.chars.data(), digits.chars.data() + digits.chars.size(),
                                   std::bit_cast<std::uint64_t>(instant)).ptr;
    digits.size = static_cast<std::size_t>(end - digits.chars.data());
    return digits;
}

Instant TodoDateCoding::decodeUtf8(std::string_view text) const
{
    // The digits are accepted only when InstantClock::isRepresentable holds. Otherwise the text
    // goes through decode, which tries the other forms.
    if (const std::optional<Instant> instant = fromBitPatternString(text); instant && InstantClock::isRepresentable(*instant))
        return *instant;
    return decode(Utf8Text::decoded(text));
}

std::optional<Instant> TodoDateCoding::fromBitPatternString(const QString &digits)
{
    // Anything beyond ASCII is no digit in either form.
    const QByteArray utf8 = digits.toUtf8();
    return fromBitPatternString(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

std::optional<Instant> TodoDateCoding::fromBitPatternString(std::string_view digits)
{
    // One leading '+' is allowed; "+" alone leaves nothing and gives nullopt.
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty())
        return std::nullopt;
    std::uint64_t bits = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Rejects a 21st digit that would overflow. Example: with bits = 1844674407370955161 and a
        // digit of 6, the limit is (18446744073709551615 − 6) / 10 = 1844674407370955160, so the
        // value is refused.
        if (bits > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        bits = bits * 10 + digit;
    }
    // Any pattern becomes a double, NaN and infinity included. decodeUtf8 checks isRepresentable
    // before trusting the result.
    return std::bit_cast<double>(bits);
}

std::optional<Instant> TodoDateCoding::fromInternetDateTime(const QString &text, bool withFractionalSeconds)
{
    static const QRegularExpression withFraction(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)(Z|[+-]\d{2}:?\d{2})$)"));
    static const QRegularExpression withoutFraction(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})()(Z|[+-]\d{2}:?\d{2})$)"));
    // The pattern without fractions has an empty group 7, so the zone is group 8 in both patterns.
    const QRegularExpressionMatch match = (withFractionalSeconds ? withFraction : withoutFraction).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    // Rejects impossible dates such as the 30th of February. A second of 60 is let through and
    // counts as 60 seconds, rolling into the next minute.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    double offsetSeconds = 0;
    const QStringView zone = match.capturedView(8);
    if (zone != u"Z") {
        // The pattern guarantees four offset digits, so "+09:00" and "+0900" both give hours 09
        // and minutes 00.
        const QString digits = zone.mid(1).toString().remove(u':');
        const int offsetHours = digits.left(2).toInt(), offsetMinutes = digits.right(2).toInt();
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // Example: "-05:00" gives −18000 seconds; subtracting it below turns 10:00 local time into
        // 15:00 UTC.
        offsetSeconds = (zone.front() == u'-' ? -1 : 1) * (offsetHours * 3600.0 + offsetMinutes * 60.0);
    }
    // ".25" becomes "0.25" and so 0.25; without a fraction it is 0.
    const double fraction = match.capturedView(7).isEmpty() ? 0.0 : match.capturedView(7).toString().prepend(u'0').toDouble();
    // The days since 1970-01-01 times 86400, plus the time of day, minus the offset. The fraction
    // is added after the conversion to an Instant.
    const double unixSeconds = static_cast<double>(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400.0
        + hour * 3600.0 + minute * 60.0 + second - offsetSeconds;
    return InstantClock::fromUnixSeconds(unixSeconds) + fraction;
}
