#pragma once

#include <QtGlobal>

// How much a sync request or answer may weigh. A phone that can pull a list
// must be able to push it back, so the push limit sits above the largest
// document the server answers; 100,000 todos with ordinary titles and notes
// encode to about 30 MB, well inside both.
namespace LocalSyncLimits {

// The largest document (GET or push answer) the server sends; a list that
// would encode to more is answered 500 and reported, never cut.
inline constexpr qint64 maximumDocumentBytes = 64 * 1024 * 1024;
// A push carries the same items and tombstones as a document plus a small
// envelope (version, base revision, device identifier).
inline constexpr qint64 maximumPushBodyBytes = maximumDocumentBytes + 1024 * 1024;
// Any other request, and any request before its bearer token was checked:
// none of them needs a body of its own beyond a pairing request's.
inline constexpr qint64 maximumRequestBodyBytes = 65536;
inline constexpr qint64 maximumPairingBodyBytes = 4096;
// After answering 413 the server reads and discards up to this much of the
// rest, so the client gets the status instead of a connection reset.
inline constexpr qint64 maximumDiscardedBodyBytes = 16 * 1024 * 1024;

} // namespace LocalSyncLimits
