#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "disk/Folder.h"
#include "disk/PathWalk.h"
#include "disk/RootsAlone.h"
#include "disk/Users.h"
#include "disk/Writer.h"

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

// The home folder's name as the system gives it, without a final "/": HOME
// where it is an absolute path, else the one the user database names
// (absolute too); empty where neither is.
QByteArray homeBytes(bool *fromDatabase = nullptr)
{
    QByteArray home = qgetenv("HOME");
    if (fromDatabase)
        *fromDatabase = false;
    if (!home.startsWith('/')) {
        home = homeOfRunningUser();
        if (!home.startsWith('/'))
            home.clear();
        else if (fromDatabase)
            *fromDatabase = true;
    }
    while (home.endsWith('/') && home.size() > 1)
        home.chop(1);
    return home;
}

// The folder an XDG variable names, where it is an absolute path, else the
// one under the home folder, as the system names it; empty where neither is
// known.
QByteArray xdgFolderBytes(const char *variable, const QByteArray &underHome)
{
    const QByteArray set = qgetenv(variable);
    if (set.startsWith('/'))
        return set;
    const QByteArray home = homeBytes();
    if (home.isEmpty())
        return {};
    return (home == "/" ? QByteArray() : home) + underHome;
}

// The same as text; empty where the one named is not UTF-8 (no other folder
// stands in for it).
QString xdgFolder(const char *variable, const QByteArray &underHome)
{
    const QByteArray folder = xdgFolderBytes(variable, underHome);
    return isUtf8(folder) ? QFile::decodeName(folder) : QString();
}

} // namespace

QString homeFolder()
{
    const QByteArray home = homeBytes();
    return isUtf8(home) ? QFile::decodeName(home) : QString();
}

void settleHomeVariable()
{
    if (qgetenv("HOME").startsWith('/'))
        return;
    const QByteArray home = homeBytes();
    if (home.isEmpty())
        qunsetenv("HOME");
    else
        qputenv("HOME", home);
}

QString whyRootMayNotGoOn()
{
    const QList<QByteArray> homes{homeBytes(),
                                  xdgFolderBytes("XDG_DATA_HOME", "/.local/share"),
                                  xdgFolderBytes("XDG_STATE_HOME", "/.local/state"),
                                  xdgFolderBytes("XDG_CACHE_HOME", "/.cache"),
                                  xdgFolderBytes("XDG_CONFIG_HOME", "/.config")};
    QList<QByteArray> programs;
    for (const QByteArray &home : {homes.at(1), homes.at(2)})
        if (!home.isEmpty())
            programs << home + "/DediredoHoardlin";
    // And what the libraries beneath read in root's homes (fonts' and
    // Qt's settings, caches, plugins, icons, cursor and toolkit themes),
    // looked into as deep as the look goes.
    QList<QByteArray> readByLibraries;
    for (const QByteArray &home : {homes.at(1), homes.at(3), homes.at(4)})
        if (!home.isEmpty())
            readByLibraries << home;
    if (!homes.at(0).isEmpty())
        readByLibraries << homes.at(0) + "/.icons" << homes.at(0) + "/.themes";
    const QList<NotRootsAlone> found = notRootsAlone(homes + programs, programs + readByLibraries);
    return found.isEmpty() ? QString() : rootsRefusal(found);
}

QString GetSpecialFolderA(int folderNumber)
{
    Q_UNUSED(folderNumber);
    // As the variable names it: a link followed by ".." there means what
    // the system makes of it, which the walk to each file finds; the path
    // is never cleaned as text.
    return withOneSeparator(xdgFolder("XDG_DATA_HOME", "/.local/share"));
}

QString dataFolder()
{
    const QString base = GetSpecialFolderA(kAppDataFolder);
    return base.isEmpty() ? QString() : base + QStringLiteral("DediredoHoardlin/");
}

QString stateFolder()
{
    const QString base = withOneSeparator(xdgFolder("XDG_STATE_HOME", "/.local/state"));
    return base.isEmpty() ? QString() : base + QStringLiteral("DediredoHoardlin/");
}

QString dataFilePath(const QString &fileName)
{
    return dataFolder() + fileName;
}

QString undecodableFolderReason()
{
    const auto reason = [](const QString &namer, const QByteArray &name) {
        return QStringLiteral("%1 names the folder\n%2\nin bytes that are not valid UTF-8. Dediredo Hoardlin names "
                              "every file and folder in UTF-8, so by that name it would make and use another folder; "
                              "it makes and uses none. Give the folder a name in UTF-8, or set %3 to one.")
            .arg(namer, shownPath(name), namer.startsWith(QLatin1String("XDG_")) ? namer : QStringLiteral("HOME"));
    };
    bool fromDatabase = false;
    const QByteArray home = homeBytes(&fromDatabase);
    if (!isUtf8(home))
        return reason(fromDatabase ? QStringLiteral("The system's user database") : QStringLiteral("HOME"), home);
    for (const char *variable : {"XDG_DATA_HOME", "XDG_STATE_HOME"}) {
        const QByteArray set = qgetenv(variable);
        if (set.startsWith('/') && !isUtf8(set))
            return reason(QString::fromLatin1(variable), set);
    }
    return {};
}

QString noHomeFolderReason()
{
    const QString undecodable = undecodableFolderReason();
    if (!undecodable.isEmpty())
        return undecodable;
    return QStringLiteral("The home folder is not known: HOME is not an absolute path, and the system names no home "
                          "folder for this user, so no folder of the program's is made.");
}

bool makeDataFolder(QString *error)
{
    const QString folder = dataFolder();
    const auto fail = [&](const QString &reason) {
        *error = QStringLiteral("The data folder could not be made:\n%1\n%2")
                     .arg(QDir::toNativeSeparators(shownPath(folder)), reason);
        return false;
    };
    if (folder.isEmpty())
        return fail(noHomeFolderReason());
    QString reason;
    const std::optional<WalkedPath> walked = walkFolderMade(QFile::encodeName(folder), &reason);
    if (!walked) {
        // Another user's link in a shared folder on the way: the walk says
        // whose, and where; else the system's reason.
        return fail(errno == EPERM ? reason : qt_error_string(errno));
    }
    // Made or not, the folder must open for its files to be read.
    if (!openFolderToRead(walked->folder.get()).isOpen())
        return fail(qt_error_string(errno));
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
    const auto fail = [&](const QString &path, int reason) {
        if (error)
            *error = QStringLiteral("The data file could not be created:\n%1\n%2")
                         .arg(QDir::toNativeSeparators(shownPath(path)), qt_error_string(reason));
        return false;
    };
    QString reason;
    const std::optional<WalkedPath> walked = walkFolderMade(QFile::encodeName(folder), &reason);
    const std::optional<struct stat> folderInfo = walked ? infoOf(walked->folder.get()) : std::nullopt;
    if (!folderInfo)
        return fail(folder, errno);
    const FileHandle &handle = walked->folder;
    for (const QString &name : fileNames) {
        const QByteArray native = QFile::encodeName(name);
        // Whatever stands there stays, a link to nothing too (a list kept
        // on a drive not mounted now): nothing is made through it.
        if (infoAt(handle.get(), native))
            continue;
        if (makeFileForFolder(handle.get(), *folderInfo, native).isOpen())
            continue;
        // Made meanwhile by another start: theirs stays as it is.
        const int reason = errno;
        if (!infoAt(handle.get(), native))
            return fail(folder + name, reason);
    }
    return true;
}

} // namespace hoardlin
