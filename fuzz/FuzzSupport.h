#pragma once

// Shared by the fuzz targets: a broken property aborts with one line naming
// it, so libFuzzer keeps the input as a crash.

#include "LocalSyncMergeError.h"
#include "LocalSyncStorageError.h"
#include "TodoCodingError.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace FuzzSupport {

[[noreturn]] inline void fail(const char *property)
{
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

inline void require(bool holds, const char *property)
{
    if (!holds)
        fail(property);
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The value `decode` makes of the input, or none when it is refused the way
// a reader refuses bad input. Any other exception escapes and is a crash.
template <typename Decode>
auto accepted(Decode &&decode) -> std::optional<decltype(decode())>
{
    try {
        return decode();
    } catch (const TodoCodingError &) {
    } catch (const LocalSyncMergeError &) {
    } catch (const LocalSyncStorageError &) {
    }
    return std::nullopt;
}

// What was accepted once is written, read back equal, and written again to
// the same bytes. Returns the written bytes.
template <typename Value, typename Decode, typename Encode>
QByteArray requireRoundTrip(const Value &value, Decode &&decode, Encode &&encode)
{
    const QByteArray written = encode(value);
    const std::optional<Value> readBack = accepted([&] { return decode(written); });
    require(readBack.has_value(), "what was accepted is written in a form that is refused");
    require(*readBack == value, "what was accepted reads back different");
    require(encode(*readBack) == written, "writing what was read back gives other bytes");
    return written;
}

} // namespace FuzzSupport
