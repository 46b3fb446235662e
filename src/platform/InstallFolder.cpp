/*
 * Finds the assets' folder once and keeps it in one function-local string that installFolder() and
 * setInstallFolder() share. The program's own folder wins when a Box-Art folder or button.wav lies
 * in it; otherwise the configured share path relative to it, if that is a folder; otherwise the
 * program's own folder.
 */
#include "platform/InstallFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/InstallLayout.h"

namespace hoardlin {
namespace {
QString &storedFolder()
{
    static QString folder;
    return folder;
}

// The assets every installation carries.
bool holdsAssets(const QString &folder)
{
    return QFileInfo(folder + QStringLiteral("/Box-Art")).isDir() || QFileInfo::exists(folder + QStringLiteral("/button.wav"));
}
} // namespace

QString installedShareFromProgram()
{
    return QString::fromUtf8(kShareFromProgramFolder);
}

QString installFolderFor(const QString &programFolder)
{
    const QString own = QDir::cleanPath(programFolder);
    if (holdsAssets(own))
        return own;
    const QString shared = QDir::cleanPath(own + QLatin1Char('/') + installedShareFromProgram());
    if (QFileInfo(shared).isDir())
        return shared;
    return own;
}

QString installFolder()
{
    QString &folder = storedFolder();
    // Empty means not yet found, so the lookup runs on the first call only.
    if (folder.isEmpty())
        folder = installFolderFor(QCoreApplication::applicationDirPath());
    return folder;
}

void setInstallFolder(const QString &path)
{
    storedFolder() = QDir::cleanPath(path);
}

} // namespace hoardlin
