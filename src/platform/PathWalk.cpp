#include "platform/PathWalk.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hoardlin {
namespace {

// The most links followed on the way to one file, as the system allows.
constexpr int kMostLinks = 40;

QString joined(const QString &folder, const QString &name)
{
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
}

QStringList partsOf(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Where a walk ends: `name` in `folder`, `path` as the user would name it.
WalkedPath endedAt(FileHandle &folder, const QByteArray &name, const QString &path, bool exists)
{
    WalkedPath walked;
    walked.folder = std::move(folder);
    walked.name = name;
    walked.path = path;
    walked.exists = exists;
    return walked;
}

} // namespace

void FileHandle::reset(int handle)
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = handle;
}

bool linkFollowedInFolder(const struct stat &link, const struct stat &folder)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

std::optional<WalkedPath> walkPath(const QString &path, QString *reason)
{
    const auto fail = [&](const QString &at, int error) -> std::optional<WalkedPath> {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(at), qt_error_string(error));
        return std::nullopt;
    };
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QString done = absolute ? QStringLiteral("/") : QDir::currentPath();
    FileHandle folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return fail(done, errno);
    QStringList left = partsOf(path);
    if (left.isEmpty()) // the folder itself: "/" or the working folder
        return endedAt(folder, ".", done, true);
    int links = 0;
    while (!left.isEmpty()) {
        const QString part = left.takeFirst();
        const bool last = left.isEmpty();
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            if (part == QLatin1String("..")) {
                // The folder's own parent, as the system goes up.
                FileHandle up(::openat(folder.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!up.isOpen())
                    return fail(done, errno);
                folder = std::move(up);
                done = done == QLatin1String("/") ? done : QDir::cleanPath(done + QStringLiteral("/.."));
            }
            if (last)
                return endedAt(folder, ".", done, true);
            continue;
        }
        const QByteArray name = QFile::encodeName(part);
        const QString next = joined(done, part);
        struct stat info {};
        if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return endedAt(folder, name, next, false);
            return fail(next, errno);
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat holder {};
            if (::fstat(folder.get(), &holder) != 0)
                return fail(done, errno);
            if (!linkFollowedInFolder(info, holder)) {
                *reason = QStringLiteral("%1 is a link that another user made in %2, a folder where every user may "
                                         "put files. Such a link is not followed.")
                              .arg(QDir::toNativeSeparators(next), QDir::toNativeSeparators(done));
                return std::nullopt;
            }
            if (++links > kMostLinks)
                return fail(next, ELOOP);
            QByteArray text(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, Qt::Uninitialized);
            const ssize_t got = ::readlinkat(folder.get(), name.constData(), text.data(), size_t(text.size()));
            if (got < 0)
                return fail(next, errno);
            if (got == text.size())
                return fail(next, ENAMETOOLONG); // grown since it was looked at
            const QString target = QFile::decodeName(text.left(got));
            if (target.isEmpty())
                return fail(next, ENOENT);
            left = partsOf(target) + left;
            if (target.startsWith(QLatin1Char('/'))) {
                folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!folder.isOpen())
                    return fail(QStringLiteral("/"), errno);
                done = QStringLiteral("/");
                if (left.isEmpty())
                    return endedAt(folder, ".", done, true);
            }
            continue;
        }
        if (last)
            return endedAt(folder, name, next, true);
        if (!S_ISDIR(info.st_mode))
            return fail(next, ENOTDIR);
        FileHandle inner(::openat(folder.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.isOpen())
            return fail(next, errno == ELOOP ? ENOTDIR : errno);
        folder = std::move(inner);
        done = next;
    }
    // Only a link whose target names no part ("." or "x/..") ends here.
    return endedAt(folder, ".", done, true);
}

} // namespace hoardlin
