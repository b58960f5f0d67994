#include "ListedNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

ListedNumbers::ListedNumbers(const QString &todoFile)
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
    const QString temporary = m_path + QStringLiteral(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool written = file.write(text) == text.size();
    file.close();
    if (!written || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData()) != 0)
        QFile::remove(temporary);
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
    QFile file(m_path);
    QList<QUuid> result;
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QUuid id = QUuid::fromString(QLatin1String(line.trimmed()));
        if (!id.isNull())
            result.append(id);
    }
    return result;
}
