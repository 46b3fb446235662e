#include "platform/AssetFolders.h"

#include <algorithm>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Folder.h"
#include "platform/DataFolder.h"
#include "platform/InstallFolder.h"
#include "disk/Handle.h"

namespace hoardlin {
namespace {

// The folder's name for the program's pictures and music in a data folder.
const QString kAssetFolderName = QStringLiteral("hoardlin");

// Whether something stands under the path, as the system finds it (links
// followed, ".." going up from where it stands); whether the user may read
// it is not looked at.
bool standsAt(const QString &path)
{
    return infoOfPath(QFile::encodeName(path), Links::Followed).has_value();
}

// The names in a folder, as the system finds it, sorted.
QStringList namesIn(const QString &folder)
{
    QStringList names;
    const FileHandle held = holdFolder(AT_FDCWD, QFile::encodeName(folder), Links::Followed);
    for (const QByteArray &name : held.isOpen() ? namesInFolder(held.get()) : QList<QByteArray>()) {
        if (name != "." && name != "..")
            names.append(QFile::decodeName(name));
    }
    names.sort();
    return names;
}

// The file a name stands for in one folder (ending in "/"): the exact name
// when it exists, else, part by part, the first entry of each folder whose
// name differs only in case. Nothing where the folder has no such file.
std::optional<QString> findIn(const QString &folder, const QString &name)
{
    const QString exact = folder + name;
    if (standsAt(exact))
        return exact;
    QString resolved = folder;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        QString next = resolved + part;
        if (!standsAt(next)) {
            const QStringList entries = namesIn(resolved);
            const auto match = std::find_if(entries.cbegin(), entries.cend(), [&part](const QString &entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            if (match == entries.cend())
                return std::nullopt;
            next = resolved + *match;
        }
        resolved = i + 1 < parts.size() ? next + QLatin1Char('/') : next;
    }
    return resolved;
}

// A folder's name without what names nothing ("//", "/./", a final "/"),
// so that a folder named twice is seen as one; ".." stays, for only the
// walk knows where it leads.
QString tidied(const QString &folder)
{
    QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString notRegularReason(const QString &path)
{
    return QStringLiteral("%1 is not a regular file, so it is not read.").arg(QDir::toNativeSeparators(shownPath(path)));
}

} // namespace

QStringList assetFolders()
{
    QStringList folders;
    const auto add = [&folders](const QString &folder) {
        const QString clean = tidied(folder);
        if (!folders.contains(clean))
            folders.append(clean);
    };
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.startsWith(QLatin1Char('/'))) {
        add(dataHome + QLatin1Char('/') + kAssetFolderName);
    } else {
        const QString home = homeFolder();
        if (!home.isEmpty())
            add(home + QStringLiteral("/.local/share/") + kAssetFolderName);
    }
    const QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    const QStringList systemFolders = dataDirs.isEmpty()
                                          ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}
                                          : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder : systemFolders) {
        if (folder.startsWith(QLatin1Char('/')))
            add(folder + QLatin1Char('/') + kAssetFolderName);
    }
    add(installFolder());
    return folders;
}

QString findAsset(const QString &name)
{
    for (const QString &folder : assetFolders()) {
        if (std::optional<QString> found = findIn(folder + QLatin1Char('/'), name))
            return *found;
    }
    return installFolder() + QLatin1Char('/') + name;
}

std::optional<OpenedAsset> openAsset(const QString &path, QString *reason)
{
    std::optional<WalkedPath> walked = walkPath(path, reason);
    if (!walked)
        return std::nullopt;
    const auto fail = [&](int error) -> std::optional<OpenedAsset> {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(walked->path)), qt_error_string(error));
        return std::nullopt;
    };
    if (!walked->exists)
        return fail(ENOENT);
    // Its type first: nothing but a regular file is opened at all.
    std::optional<struct stat> info = infoAt(walked->folder.get(), walked->name);
    if (!info)
        return fail(errno);
    if (!S_ISREG(info->st_mode)) {
        *reason = notRegularReason(walked->path);
        return std::nullopt;
    }
    FileHandle file = openChild(walked->folder.get(), walked->name, Access::Read);
    if (!file.isOpen())
        return fail(errno);
    if (!(info = infoOf(file.get())))
        return fail(errno);
    if (!S_ISREG(info->st_mode)) {
        *reason = notRegularReason(walked->path);
        return std::nullopt;
    }
    OpenedAsset opened;
    opened.handle = std::move(file);
    opened.size = qint64(info->st_size);
    opened.path = walked->path;
    return opened;
}

std::optional<QByteArray> readAsset(const QString &path, qint64 largest, QString *reason)
{
    std::optional<OpenedAsset> opened = openAsset(path, reason);
    if (!opened)
        return std::nullopt;
    const auto tooLarge = [&]() -> std::optional<QByteArray> {
        *reason = QStringLiteral("%1 is larger than the %2 bytes that the program reads of such a file, so it is not "
                                 "read.")
                      .arg(QDir::toNativeSeparators(shownPath(opened->path)))
                      .arg(largest);
        return std::nullopt;
    };
    if (opened->size > largest)
        return tooLarge();
    // A byte more than the file held when opened, so that its end is seen
    // without growing the buffer; a file that grew since is read no further
    // than a byte past the bound.
    QByteArray bytes(qsizetype(opened->size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > largest)
                return tooLarge();
            bytes.resize(qsizetype(qMin(qint64(done) + 65536, largest + 1)));
        }
        const ssize_t n = ::pread(opened->handle.get(), bytes.data() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(opened->path)), qt_error_string(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace hoardlin
