#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// A note the writer leaves beside the todo file it wrote ("." + name +
// ".written"): a hash of the bytes and where a new open todo's text goes in
// them. Only the encoder's text of a normalised list gets one, so a file
// whose bytes match its mark takes a new open todo by splicing its text in
// (TodoDocumentCoding::withOpenItemAdded), with no decoding. A cache, never
// trusted beyond the hash: the offset is hashed with the bytes, so a mark
// that is lost, torn, stale or of other bytes only fails to match.
namespace TodoFileWriteMark {

QString pathFor(const QString &todoFilePath);
// The mark of the text `pieces` make one after another, with a new open
// todo's text going at `openItemsEnd`, as stored.
QByteArray of(const QList<QByteArrayView> &pieces, qsizetype openItemsEnd);
// Where the open items of `bytes` end, when `mark` is theirs; none otherwise.
std::optional<qsizetype> openItemsEnd(QByteArrayView bytes, QByteArrayView mark);

} // namespace TodoFileWriteMark
