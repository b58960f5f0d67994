#pragma once

#include <QHashFunctions>
#include <QUuid>

#include <unordered_map>
#include <unordered_set>

// Hashes all sixteen bytes with the process's random seed. Qt's own
// qHash(QUuid) XORs the fields together, so ids that differ in two places at
// once (easy to make, or to send on purpose) all collide and turn every
// lookup linear.
struct UuidHash {
    size_t operator()(const QUuid &id) const noexcept { return qHashBits(&id, sizeof id, qGlobalQHashSeed()); }
};

template <typename Value>
using UuidMap = std::unordered_map<QUuid, Value, UuidHash>;
using UuidSet = std::unordered_set<QUuid, UuidHash>;
