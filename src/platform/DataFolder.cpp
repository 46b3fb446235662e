#include "platform/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "disk/Identity.h"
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

// A folder handle for walking a path: it needs no right to read the folder,
// and serves the *at calls.
constexpr int kWalkFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;

FolderSyncCall &folderSyncCall()
{
    static FolderSyncCall call = &::fsync;
    return call;
}

// Puts what was made in a folder on the disk. A file system that cannot sync
// a folder leaves it to the system; so does a folder the user may write in
// but not read, which cannot be opened to be synced.
bool entriesSynced(int walkHandle)
{
    const int handle = ::openat(walkHandle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno == EACCES;
    const bool synced = syncFolderEntries(handle) == 0 || errno == EINVAL || errno == EROFS;
    const int error = errno;
    ::close(handle);
    errno = error;
    return synced;
}

// Keeps errno across the calls that clean up after a failure.
class ErrorKept {
public:
    ErrorKept()
        : m_error(errno)
    {
    }
    ~ErrorKept() { errno = m_error; }
    ErrorKept(const ErrorKept &) = delete;
    ErrorKept &operator=(const ErrorKept &) = delete;

private:
    int m_error;
};

// The path under which the system opens what a handle holds.
QByteArray handlePath(int handle)
{
    return "/proc/self/fd/" + QByteArray::number(handle);
}

// The group a folder made for the user would get: the one the folder it is
// made in hands its new folders (the set-group-ID bit), else the user's own
// group as the user database gives it, else the holder's.
gid_t groupOfNewFolder(uid_t user, const struct stat &holder)
{
    if (holder.st_mode & S_ISGID)
        return holder.st_gid;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *found = nullptr;
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_gid;
    return holder.st_gid;
}

// Holds a folder just made as `name` in `parent` (never through a link put
// in its place), gives it to `owner` and `group` where they are set (root
// making it for another user), then its mode 0700, and puts it on the disk
// in its parent. Where what stands under the name is not the folder this
// user just made (swapped meanwhile), it is given nothing and only held, as
// a folder that was there. A handle for the *at calls, or -1 with errno
// (and *parentUnsynced true where it was the parent that could not be put on
// the disk).
int holdMadeFolder(int parent, const QByteArray &name, uid_t owner, gid_t group, bool *parentUnsynced)
{
    const int made = ::openat(parent, name.constData(), kWalkFolder | O_NOFOLLOW);
    if (made < 0)
        return ::openat(parent, name.constData(), kWalkFolder);
    struct stat info {};
    if (::fstat(made, &info) != 0 || info.st_uid != ::geteuid())
        return made;
    bool given = owner == uid_t(-1) || ::fchownat(made, "", owner, group, AT_EMPTY_PATH) == 0;
    // After the owner: a change of owner could take bits away. The folder is
    // changed through the handle, which no link swapped in can redirect.
    if (given && ::chmod(handlePath(made).constData(), 0700) != 0) {
        if (errno != ENOENT)
            given = false;
        else if (::fchmodat(parent, name.constData(), 0700, 0) != 0) // no /proc
            given = false;
    }
    *parentUnsynced = given && !entriesSynced(parent);
    if (!given || *parentUnsynced) {
        const ErrorKept kept;
        ::close(made);
        return -1;
    }
    return made;
}

BeforeNamingCall &beforeNamingCall()
{
    static BeforeNamingCall call = nullptr;
    return call;
}

QByteArray workingNameOf(const QByteArray &name)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray ending;
    for (int i = 0; i < 6; ++i)
        ending += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return '.' + name + ".making-" + ending;
}

// Gives a file just made all it is to have before it gets its name: owner,
// group and mode, then what `fill` puts in it. False with errno.
bool givenBeforeNaming(int handle, const struct stat &folderInfo, const QByteArray &name,
                       const std::function<bool(int)> &fill)
{
    giveAsTheFolderServes(handle, folderInfo);
    if (fill && !fill(handle))
        return false;
    if (BeforeNamingCall call = beforeNamingCall())
        call(name);
    return true;
}

} // namespace

bool renamedReplacingNothing(int folder, const QByteArray &working, const QByteArray &name)
{
    if (::renameat2(folder, working.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot be asked to keep a file: a second name
    // fails where the name is taken.
    if (::linkat(folder, working.constData(), folder, name.constData(), 0) == 0) {
        ::unlinkat(folder, working.constData(), 0);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Nor one that keeps second names (FAT): the name is looked at first.
    struct stat taken {};
    if (::fstatat(folder, name.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, working.constData(), folder, name.constData()) == 0;
}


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

QString actAsTheOwnerOfTheUsersFolders()
{
    const QList<QByteArray> folders{homeBytes(), xdgFolderBytes("XDG_DATA_HOME", "/.local/share"),
                                    xdgFolderBytes("XDG_STATE_HOME", "/.local/state")};
    const IdentitySwitch done = actAsTheFoldersOwner(folders);
    if (done.mayGoOn())
        return {};
    QString named;
    for (const QByteArray &folder : folders) {
        QStringList owners;
        for (const uid_t owner : ownersOnTheWay(folder))
            owners << userNameForMessage(owner);
        if (!owners.isEmpty())
            named += QStringLiteral("\n%1 (%2)").arg(shownPath(folder), owners.join(QStringLiteral(", ")));
    }
    const QString lead = QStringLiteral("Dediredo Hoardlin was started by root with folders of other users:%1\n\n"
                                        "Root keeps files in a user's folders only as that user, so that nothing "
                                        "it does there reaches further than that user could. ")
                             .arg(named);
    QString why;
    if (done.outcome == IdentitySwitch::SeveralUsers)
        why = QStringLiteral("These folders belong to more than one user. Start the program as one of them, or "
                             "with HOME, XDG_DATA_HOME and XDG_STATE_HOME in the folders of one user.");
    else if (done.outcome == IdentitySwitch::UnknownUser)
        why = QStringLiteral("These folders belong to user number %1, whom the system's user database does not "
                             "know, so the program cannot act as them.")
                  .arg(done.user);
    else
        why = QStringLiteral("The program could not act as %1 (%2: %3).")
                  .arg(userNameForMessage(done.user), done.failedStep, qt_error_string(done.error));
    return lead + why + QStringLiteral("\n\nThe program ends without making anything.");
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

int openFolderMadePrivate(const QString &folder, QString *failedAt)
{
    if (!folder.startsWith(QLatin1Char('/'))) {
        if (failedAt)
            *failedAt = folder;
        errno = EINVAL;
        return -1;
    }
    int parent = ::open("/", kWalkFolder);
    QString parentPath = QStringLiteral("/");
    // Root making folders in another user's: theirs, from the first made on.
    bool madeAny = false;
    uid_t owner = uid_t(-1);
    gid_t group = gid_t(-1);
    for (const QString &part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (parent < 0)
            break;
        const QByteArray name = QFile::encodeName(part);
        const QString path = (parentPath == QLatin1String("/") ? QString() : parentPath) + QLatin1Char('/') + part;
        int next = -1;
        bool parentUnsynced = false;
        // Made for the user alone, whatever the umask, and on the disk in
        // its parent before anything goes into it.
        if (::mkdirat(parent, name.constData(), 0700) == 0) {
            struct stat holder {};
            if (!madeAny && ::geteuid() == 0 && ::fstat(parent, &holder) == 0 && holder.st_uid != 0) {
                owner = holder.st_uid;
                group = groupOfNewFolder(owner, holder);
            }
            madeAny = true;
            next = holdMadeFolder(parent, name, owner, group, &parentUnsynced);
        } else if (errno == EEXIST) {
            next = ::openat(parent, name.constData(), kWalkFolder);
        }
        const ErrorKept kept;
        if (next < 0 && failedAt)
            *failedAt = parentUnsynced ? parentPath : path;
        ::close(parent);
        parent = next;
        parentPath = path;
    }
    return parent;
}

std::optional<NearestFolder> nearestFolderOnTheWay(const QString &folder)
{
    if (!folder.startsWith(QLatin1Char('/')))
        return std::nullopt;
    NearestFolder nearest;
    nearest.path = folder;
    while (nearest.path.endsWith(QLatin1Char('/')) && nearest.path.size() > 1)
        nearest.path.chop(1);
    const QString wanted = nearest.path;
    for (;;) {
        if (::stat(QFile::encodeName(nearest.path).constData(), &nearest.info) == 0)
            break;
        if (errno != ENOENT || nearest.path == QLatin1String("/"))
            return std::nullopt;
        const qsizetype slash = nearest.path.lastIndexOf(QLatin1Char('/'));
        nearest.path = slash <= 0 ? QStringLiteral("/") : nearest.path.left(slash);
    }
    nearest.itself = nearest.path == wanted;
    nearest.parent = !nearest.itself &&
        nearest.path == (wanted.lastIndexOf(QLatin1Char('/')) <= 0 ? QStringLiteral("/")
                                                                   : wanted.left(wanted.lastIndexOf(QLatin1Char('/'))));
    // Root makes folders in another user's folder for that user.
    nearest.madeFor = ::geteuid() == 0 && nearest.info.st_uid != 0 ? nearest.info.st_uid : ::geteuid();
    return nearest;
}

int syncFolderEntries(int handle)
{
    return folderSyncCall()(handle);
}

void SetFolderSyncCallForTesting(FolderSyncCall call)
{
    folderSyncCall() = call ? call : &::fsync;
}

QList<QByteArray> namesInFolder(int folder)
{
    QList<QByteArray> names;
    const int handle = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = handle < 0 ? nullptr : ::fdopendir(handle);
    if (!listing) {
        if (handle >= 0)
            ::close(handle);
        return names;
    }
    while (const struct dirent *entry = ::readdir(listing))
        names.append(QByteArray(entry->d_name));
    ::closedir(listing);
    return names;
}

void SetBeforeNamingCallForTesting(BeforeNamingCall call)
{
    beforeNamingCall() = call;
}

int makeWorkingFileAsTheFolderServes(int folder, const struct stat &folderInfo, const QByteArray &name,
                                     QByteArray *working, const std::function<bool(int)> &fill)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *working = workingNameOf(name);
        // No permission bits: no one but root opens it until it is given.
        const int handle = ::openat(folder, working->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (handle < 0 && errno == EEXIST)
            continue;
        if (handle < 0)
            return -1;
        if (givenBeforeNaming(handle, folderInfo, name, fill))
            return handle;
        const ErrorKept kept;
        ::unlinkat(folder, working->constData(), 0);
        ::close(handle);
        return -1;
    }
    errno = EEXIST;
    return -1;
}

int makeFileAsTheFolderServes(int folder, const struct stat &folderInfo, const QByteArray &name,
                              const std::function<bool(int)> &fill)
{
    // Made with no name, it is no one's to open until it has one.
    int handle = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (handle >= 0) {
        if (!givenBeforeNaming(handle, folderInfo, name, fill)) {
            const ErrorKept kept;
            ::close(handle);
            return -1;
        }
        if (::linkat(AT_FDCWD, handlePath(handle).constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno != EEXIST && ::linkat(handle, "", folder, name.constData(), AT_EMPTY_PATH) == 0)) // no /proc
            return handle;
        const int error = errno;
        ::close(handle);
        errno = error;
        if (error == EEXIST)
            return -1;
        // Where the system cannot name a file made so, it is made again
        // under a working name.
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1;
    }
    QByteArray working;
    handle = makeWorkingFileAsTheFolderServes(folder, folderInfo, name, &working, fill);
    if (handle < 0)
        return -1;
    if (renamedReplacingNothing(folder, working, name))
        return handle;
    const ErrorKept kept;
    ::unlinkat(folder, working.constData(), 0);
    ::close(handle);
    return -1;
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
    const int handle = openFolderMadePrivate(folder);
    const auto fail = [&](const QString &path, int reason) {
        if (error)
            *error = QStringLiteral("The data file could not be created:\n%1\n%2")
                         .arg(QDir::toNativeSeparators(shownPath(path)), qt_error_string(reason));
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
        // Whatever stands there stays, a link to nothing too (a list kept
        // on a drive not mounted now): nothing is made through it.
        if (::fstatat(handle, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        const int file = makeFileAsTheFolderServes(handle, folderInfo, native);
        if (file < 0) {
            // Made meanwhile by another start: theirs stays as it is.
            const int reason = errno;
            if (::fstatat(handle, native.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
                continue;
            return fail(folder + name, reason);
        }
        ::close(file);
    }
    return true;
}

} // namespace hoardlin
