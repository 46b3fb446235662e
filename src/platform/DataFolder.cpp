#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace hoardlin {

QString GetSpecialFolderA(int folderNumber)
{
    Q_UNUSED(folderNumber);
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    return path;
}

QString dataFolder()
{
    return GetSpecialFolderA(kAppDataFolder) + QStringLiteral("DediredoHoardlin/");
}

QString stateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    while (base.endsWith(QLatin1Char('/')) && base.size() > 1)
        base.chop(1);
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    return base + QStringLiteral("DediredoHoardlin/");
}

QString dataFilePath(const QString &fileName)
{
    return dataFolder() + fileName;
}

bool makeDataFolder(QString *error)
{
    if (QDir().mkpath(dataFolder()))
        return true;
    *error = QStringLiteral("The data folder could not be made:\n") + QDir::toNativeSeparators(dataFolder());
    return false;
}

bool ensureDataFiles(const QStringList &fileNames, QString *error)
{
    const QString folder = dataFolder();
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        if (error)
            *error = QStringLiteral("The data folder could not be created:\n%1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    for (const QString &name : fileNames) {
        const QString path = folder + name;
        if (QFileInfo::exists(path))
            continue;
        QFile file(path);
        // NewOnly: never truncate a file that appeared in the meantime.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(path))
                continue;
            if (error)
                *error = QStringLiteral("The data file could not be created:\n%1\n%2")
                             .arg(QDir::toNativeSeparators(path), file.errorString());
            return false;
        }
    }
    return true;
}

} // namespace hoardlin
