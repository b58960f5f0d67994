#pragma once

#include "FileSystem.h"
#include "SecretStore.h"

#include <QString>

#include <functional>
#include <mutex>

// The secret store used when no Secret Service answers: one file per item in
// a private folder (0700, created on the first write; an existing one is
// narrowed to 0700 and must be a real folder owned by this user). Each file
// (0600) is written atomically and durably and is named by the SHA-256 of the
// item's class and attributes, so no attribute text ever becomes part of a
// path. The values lie in the files as Base64, protected by the folder's and
// the files' permissions only.
//
// Operations of one object are serialised by a mutex; changes from several
// processes are serialised by an advisory lock on the folder's ".lock" file.
// A file whose contents are not an item is ignored, and replaced when an item
// with its name is added. File-system failures, a file that cannot be read
// included, answer SecretStatus::ioError.
class FileSecretStore final : public SecretStore
{
public:
    // Every file step goes through `files`, which must outlive the store.
    explicit FileSecretStore(QString folder, FileSystem &files = FileSystem::system());

    // "$XDG_DATA_HOME/Razozori/secrets" (XDG_DATA_HOME defaults to ~/.local/share).
    static QString defaultFolder();
    const QString &folder() const { return m_folder; }

    std::int32_t add(const SecretItemAttributes &item, const QByteArray &value) override;
    std::int32_t update(const SecretItemAttributes &query, const QByteArray &value) override;
    ReadResult copyMatching(const SecretItemAttributes &query) override;
    std::int32_t remove(const SecretItemAttributes &query) override;

private:
    struct StoredItem;

    // Creates the folder and takes the folder's lock for the rest of `change`.
    std::int32_t changeLocked(const std::function<std::int32_t()> &change);
    QString itemPath(const SecretItemAttributes &item) const;
    QList<StoredItem> matchingItems(const SecretItemAttributes &query) const;

    const QString m_folder;
    FileSystem &m_files;
    std::mutex m_mutex;
};
