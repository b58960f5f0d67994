#include "CommandLineTool.h"

#include <QString>
#include <QStringList>

#include <csignal>

int main(int argc, char **argv)
{
    // A sync server that closes while the peer still writes must be an error
    // of that command, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return CommandLineTool(stdout, stderr).run(arguments);
}
