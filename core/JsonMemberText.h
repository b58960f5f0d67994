#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <optional>

// Finds the source text of one member's value inside a JSON text. Qt keeps
// numbers beyond 64-bit signed integers only as doubles; readers that need
// such numbers exactly (unsigned 64-bit revisions) take their digits from
// here after QJsonDocument has accepted the text.
namespace JsonMemberText {

// The value text (without surrounding white space) reached from the root
// object through the object keys of `path`. Keys are compared after JSON
// unescaping; when a key repeats, the last one counts, as with QJsonDocument.
// Empty when a step is missing or not an object. `json` should already have
// been accepted by QJsonDocument; malformed text gives an empty result, never
// a read outside the view.
std::optional<QByteArrayView> find(QByteArrayView json, const QStringList &path);

} // namespace JsonMemberText
