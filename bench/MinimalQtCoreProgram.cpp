// The floor of a Qt program's start: Qt Core loaded and used once, the
// least the command-line tool can load.
#include <QString>

#include <cstdio>

int main(int argc, char **)
{
    std::puts(QString::number(argc).toUtf8().constData());
    return 0;
}
