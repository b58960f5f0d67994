#include "ListedNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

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
    QSaveFile file(m_path);
    file.setDirectWriteFallback(false);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
        file.commit();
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
