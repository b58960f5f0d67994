#include "ListedNumbers.h"

#include "FileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

ListedNumbers::ListedNumbers(const QString &todoFile, FileSystem &files) : m_files(&files)
{
    const QFileInfo file(todoFile);
    m_path = file.dir().filePath(u'.' + file.fileName() + QStringLiteral(".listed"));
}

bool ListedNumbers::isNumber(const QString &word)
{
    static const QRegularExpression digits(QStringLiteral(R"(^\d{1,4}$)"));
    return digits.match(word).hasMatch();
}

void ListedNumbers::remember(const QList<QUuid> &ids) const
{
    QByteArray text;
    text.reserve(ids.size() * 37);
    for (const QUuid &id : ids)
        text += id.toByteArray(QUuid::WithoutBraces) + '\n';
    // A whole file or none under the name, but no flush to disk: losing the
    // numbers in a crash costs only a new listing.
    std::optional<QString> temporary;
    try {
        const std::unique_ptr<FileSystem::WritableFile> file = m_files->createTemporary(m_path, FileSystem::FileMode(0600));
        temporary = file->path();
        file->append(text);
        m_files->rename(*temporary, m_path);
    } catch (const std::exception &) {
        try {
            if (temporary)
                m_files->removeIfExists(*temporary);
        } catch (const std::exception &) {
            // Nothing more to do for a convenience.
        }
    }
}

int ListedNumbers::append(const QUuid &id) const
{
    QList<QUuid> listed = ids();
    listed.append(id);
    remember(listed);
    return int(listed.size());
}

QList<QUuid> ListedNumbers::ids() const
{
    QList<QUuid> result;
    std::optional<QByteArray> bytes;
    try {
        bytes = m_files->readIfExists(m_path);
    } catch (const std::exception &) {
        return result; // not a file of ours: no numbers
    }
    if (!bytes)
        return result;
    for (const QByteArray &line : bytes->split('\n')) {
        const QUuid id = QUuid::fromString(QLatin1String(line.trimmed()));
        if (!id.isNull())
            result.append(id);
    }
    return result;
}
