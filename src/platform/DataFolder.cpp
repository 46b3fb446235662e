#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/PathWalk.h"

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

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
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
        home.clear();
        std::vector<char> buffer(16384);
        struct passwd entry {};
        struct passwd *found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/') {
            home = found->pw_dir;
            if (fromDatabase)
                *fromDatabase = true;
        }
    }
    while (home.endsWith('/') && home.size() > 1)
        home.chop(1);
    return home;
}

// The folder an XDG variable names, where it is an absolute path, else the
// one under the home folder; empty where neither is known, or where the
// one named is not UTF-8 (no other folder stands in for it).
QString xdgFolder(const char *variable, const QString &underHome)
{
    const QByteArray set = qgetenv(variable);
    if (set.startsWith('/'))
        return isUtf8(set) ? QFile::decodeName(set) : QString();
    const QString home = homeFolder();
    if (home.isEmpty())
        return {};
    return (home == QLatin1String("/") ? QString() : home) + underHome;
}

// A folder handle for walking a path: it needs no right to read the folder,
// and serves the *at calls.
constexpr int kWalkFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Puts what was made in a folder on the disk. A file system that cannot sync
// a folder leaves it to the system; so does a folder the user may write in
// but not read, which cannot be opened to be synced.
bool entriesSynced(int walkHandle)
{
    const int handle = ::openat(walkHandle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno == EACCES;
    const bool synced = ::fsync(handle) == 0 || errno == EINVAL || errno == EROFS;
    const int error = errno;
    ::close(handle);
    errno = error;
    return synced;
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

QString GetSpecialFolderA(int folderNumber)
{
    Q_UNUSED(folderNumber);
    // As the variable names it: a link followed by ".." there means what
    // the system makes of it, which the walk to each file finds; the path
    // is never cleaned as text.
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

void giveAsTheFolderServes(int handle, const struct stat &folder)
{
    struct stat file {};
    if (::fstat(handle, &file) != 0)
        return;
    if (::geteuid() == 0 && file.st_uid != folder.st_uid)
        (void)::fchown(handle, folder.st_uid, gid_t(-1));
    if (file.st_gid != folder.st_gid && ::fchown(handle, uid_t(-1), folder.st_gid) == 0)
        file.st_gid = folder.st_gid;
    // After the owner: a change of owner could take bits away.
    const bool shared = (folder.st_mode & S_IWGRP) != 0 && file.st_gid == folder.st_gid;
    (void)::fchmod(handle, shared ? 0660 : 0600);
}

int openFolderMadePrivate(const QString &folder)
{
    if (!folder.startsWith(QLatin1Char('/'))) {
        errno = EINVAL;
        return -1;
    }
    int parent = ::open("/", kWalkFolder);
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (parent < 0)
            return -1;
        const QByteArray name = QFile::encodeName(part);
        // Made for the user alone, whatever the umask, and on the disk in
        // its parent before anything goes into it.
        if (::mkdirat(parent, name.constData(), 0700) == 0) {
            if (::fchmodat(parent, name.constData(), 0700, 0) != 0 || !entriesSynced(parent)) {
                const int error = errno;
                ::close(parent);
                errno = error;
                return -1;
            }
        } else if (errno != EEXIST) {
            const int error = errno;
            ::close(parent);
            errno = error;
            return -1;
        }
        const int next = ::openat(parent, name.constData(), kWalkFolder);
        const int error = errno;
        ::close(parent);
        errno = error;
        parent = next;
    }
    return parent;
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
    const int walked = openFolderMadePrivate(folder);
    if (walked < 0)
        return fail(qt_error_string(errno));
    // Made or not, the folder must open for its files to be read.
    const int handle = ::openat(walked, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int openError = errno;
    ::close(walked);
    if (handle < 0)
        return fail(qt_error_string(openError));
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
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto fail = [&](const QString &path, int reason) {
        if (error)
            *error = QStringLiteral("The data file could not be created:\n%1\n%2")
                         .arg(QDir::toNativeSeparators(path), qt_error_string(reason));
        return false;
    };
    if (handle < 0)
        return fail(folder, errno);
    const auto closeFolder = qScopeGuard([handle] { ::close(handle); });
    struct stat folderInfo {};
    if (::fstat(handle, &folderInfo) != 0)
        return fail(folder, errno);
    struct stat info {};
    for (const QString &name : fileNames) {
        const QByteArray native = QFile::encodeName(name);
        if (::fstatat(handle, native.constData(), &info, 0) == 0)
            continue;
        // The user's alone until it is given as the folder serves; O_EXCL:
        // never truncate a file that appeared in the meantime.
        const int file = ::openat(handle, native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0) {
            const int reason = errno;
            if (::fstatat(handle, native.constData(), &info, 0) == 0)
                continue;
            return fail(folder + name, reason);
        }
        giveAsTheFolderServes(file, folderInfo);
        ::close(file);
    }
    return true;
}

} // namespace hoardlin
