#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hoardlin {
namespace {

const QString kGuardName = QStringLiteral(".hoardlin.lock");

// Locks the whole file for this open file (not for the process, so that a
// second open in the same process conflicts too). 0, or the error.
int lockWhole(int handle)
{
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(handle, F_OFD_SETLK, &whole) == 0)
        return 0;
    if (errno != EINVAL)
        return errno == EACCES ? EAGAIN : errno;
    // A system without locks per open file has flock, which the network file
    // systems map onto their own locks as well.
    if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        return 0;
    return errno == EWOULDBLOCK ? EAGAIN : errno;
}

bool sameFile(int handle, const QByteArray &path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(handle, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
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
    const QByteArray native = QFile::encodeName(m_path);
    // A guard file removed or replaced between its opening and its locking
    // is opened again, so that the lock is always on the file under its name.
    // A link in the guard's place is not followed: nothing is made or locked
    // outside the folder.
    constexpr int kOpenGuard = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < 10; ++attempt) {
        int handle = ::open(native.constData(), kOpenGuard, 0666);
        if (handle < 0 && errno == ENOENT) {
            QDir().mkpath(m_folder);
            handle = ::open(native.constData(), kOpenGuard, 0666);
        }
        if (handle < 0)
            return fail(QStringLiteral("made or opened"), errno);
        const int locked = lockWhole(handle);
        if (locked != 0) {
            ::close(handle);
            if (locked == EAGAIN)
                return Outcome::HeldByAnother;
            return fail(QStringLiteral("locked"), locked);
        }
        if (sameFile(handle, native)) {
            m_handle = handle;
            return Outcome::Held;
        }
        ::close(handle);
    }
    return fail(QStringLiteral("locked"), EBUSY);
}

} // namespace hoardlin
