#include "ProgramModule.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace ProgramModule {

QFunctionPointer resolve(const QString &fileName, const QString &builtPath, const char *symbol, QString *error)
{
    // The kernel's link to the running executable: no QCoreApplication needed.
    const QString programFolder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path() + u'/';
    const QStringList candidates{programFolder + fileName,
                                 programFolder + QStringLiteral(ZEDAZUR_MODULE_DIR_FROM_BIN) + u'/' + fileName, builtPath};
    QString reason;
    for (const QString &candidate : candidates) {
        QLibrary module(candidate);
        if (!module.load()) {
            reason = module.errorString();
            continue;
        }
        if (const QFunctionPointer function = module.resolve(symbol))
            return function;
        reason = module.errorString();
    }
    if (error)
        *error = reason;
    return nullptr;
}

} // namespace ProgramModule
