#include "TodoFileChoice.h"

#include <QDir>

namespace TodoFileChoice {

FileTodoRepository makeRepository(const QString &component, const DiagnosticSink &warn,
                                  const TodoFilePlatform &platform)
{
    const QString override = qEnvironmentVariable("ZEDAZUR_DATA_PATH");
    // Only the emptiness test trims; the untrimmed value is resolved against the current folder,
    // so a relative path depends on where the program was started.
    if (!override.trimmed().isEmpty())
        return FileTodoRepository(QDir::current().absoluteFilePath(override));
    try {
        return FileTodoRepository(FileTodoRepository::prepareLocalFilePath(appIdentifier, platform));
    } catch (const std::exception &error) {
        warn(component + QStringLiteral(": using temporary storage after Application Support lookup failed: ")
             + QString::fromStdString(error.what()));
        return FileTodoRepository(platform.temporaryDirectory() + QStringLiteral("/Razozori/todos.json"));
    }
}

bool isEnvironmentFlagOn(const char *name)
{
    return qEnvironmentVariable(name) == QStringLiteral("1");
}

} // namespace TodoFileChoice
