#include "disk/Folder.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Locks.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"

namespace hoardlin {
namespace {

constexpr int kHold = O_PATH | O_CLOEXEC;
constexpr int kOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
// A working name's mark, and the length of a unique ending.
const QByteArray kWorkingMark = QByteArrayLiteral(".saving-");
constexpr qsizetype kUniqueLength = 6;
// The longest name a file system takes, in bytes.
constexpr qsizetype kLongestName = 255;
// Names tried before a making gives up on a folder where every one is taken.
constexpr int kNameAttempts = 100;

int accessFlags(Access access)
{
    return access == Access::Read ? O_RDONLY : O_RDWR;
}

QString randomEnding()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString ending;
    for (qsizetype i = 0; i < kUniqueLength; ++i)
        ending += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return ending;
}

void beforeWorkingFileLocked(int folder, const QByteArray &name)
{
    if (WorkingFileCall call = testSeams().beforeWorkingFileLocked)
        call(folder, name);
}

// Whether two looks are at one file.
bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Locks a working file just made (`name` in `folder`, open as `handle`) for
// as long as the handle is open, so that no clean-up takes it from its
// writer (see removeWorkingFileUnlessHeld). False where a clean-up came
// between the making and the lock: it holds the file, or removed its name.
// A file system that keeps no locks leaves it unlocked: no clean-up can
// take it there either.
bool heldAsMade(int folder, const QByteArray &name, int handle)
{
    beforeWorkingFileLocked(folder, name);
    if (!tryLockExclusive(handle) && errno == EWOULDBLOCK)
        return false;
    const std::optional<struct stat> made = infoOf(handle);
    const std::optional<struct stat> named = infoAt(folder, name);
    return made && named && sameFile(*made, *named);
}

// Gives a file just made all it is to have before it gets its name.
bool givenBeforeNaming(int handle, const QByteArray &name, const GiveCall &give)
{
    if (give && !give(handle))
        return false;
    if (BeforeNamingCall call = testSeams().beforeNaming)
        call(name);
    return true;
}

// A file made with no name, given all `give` gives it, then named: empty,
// with errno, where it could not be; EOPNOTSUPP where the system cannot
// make or name such a file, which is then made under a working name.
FileHandle madeUnnamed(int folder, const QByteArray &name, const GiveCall &give)
{
    if (testSeams().unnamedFilesUnsupported) {
        errno = EOPNOTSUPP;
        return {};
    }
    FileHandle made(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!made.isOpen()) {
        if (errno == EISDIR || errno == EINVAL)
            errno = EOPNOTSUPP;
        return {};
    }
    if (!givenBeforeNaming(made.get(), name, give))
        return {};
    if (::linkat(AT_FDCWD, handlePath(made.get()).constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno != EEXIST && ::linkat(made.get(), "", folder, name.constData(), AT_EMPTY_PATH) == 0)) // no /proc
        return made;
    if (errno != EEXIST)
        errno = EOPNOTSUPP;
    made.reset();
    return {};
}

} // namespace

FileHandle holdFolder(int folder, const QByteArray &name, Links links)
{
    return FileHandle(
        ::openat(folder, name.constData(), kHold | O_DIRECTORY | (links == Links::NotFollowed ? O_NOFOLLOW : 0)));
}

FileHandle holdChild(int folder, const QByteArray &name)
{
    return FileHandle(::openat(folder, name.constData(), kHold | O_NOFOLLOW));
}

FileHandle openFolderToRead(int held)
{
    return FileHandle(::openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FileHandle openChildFolder(int folder, const QByteArray &name)
{
    return FileHandle(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

FileHandle openChild(int folder, const QByteArray &name, Access access)
{
    return FileHandle(::openat(folder, name.constData(), accessFlags(access) | kOpen));
}

FileHandle openHeld(int held, int folder, const QByteArray &name, Access access)
{
    FileHandle opened(::open(handlePath(held).constData(), accessFlags(access) | (kOpen & ~O_NOFOLLOW)));
    if (opened.isOpen() || errno != ENOENT)
        return opened;
    FileHandle again = openChild(folder, name, access);
    struct stat was {};
    struct stat is {};
    if (!again.isOpen() || ::fstat(held, &was) != 0 || ::fstat(again.get(), &is) != 0 || is.st_dev != was.st_dev ||
        is.st_ino != was.st_ino)
        return {};
    return again;
}

HeldFolder heldFolderOf(int held, const QByteArray &followed)
{
    HeldFolder folder;
    folder.handle = openFolderToRead(held);
    folder.followed = followed;
    folder.path = shownPath(followed);
    return folder;
}

QByteArray handlePath(int handle)
{
    return "/proc/self/fd/" + QByteArray::number(handle);
}

bool holdFile(int folder, const QByteArray &name, HeldFile &file)
{
    file.held = holdChild(folder, name);
    if (!file.held.isOpen() || ::fstat(file.held.get(), &file.info) != 0)
        return false;
    file.flags = 0;
    if (!S_ISREG(file.info.st_mode))
        return true;
    file.readable = openHeld(file.held.get(), folder, name, Access::Read);
    file.flags = fileFlagsOf(file);
    return true;
}

std::optional<struct stat> infoOf(int handle)
{
    struct stat info {};
    if (::fstat(handle, &info) != 0)
        return std::nullopt;
    return info;
}

std::optional<struct stat> infoAt(int folder, const QByteArray &name)
{
    struct stat info {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

StandsAt whatStandsAt(int folder, const QByteArray &name)
{
    const std::optional<struct stat> info = infoAt(folder, name);
    if (!info)
        return StandsAt::Nothing;
    return S_ISREG(info->st_mode) && info->st_nlink > 1 ? StandsAt::FileWithSecondName : StandsAt::Other;
}

std::optional<QByteArray> linkTarget(int folder, const QByteArray &name)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t got = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    if (got < 0)
        return std::nullopt;
    if (got >= target.size()) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    target.truncate(got);
    return target;
}

std::optional<struct stat> infoOfPath(const QByteArray &path, Links links)
{
    struct stat info {};
    const int looked = links == Links::Followed ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    if (looked != 0)
        return std::nullopt;
    return info;
}

QByteArray uniqueEnding()
{
    const UniqueEndingCall call = testSeams().uniqueEnding;
    return (call ? call() : randomEnding()).toLatin1();
}

QByteArray workingNameOf(const QByteArray &name)
{
    QByteArray cut = name;
    const qsizetype room = kLongestName - 1 - kWorkingMark.size() - kUniqueLength;
    if (cut.size() > room) {
        cut.truncate(room);
        // Never half a character: a cut sequence goes whole.
        while (!cut.isEmpty() && (uchar(cut.back()) & 0xC0) == 0x80)
            cut.chop(1);
        if (!cut.isEmpty() && uchar(cut.back()) >= 0xC0)
            cut.chop(1);
    }
    return '.' + cut + kWorkingMark + uniqueEnding();
}

std::optional<QByteArray> fileOfWorkingName(const QByteArray &workingName)
{
    // Earlier versions made a first start's files under ".making-": a kill
    // could leave one of those too.
    for (const QByteArray &mark : {kWorkingMark, QByteArrayLiteral(".making-")}) {
        const qsizetype at = workingName.size() - kUniqueLength - mark.size();
        if (at < 2 || !workingName.startsWith('.') || workingName.mid(at, mark.size()) != mark)
            continue;
        const QByteArray ending = workingName.mid(at + mark.size());
        if (std::all_of(ending.cbegin(), ending.cend(), [](char c) { return std::isalnum(uchar(c)) != 0; }))
            return workingName.mid(1, at - 1);
    }
    return std::nullopt;
}

FileHandle makeWorkingFile(int folder, const QByteArray &stem, mode_t mode, QByteArray *made, const QByteArray &name,
                           const std::function<bool(const QByteArray &)> &mayUse)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        *made = stem.isEmpty() ? workingNameOf(name) : stem + uniqueEnding();
        if (mayUse && !mayUse(*made))
            continue;
        FileHandle handle(::openat(folder, made->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!handle.isOpen() && errno != EEXIST)
            return handle;
        // One a clean-up took between its making and its lock goes with
        // that clean-up: another is made.
        if (handle.isOpen() && heldAsMade(folder, *made, handle.get()))
            return handle;
    }
    errno = EEXIST;
    return {};
}

FileHandle makeNamedFile(int folder, const QByteArray &name, const GiveCall &give)
{
    FileHandle made = madeUnnamed(folder, name, give);
    if (made.isOpen() || errno != EOPNOTSUPP)
        return made;
    // The user's alone (root's, made by root), so that a clean-up may open
    // it to take its lock where a kill left it.
    QByteArray working;
    made = makeWorkingFile(folder, {}, 0600, &working, name);
    if (!made.isOpen())
        return {};
    if (givenBeforeNaming(made.get(), name, give) && giveName(folder, working, name, Naming::ReplacingNothing))
        return made;
    const ErrorKept kept;
    removeName(folder, working);
    return {};
}

bool makeFolder(int folder, const QByteArray &name, mode_t mode)
{
    return ::mkdirat(folder, name.constData(), mode) == 0;
}

bool removeEmptyFolder(const char *path)
{
    return ::rmdir(path) == 0;
}

bool giveName(int folder, const QByteArray &from, const QByteArray &to, Naming naming)
{
    if (naming == Naming::Replacing)
        return ::renameat(folder, from.constData(), folder, to.constData()) == 0;
    if (naming == Naming::Exchanging) {
        if (testSeams().exchangeUnsupported) {
            errno = EINVAL;
            return false;
        }
        return ::renameat2(folder, from.constData(), folder, to.constData(), RENAME_EXCHANGE) == 0;
    }
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot be asked to keep a file: a second name
    // fails where the name is taken.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) == 0) {
        removeName(folder, from);
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Nor one that keeps second names (FAT): the name is looked at first.
    struct stat taken {};
    if (::fstatat(folder, to.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0;
}

bool exchangeUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool removeName(int folder, const QByteArray &name)
{
    return ::unlinkat(folder, name.constData(), 0) == 0;
}

bool removeWorkingFileUnlessHeld(int folder, const QByteArray &name)
{
    const FileHandle file = openChild(folder, name, Access::Read);
    if (!file.isOpen())
        return false;
    beforeWorkingFileLocked(folder, name);
    if (!tryLockExclusive(file.get()))
        return false;
    const std::optional<struct stat> locked = infoOf(file.get());
    const std::optional<struct stat> named = infoAt(folder, name);
    if (!locked || !named || !S_ISREG(locked->st_mode) || !sameFile(*locked, *named)) {
        errno = ENOENT;
        return false;
    }
    return removeName(folder, name);
}

bool removeNameSynced(int folder, const QByteArray &name)
{
    if (!removeName(folder, name))
        return false;
    QString ignored;
    heldFolderSynced(folder, &ignored);
    return true;
}

QList<QByteArray> namesInFolder(int folder)
{
    QList<QByteArray> names;
    FileHandle handle = openFolderToRead(folder);
    DIR *listing = handle.isOpen() ? ::fdopendir(handle.get()) : nullptr;
    if (!listing)
        return names;
    handle.release(); // closed with the listing
    while (const struct dirent *entry = ::readdir(listing))
        names.append(QByteArray(entry->d_name));
    ::closedir(listing);
    return names;
}

} // namespace hoardlin
