#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace hoardlin {
namespace {

// The folder with exactly one trailing "/"; empty stays empty.
QString withOneSeparator(QString path)
{
    if (path.isEmpty())
        return path;
    while (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    return path;
}

// The folder an XDG variable names, where it is an absolute path, else the
// one under the home folder; empty where neither is known.
QString xdgFolder(const char *variable, const QString &underHome)
{
    const QString set = qEnvironmentVariable(variable);
    if (set.startsWith(QLatin1Char('/')))
        return set;
    const QString home = homeFolder();
    if (home.isEmpty())
        return {};
    return (home == QLatin1String("/") ? QString() : home) + underHome;
}

} // namespace

QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (!home.startsWith(QLatin1Char('/'))) {
        home.clear();
        std::vector<char> buffer(16384);
        struct passwd entry {};
        struct passwd *found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = QFile::decodeName(found->pw_dir);
    }
    while (home.endsWith(QLatin1Char('/')) && home.size() > 1)
        home.chop(1);
    return home;
}

void settleHomeVariable()
{
    if (qEnvironmentVariable("HOME").startsWith(QLatin1Char('/')))
        return;
    const QString home = homeFolder();
    if (home.isEmpty())
        qunsetenv("HOME");
    else
        qputenv("HOME", QFile::encodeName(home));
}

QString GetSpecialFolderA(int folderNumber)
{
    Q_UNUSED(folderNumber);
    // Where XDG_DATA_HOME names a folder, the toolkit's lookup gives it.
    if (qEnvironmentVariable("XDG_DATA_HOME").startsWith(QLatin1Char('/')))
        return withOneSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return withOneSeparator(xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")));
}

QString dataFolder()
{
    const QString base = GetSpecialFolderA(kAppDataFolder);
    return base.isEmpty() ? QString() : base + QStringLiteral("DediredoHoardlin/");
}

QString stateFolder()
{
    const QString base = withOneSeparator(xdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state")));
    return base.isEmpty() ? QString() : base + QStringLiteral("DediredoHoardlin/");
}

QString dataFilePath(const QString &fileName)
{
    return dataFolder() + fileName;
}

QString noHomeFolderReason()
{
    return QStringLiteral("The home folder is not known: HOME is not an absolute path, and the system names no home "
                          "folder for this user, so no folder of the program's is made.");
}

bool makeDataFolder(QString *error)
{
    const QString folder = dataFolder();
    const auto fail = [&](const QString &reason) {
        *error = QStringLiteral("The data folder could not be made:\n%1\n%2")
                     .arg(QDir::toNativeSeparators(folder), reason);
        return false;
    };
    if (folder.isEmpty())
        return fail(noHomeFolderReason());
    // Each missing folder on the way, as the user's umask makes it.
    QString path;
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0777) != 0 && errno != EEXIST)
            return fail(qt_error_string(errno));
    }
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return fail(qt_error_string(errno));
    ::close(handle);
    return true;
}

bool ensureDataFiles(const QStringList &fileNames, QString *error)
{
    const QString folder = dataFolder();
    QString failed;
    if (!makeDataFolder(&failed)) {
        if (error)
            *error = failed;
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
