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
    // A braceless UUID is 36 characters, plus one for the newline.
    text.reserve(ids.size() * 37);
    for (const QUuid &id : ids)
        text += id.toByteArray(QUuid::WithoutBraces) + '\n';
    try {
        // A failed write is swallowed, so remember never throws from the file step.
        m_files->replaceWithoutSyncing(m_path, {text}, FileSystem::FileMode(0600));
    } catch (const std::exception &) {
        // The next listing numbers them again.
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
    std::optional<QByteArray> bytes;
    try {
        bytes = m_files->readIfExists(m_path);
    } catch (const std::exception &) {
        // Not a file of ours, or none: as good as no listing.
    }
    QList<QUuid> result;
    for (const QByteArray &line : bytes.value_or(QByteArray()).split('\n')) {
        // Blank or malformed lines give a null QUuid and are skipped, so a damaged file yields a
        // shorter listing instead of an error.
        const QUuid id = QUuid::fromString(QLatin1String(line.trimmed()));
        if (!id.isNull())
            result.append(id);
    }
    return result;
}
