#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DataFolder.h"

namespace hoardlin {
namespace {

const QString kGuardName = QStringLiteral(".hoardlin.lock");

// Locks the whole file for this open file (not for the process, so that a
// second open in the same process conflicts too), whether it was opened for
// writing or only for reading: a user who may only read the guard file (one
// that root made) keeps other copies out all the same. Every copy takes the
// same kind of lock, so every two conflict. (NFS, which makes this a lock of
// the whole file as fcntl takes them, refuses it on a file opened only for
// reading: that is told as a guard that failed.) 0, or the error.
int lockWhole(int handle)
{
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        return 0;
    return errno == EWOULDBLOCK ? EAGAIN : errno;
}

// Whether the open file is the one under the guard's name in the folder.
bool sameFile(int handle, int folder, const QByteArray &name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

InstanceLock::InstanceLock(const QString &dataFolder)
    : m_folder(dataFolder)
    , m_path(QDir(dataFolder).filePath(kGuardName))
{
}

InstanceLock::~InstanceLock()
{
    // Closing releases the lock; the file stays for the next start.
    if (m_handle >= 0)
        ::close(m_handle);
}

InstanceLock::Outcome InstanceLock::fail(const QString &step, int error)
{
    m_failedStep = step;
    m_failureReason = qt_error_string(error);
    return Outcome::Failed;
}

InstanceLock::Outcome InstanceLock::tryLock()
{
    if (m_handle >= 0)
        return Outcome::Held;
    const QString madeOrOpened = QStringLiteral("made or opened");
    int folder = ::open(QFile::encodeName(m_folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT)
        folder = openFolderMadePrivate(m_folder);
    if (folder < 0)
        return fail(madeOrOpened, errno);
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) {
        const int error = errno;
        ::close(folder);
        return fail(madeOrOpened, error);
    }
    const QByteArray name = QFile::encodeName(kGuardName);
    // A guard file removed or replaced between its opening and its locking
    // is opened again, so that the lock is always on the file under its name.
    // A link in the guard's place is not followed: nothing is made or locked
    // outside the folder. O_NONBLOCK: a pipe there keeps no start waiting.
    constexpr int kOpen = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    Outcome outcome = Outcome::Failed;
    int attempt = 0;
    for (; attempt < 10; ++attempt) {
        int handle = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | kOpen, 0600);
        if (handle >= 0) {
            // Served to every user of the folder, and no more open than the
            // files it guards.
            giveAsTheFolderServes(handle, folderInfo);
        } else if (errno == EEXIST) {
            handle = ::openat(folder, name.constData(), O_RDWR | kOpen);
            // One the user may read but not write (root made it) serves
            // all the same.
            if (handle < 0 && errno == EACCES)
                handle = ::openat(folder, name.constData(), O_RDONLY | kOpen);
            if (handle < 0 && errno == ENOENT)
                continue;
        }
        if (handle < 0) {
            outcome = fail(madeOrOpened, errno);
            break;
        }
        const int locked = lockWhole(handle);
        if (locked != 0) {
            ::close(handle);
            outcome = locked == EAGAIN ? Outcome::HeldByAnother : fail(QStringLiteral("locked"), locked);
            break;
        }
        if (sameFile(handle, folder, name)) {
            m_handle = handle;
            outcome = Outcome::Held;
            break;
        }
        ::close(handle);
    }
    ::close(folder);
    if (attempt == 10)
        return fail(QStringLiteral("locked"), EBUSY);
    return outcome;
}

} // namespace hoardlin
