#pragma once

#include <QLatin1StringView>

#include <array>
#include <cstddef>

// Short ASCII text held in place: numbers and ids are formatted into it and
// written or compared without allocating a string.
template <std::size_t Capacity>
struct FixedText {
    std::array<char, Capacity> chars{};
    std::size_t size = 0;

    QLatin1StringView view() const { return QLatin1StringView(chars.data(), static_cast<qsizetype>(size)); }
};
