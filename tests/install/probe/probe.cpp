// Prints the installation folder that the program would find from where this
// one lies.
#include <QCoreApplication>
#include <QTextStream>

#include "platform/InstallFolder.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << hoardlin::installFolder() << Qt::endl;
    return 0;
}
