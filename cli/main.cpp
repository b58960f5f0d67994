#include "CommandLineTool.h"
#include "SystemErrorText.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>

int main(int argc, char **argv)
{
    // A sync server that closes while the peer still writes must be an error
    // of that command, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const int status = CommandLineTool(stdout, stderr).run(arguments);
    // The tool checked its writes and the flush; closing can still fail.
    if (std::fclose(stdout) != 0 && status == CommandLineTool::success) {
        std::fprintf(stderr, "zedazur: %s\n",
                     QStringLiteral("출력을 모두 쓰지 못했어요: %1").arg(SystemErrorText::korean(errno)).toUtf8().constData());
        return CommandLineTool::failure;
    }
    return status;
}
