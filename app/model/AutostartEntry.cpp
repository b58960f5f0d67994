#include "model/AutostartEntry.h"

#include "FileSystem.h"
#include "PosixError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace AutostartEntry {
namespace {

QString configHome()
{
    const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
    return QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + QStringLiteral("/.config");
}

// Exec= takes a command line: a path with spaces or quotes is quoted.
QString execLine(const QString &program)
{
    QString escaped = program;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'$', QStringLiteral("\\$"))
        .replace(u'`', QStringLiteral("\\`"));
    return u'"' + escaped + u'"';
}

QByteArray entry(const QString &program)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Zedazur\n"
                          "Name[ko]=제다주르\n"
                          "Comment=Shows the desktop character at login\n"
                          "Comment[ko]=로그인할 때 바탕화면 캐릭터를 띄웁니다\n"
                          "Exec=%1\n"
                          "Icon=app.zedazur\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execLine(program))
        .toUtf8();
}

} // namespace

QString path()
{
    return configHome() + QStringLiteral("/autostart/app.zedazur.desktop");
}

bool isEnabled(FileSystem &files)
{
    std::optional<QByteArray> text;
    try {
        text = files.readIfExists(path());
    } catch (const PosixError &) {
        return false;
    }
    if (!text)
        return false;
    QByteArray group;
    for (const QByteArray &untrimmed : text->split('\n')) {
        const QByteArray line = untrimmed.trimmed();
        if (line.startsWith('['))
            group = line;
        else if (group == "[Desktop Entry]" && line.startsWith("Hidden=") && line.mid(7).trimmed() == "true")
            return false;
    }
    return true;
}

void setEnabled(bool enabled, const QString &program, FileSystem &files)
{
    const QString file = path();
    if (enabled) {
        files.createFolder(QFileInfo(file).absolutePath());
        files.writeAtomically(file, entry(program.isEmpty() ? QCoreApplication::applicationFilePath() : program), 0644);
        return;
    }
    files.removeIfExists(file);
}

} // namespace AutostartEntry
