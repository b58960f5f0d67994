#pragma once

#include "SecretItemAttributes.h"
#include "SecretStatus.h"

#include <QByteArray>

#include <cstdint>

// A per-user store of small secrets (the desktop keyring): items named by
// SecretItemAttributes, each holding one value of raw bytes. Every operation
// answers with a SecretStatus number instead of throwing, so callers can tell
// "not found" and "duplicate" from real failures. Values are never logged.
//
// Implementations are safe to call from any thread; each operation is atomic
// with respect to the others of the same store object.
class SecretStore
{
public:
    struct ReadResult {
        std::int32_t status = SecretStatus::itemNotFound;
        QByteArray value; // empty unless status is success
    };

    virtual ~SecretStore() = default;

    // Stores a new item. duplicateItem, changing nothing, when an item with
    // the same class and attributes exists.
    virtual std::int32_t add(const SecretItemAttributes &item, const QByteArray &value) = 0;
    // Replaces the value of every item the query matches; itemNotFound when none.
    virtual std::int32_t update(const SecretItemAttributes &query, const QByteArray &value) = 0;
    // The value of one item the query matches; itemNotFound when none.
    virtual ReadResult copyMatching(const SecretItemAttributes &query) = 0;
    // Deletes every item the query matches; itemNotFound when none.
    virtual std::int32_t remove(const SecretItemAttributes &query) = 0;

protected:
    SecretStore() = default;
    SecretStore(const SecretStore &) = delete;
    SecretStore &operator=(const SecretStore &) = delete;
};
