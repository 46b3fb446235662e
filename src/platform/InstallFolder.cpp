#include "platform/InstallFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace hoardlin {
namespace {
QString &storedFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString installFolder()
{
    QString &folder = storedFolder();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QCoreApplication::applicationDirPath());
    return folder;
}

void setInstallFolder(const QString &path)
{
    storedFolder() = QDir::cleanPath(path);
}

} // namespace hoardlin
