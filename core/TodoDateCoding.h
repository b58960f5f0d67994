#pragma once

#include "FixedText.h"
#include "Instant.h"
#include "TodoJSONValue.h"

#include <QString>

#include <optional>
#include <string_view>

// How one carrier of todo items reads instants. Every carrier writes the
// exact bit pattern of the instant as a decimal digit string (`encode`);
// each has its own list of accepted forms when reading.
struct TodoDateCoding {
    Instant (*decode)(const TodoJSONValue &); // throws TodoCodingError

    // decode() of a string given as UTF-8; every carrier reads bit-pattern
    // digits of a date as that date, which needs no QString.
    Instant decodeUtf8(std::string_view text) const;

    // The todo file: bit-pattern digits, ISO 8601 with or without fraction,
    // or a number of seconds since 1970; else "Unsupported date format".
    // The instant may be no date (NaN, say): the item reader treats it as
    // missing.
    static const TodoDateCoding &todoFile();

    // The decimal digits of the instant's 64-bit pattern.
    static QString encode(Instant instant);
    static FixedText<20> encodedDigits(Instant instant);
    // A non-empty run of decimal digits, optionally after "+", within 64 bits.
    static std::optional<Instant> fromBitPatternString(const QString &digits);
    static std::optional<Instant> fromBitPatternString(std::string_view digits);
    // ISO 8601 internet date-time, zone "Z" or a numeric offset.
    static std::optional<Instant> fromInternetDateTime(const QString &text, bool withFractionalSeconds);
};
