#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Folder.h"
#include "disk/Locks.h"
#include "disk/PathWalk.h"
#include "disk/Writer.h"

namespace hoardlin {
namespace {

const QString kGuardName = QStringLiteral(".hoardlin.lock");

// Whether the open file is the one under the guard's name in the folder.
bool sameFile(int handle, int folder, const QByteArray &name)
{
    const std::optional<struct stat> opened = infoOf(handle);
    if (!opened)
        return false;
    const std::optional<struct stat> named = infoAt(folder, name);
    return named && opened->st_dev == named->st_dev && opened->st_ino == named->st_ino;
}

// Whether any process holds a lock of any kind on the file, as the system's
// list of locks tells it (which every user may read, and which names a file
// by its device and number); nothing where that list cannot be read. For a
// guard the user may not open, so cannot lock to ask.
std::optional<bool> lockedByAnyone(const struct stat &file)
{
    // Far above the locks of any real system; a list above it tells nothing.
    constexpr qint64 kLargestList = 8 * 1024 * 1024;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    QByteArray list;
    while (list.size() <= kLargestList) {
        const QByteArray more = locks.read(64 * 1024);
        if (more.isEmpty())
            break;
        list += more;
    }
    if (list.size() > kLargestList || locks.error() != QFileDevice::NoError)
        return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE 4711 08:02:1234567 0 EOF", and lines of
    // processes that wait for a lock ("1: -> FLOCK …").
    for (const QByteArray &line : list.split('\n')) {
        for (const QByteArray &field : line.simplified().split(' ')) {
            unsigned major = 0;
            unsigned minor = 0;
            unsigned long long inode = 0;
            char end = 0;
            if (std::sscanf(field.constData(), "%x:%x:%llu%c", &major, &minor, &inode, &end) == 3 &&
                major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino)
                return true;
        }
    }
    return false;
}

} // namespace

InstanceLock::InstanceLock(const QString &dataFolder)
    : m_folder(dataFolder)
    , m_path(QDir(dataFolder).filePath(kGuardName))
{
}

QString InstanceLock::guardName()
{
    return kGuardName;
}

// Closing releases the lock; the file stays for the next start.
InstanceLock::~InstanceLock() = default;

InstanceLock::Outcome InstanceLock::fail(const QString &step, int error)
{
    m_failedStep = step;
    m_failureReason = qt_error_string(error);
    return Outcome::Failed;
}

// A guard that is a link, anything but an ordinary file, or a file of
// another user (root's, say) in a folder of the user's is put aside for a
// proper one, made as a first start makes it. Never through the
// link, never by writing into the old file: the proper one is made whole
// under its working name, locked, and swapped with the old one in one step;
// the old one then goes. Where a running copy may hold the old one, it
// stays: held by us first where we may open it, else looked up in the
// system's list of locks, before and again after the swap (where one was
// taken meanwhile, the swap is undone).
InstanceLock::Replaced InstanceLock::replaceImproperGuard(int folder, const struct stat &folderInfo,
                                                          const struct stat &old)
{
    const QByteArray name = QFile::encodeName(kGuardName);
    // The old one held while it is put aside, where it can be: a running
    // copy that holds it keeps it.
    FileHandle oldHandle;
    if (S_ISREG(old.st_mode)) {
        oldHandle = openChild(folder, name, Access::Read);
        std::optional<struct stat> opened;
        if (oldHandle.isOpen() && (!(opened = infoOf(oldHandle.get())) || opened->st_dev != old.st_dev ||
                                   opened->st_ino != old.st_ino))
            return Replaced::Again;
        if (oldHandle.isOpen()) {
            const int locked = lockWholeFile(oldHandle.get(), false);
            if (locked != 0)
                return locked == EAGAIN ? Replaced::HeldByAnother : Replaced::No;
        }
    }
    if (!oldHandle.isOpen() && !S_ISLNK(old.st_mode)) {
        const std::optional<bool> lockedBefore = lockedByAnyone(old);
        if (!lockedBefore)
            return Replaced::No;
        if (*lockedBefore)
            return Replaced::HeldByAnother;
    }
    return swapInProperGuard(folder, folderInfo, old, oldHandle);
}

InstanceLock::Replaced InstanceLock::swapInProperGuard(int folder, const struct stat &folderInfo,
                                                       const struct stat &old, FileHandle &oldHandle)
{
    const QByteArray name = QFile::encodeName(kGuardName);
    const auto lockedNow = [&] {
        return !oldHandle.isOpen() && !S_ISLNK(old.st_mode) ? lockedByAnyone(old) : std::optional<bool>(false);
    };
    QByteArray working;
    FileHandle handle = makeWorkingFile(folder, {}, 0600, &working, name);
    if (!handle.isOpen())
        return Replaced::No;
    giveFolderDefaults(handle.get(), folderInfo);
    if (lockWholeFile(handle.get(), true) != 0 || !giveName(folder, working, name, Naming::Exchanging)) {
        // A file system that cannot swap two names: the old one stays.
        removeName(folder, working);
        return Replaced::No;
    }
    const auto swapBack = [&](Replaced replaced) {
        giveName(folder, working, name, Naming::Exchanging);
        removeName(folder, working);
        return replaced;
    };
    // What was swapped out must be what was looked at: another start may
    // have put its own proper guard in place meanwhile, which stays.
    const std::optional<struct stat> swapped = infoAt(folder, working);
    if (!swapped || swapped->st_dev != old.st_dev || swapped->st_ino != old.st_ino)
        return swapBack(Replaced::Again);
    // A copy that took the old one between the look and the swap finds it
    // is no longer the guard, lets it go and takes the new one, which is
    // held: give it a moment. One that keeps it runs on it.
    for (int wait = 0; lockedNow().value_or(false); ++wait) {
        if (wait == 20)
            return swapBack(Replaced::HeldByAnother);
        QThread::msleep(10);
    }
    removeName(folder, working);
    m_handle = std::move(handle);
    return Replaced::Done;
}

bool InstanceLock::moveFolderAside(int folder, const QByteArray &name)
{
    m_failureReason.clear();
    for (int number = 1; number <= 100; ++number) {
        const QByteArray aside = name + ".moved-aside" + (number > 1 ? '-' + QByteArray::number(number) : QByteArray());
        if (giveName(folder, name, aside, Naming::ReplacingNothing)) {
            m_movedAside = QDir(m_folder).filePath(QFile::decodeName(aside));
            return true;
        }
        if (errno == ENOENT)
            return true; // moved by another start meanwhile
        if (errno != EEXIST)
            return false;
    }
    // Every name is taken: say so, and which folders to clear, rather than
    // the system's bare "File exists".
    m_failedStep = QStringLiteral("made, as a folder stands in its place");
    m_failureReason =
        QStringLiteral("That folder could not be moved aside: every name for it is taken, from\n%1\nto\n%2\n"
                       "Remove those of these folders that you no longer need (look inside first), and the next "
                       "start moves the folder aside and makes the guard.")
            .arg(QDir::toNativeSeparators(shownPath(QDir(m_folder).filePath(QFile::decodeName(name + ".moved-aside")))),
                 QDir::toNativeSeparators(
                     shownPath(QDir(m_folder).filePath(QFile::decodeName(name + ".moved-aside-100")))));
    return false;
}

FileHandle InstanceLock::openGuard(int folder, const struct stat &folderInfo, bool *again)
{
    const QByteArray name = QFile::encodeName(kGuardName);
    *again = false;
    if (!infoAt(folder, name)) {
        if (errno != ENOENT)
            return {};
        // Made whole, given its folder's defaults, before it has its name:
        // no one finds it closed to them.
        FileHandle made = makeFileForFolder(folder, folderInfo, name);
        *again = !made.isOpen() && errno == EEXIST; // another start made it meanwhile: theirs serves
        return made;
    }
    // A link in the guard's place is not followed: nothing is made or locked
    // outside the folder; a pipe there keeps no start waiting.
    FileHandle handle = openChild(folder, name, Access::ReadWrite);
    // One the user may read but not write (root made it) serves all the same.
    if (!handle.isOpen() && errno == EACCES)
        handle = openChild(folder, name, Access::Read);
    *again = !handle.isOpen() && errno == ENOENT;
    return handle;
}

std::optional<InstanceLock::Outcome> InstanceLock::tryOnce(int folder, const struct stat &folderInfo)
{
    const QByteArray name = QFile::encodeName(kGuardName);
    // The guard is the user's, as a first start makes it; in a folder the
    // user does not own, whatever stands there serves as it is.
    const bool mayReplace = ::geteuid() == folderInfo.st_uid;
    const std::optional<struct stat> standing = infoAt(folder, name);
    // A folder under the guard's name, in a folder of the user's, is renamed
    // with all it holds, and the guard made in its place.
    if (mayReplace && standing && S_ISDIR(standing->st_mode)) {
        if (!moveFolderAside(folder, name))
            return m_failureReason.isEmpty() ? fail(QStringLiteral("made or opened"), errno) : Outcome::Failed;
        return std::nullopt;
    }
    if (mayReplace && standing &&
        (S_ISLNK(standing->st_mode) || (!S_ISREG(standing->st_mode) && !S_ISDIR(standing->st_mode)) ||
         standing->st_uid != folderInfo.st_uid)) {
        switch (replaceImproperGuard(folder, folderInfo, *standing)) {
        case Replaced::Again:
            return std::nullopt;
        case Replaced::HeldByAnother:
            return Outcome::HeldByAnother;
        case Replaced::Done:
            if (sameFile(m_handle.get(), folder, name))
                return Outcome::Held;
            m_handle.reset();
            return std::nullopt;
        case Replaced::No:
            break;
        }
    }
    bool again = false;
    FileHandle handle = openGuard(folder, folderInfo, &again);
    if (again)
        return std::nullopt;
    if (!handle.isOpen())
        return fail(QStringLiteral("made or opened"), errno);
    // A user who may only read the guard (one that root made) keeps other
    // copies out all the same: every copy of this version takes the flock;
    // earlier versions took the fcntl lock, always on a guard they opened
    // for writing (flock where the system has no such locks), and conflict
    // with ours too. A lock NFS refuses is a guard that failed.
    const int locked = lockWholeFile(handle.get(), openForWriting(handle.get()));
    if (locked != 0)
        return locked == EAGAIN ? Outcome::HeldByAnother : fail(QStringLiteral("locked"), locked);
    // A guard file removed or replaced between its opening and its locking
    // is opened again, so that the lock is always on the file under its name.
    if (!sameFile(handle.get(), folder, name))
        return std::nullopt;
    m_handle = std::move(handle);
    return Outcome::Held;
}

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (m_handle.isOpen())
        return Outcome::Held;
    const QString madeOrOpened = QStringLiteral("made or opened");
    // Walked to, every link on the way looked at before it is followed, and
    // made where it is missing.
    QString reason;
    const std::optional<WalkedPath> folder = walkFolderMade(QFile::encodeName(m_folder), &reason);
    const std::optional<struct stat> folderInfo = folder ? infoOf(folder->folder.get()) : std::nullopt;
    if (!folderInfo) {
        const int error = errno;
        fail(madeOrOpened, error);
        if (error == EPERM && !reason.isEmpty())
            m_failureReason = reason;
        return Outcome::Failed;
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (const std::optional<Outcome> outcome = tryOnce(folder->folder.get(), *folderInfo))
            return *outcome;
    }
    return fail(QStringLiteral("locked"), EBUSY);
}

} // namespace hoardlin
