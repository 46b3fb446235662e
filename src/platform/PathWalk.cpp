/*
 * Resolves a path to an O_PATH handle on the folder holding its last part, plus that part's name,
 * walking one part at a time with each part opened relative to the folder before it. Links are
 * read and their target's parts put in front of what is left, so the walk goes on without the
 * system ever following a link itself. shownPath turns file-system bytes into text for messages,
 * escaping bytes that are not UTF-8 and control characters. walkPath, walkPathFrom and walkFolder
 * feed the one walk, and a test hook is told of each part as it is looked at.
 */
#include "platform/PathWalk.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hoardlin {
namespace {

// The most links followed on the way to one file, as the system allows.
constexpr int kMostLinks = 40;
// The most times a part is looked at again because what stood there changed
// between the look and the open.
constexpr int kMostLooksAgain = 40;

// Handles only for the *at calls: a folder is required, nothing is read through them, and exec
// closes them.
constexpr int kFolderHandle = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Null until a test sets it; while null, no call is made.
WalkLookedAtCall &lookedAtCall()
{
    static WalkLookedAtCall call = nullptr;
    return call;
}

// Keeps the root from doubling its slash: "/" and "etc" give "/etc", not "//etc".
QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return (folder == "/" ? QByteArray() : folder) + '/' + name;
}

// "/a/b" gives "/a"; "/a" has its slash at 0 and gives "/", as does "/" itself.
QByteArray parentOf(const QByteArray &folder)
{
    const qsizetype slash = folder.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

// "a//b/" splits into "a", "", "b", ""; dropping the empty parts leaves "a", "b", and "/" leaves
// none.
QList<QByteArray> partsOf(const QByteArray &path)
{
    QList<QByteArray> parts = path.split('/');
    parts.removeAll(QByteArray());
    return parts;
}

// Where a walk ends: `name` in `folder`, `followed` as the walk went.
WalkedPath endedAt(FileHandle &folder, const QByteArray &name, const QByteArray &followed, bool exists)
{
    WalkedPath walked;
    walked.folder = std::move(folder);
    walked.name = name;
    walked.followed = followed;
    walked.path = shownPath(followed);
    walked.exists = exists;
    return walked;
}

// `folder` is the handle held and `done` its path as followed, kept in step at every move; `fail`
// names the path in *reason with the system's error text.
std::optional<WalkedPath> walk(FileHandle folder, QByteArray done, const QByteArray &path, QString *reason)
{
    const auto fail = [&](const QByteArray &at, int error) -> std::optional<WalkedPath> {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(shownPath(at)), qt_error_string(error));
        return std::nullopt;
    };
    // An absolute path starts over at the root, whatever folder was passed in.
    if (path.startsWith('/')) {
        folder.reset(::open("/", kFolderHandle));
        done = "/";
    }
    // errno is still that of the failed open that made the handle, the caller's or the one just
    // above.
    if (!folder.isOpen())
        return fail(done, errno);
    QList<QByteArray> left = partsOf(path);
    // A path with no parts ("/" or "") names the folder itself.
    if (left.isEmpty()) // the folder itself
        return endedAt(folder, ".", done, true);
    int links = 0;
    int looksAgain = 0;
    while (!left.isEmpty()) {
        const QByteArray part = left.takeFirst();
        const bool last = left.isEmpty();
        if (part == "." || part == "..") {
            if (part == "..") {
                // The folder's own parent, as the system goes up: from the
                // folder held, whatever its path has grown to.
                FileHandle up(::openat(folder.get(), "..", kFolderHandle));
                if (!up.isOpen())
                    return fail(done, errno);
                folder = std::move(up);
                done = parentOf(done);
            }
            if (last)
                return endedAt(folder, ".", done, true);
            continue;
        }
        const QByteArray next = joined(done, part);
        struct stat info {};
        // The part itself is looked at, link or not. Only a missing last part ends the walk, as a
        // file still to be made; a missing earlier part fails.
        if (::fstatat(folder.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && last)
                return endedAt(folder, part, next, false);
            return fail(next, errno);
        }
        if (WalkLookedAtCall call = lookedAtCall())
            call(part);
        if (S_ISLNK(info.st_mode)) {
            struct stat holder {};
            // The holder's mode and owner decide whether a link in it may be followed.
            if (::fstat(folder.get(), &holder) != 0)
                return fail(done, errno);
            if (!linkFollowedInFolder(info, holder)) {
                *reason = QStringLiteral("%1 is a link that another user made in %2, a folder where every user may "
                                         "put files. Such a link is not followed.")
                              .arg(QDir::toNativeSeparators(shownPath(next)), QDir::toNativeSeparators(shownPath(done)));
                return std::nullopt;
            }
            // Counted over the whole walk: the 41st link fails with ELOOP.
            if (++links > kMostLinks)
                return fail(next, ELOOP);
            // One byte more than the size reported (256 when it reports none), so that a read
            // filling the buffer shows the target is longer than expected.
            QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 255) + 1, Qt::Uninitialized);
            const ssize_t got = ::readlinkat(folder.get(), part.constData(), target.data(), size_t(target.size()));
            if (got < 0)
                return fail(next, errno);
            if (got == target.size())
                return fail(next, ENAMETOOLONG); // grown since it was looked at
            // The target's bytes as they are: a name that is not UTF-8 is
            // still the name of that one file.
            target.truncate(got);
            if (target.isEmpty())
                return fail(next, ENOENT);
            // A relative target is read in the folder holding the link, which is still `folder`: a
            // link "b" to "x/y", followed by "c", leaves "x", "y", "c".
            left = partsOf(target) + left;
            if (target.startsWith('/')) {
                folder.reset(::open("/", kFolderHandle));
                if (!folder.isOpen())
                    return fail("/", errno);
                done = "/";
                if (left.isEmpty())
                    return endedAt(folder, ".", done, true);
            }
            continue;
        }
        // A last part that is no link ends the walk, whatever kind of file it is.
        if (last)
            return endedAt(folder, part, next, true);
        if (!S_ISDIR(info.st_mode))
            return fail(next, ENOTDIR);
        // Never through a link: one put in the folder's place since the look
        // is looked at again, as a link, under the rules above.
        FileHandle inner(::openat(folder.get(), part.constData(), kFolderHandle | O_NOFOLLOW));
        if (!inner.isOpen()) {
            // Something other than the folder seen stands there now, so the part is looked at
            // again, up to 40 times; a link found then is judged as one.
            if ((errno == ENOTDIR || errno == ELOOP || errno == ENOENT) && ++looksAgain <= kMostLooksAgain) {
                left.prepend(part);
                continue;
            }
            return fail(next, errno == ELOOP ? ENOTDIR : errno);
        }
        folder = std::move(inner);
        done = next;
    }
    // Only a link whose target names no part ("." or "x/..") ends here.
    return endedAt(folder, ".", done, true);
}

// Stateless, so each call judges its bytes alone, and a sequence cut off at the end counts as an
// error.
bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

} // namespace

// The old handle is closed before the new one is taken; with no argument it only closes.
void FileHandle::reset(int handle)
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = handle;
}

// In a root-owned folder of mode 1777, a link owned by user 1001 is not followed when the program
// runs as user 1000.
bool linkFollowedInFolder(const struct stat &link, const struct stat &folder)
{
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

QString shownPath(const QByteArray &bytes)
{
    // A character that would break or hide the line (a line end, a tab, any
    // control character) is shown as its bytes, as a byte no text holds is.
    const auto shownAsBytes = [](const QString &character) {
        const char32_t code = character.toUcs4().value(0);
        return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029;
    };
    const auto asBytes = [](const QByteArray &part) {
        QString shown;
        for (const char byte : part)
            shown += QStringLiteral("\\x") + QString::number(uchar(byte), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        return shown;
    };
    // Valid UTF-8 with nothing to escape is shown as it is.
    if (isUtf8(bytes)) {
        const QString text = QString::fromUtf8(bytes);
        if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return shownAsBytes(QString(c)); }))
            return text;
    }
    QString shown;
    // At each position the shortest run of 1 to 4 bytes that decodes is one character; where none
    // does, one byte is escaped. The bytes 0xFF, 'a' give "\xFF" then "a".
    for (qsizetype at = 0; at < bytes.size();) {
        qsizetype length = 0;
        for (qsizetype tried = 1; tried <= 4 && at + tried <= bytes.size(); ++tried) {
            if (isUtf8(bytes.mid(at, tried))) {
                length = tried;
                break;
            }
        }
        const QByteArray part = bytes.mid(at, length > 0 ? length : 1);
        const QString character = QString::fromUtf8(part);
        shown += length > 0 && !shownAsBytes(character) ? character : asBytes(part);
        at += part.size();
    }
    return shown;
}

QString shownPath(const QString &path)
{
    return shownPath(QFile::encodeName(path));
}

std::optional<WalkedPath> walkPath(const QString &path, QString *reason)
{
    return walkPath(QFile::encodeName(path), reason);
}

// A relative walk starts from a handle on "." and names it by the working folder's path in
// messages.
std::optional<WalkedPath> walkPath(const QByteArray &path, QString *reason)
{
    if (path.startsWith('/'))
        return walk(FileHandle(), "/", path, reason);
    char *working = ::get_current_dir_name();
    if (!working) {
        *reason = QStringLiteral(".: %1").arg(qt_error_string(errno));
        return std::nullopt;
    }
    const QByteArray workingPath(working);
    std::free(working);
    return walk(FileHandle(::open(".", kFolderHandle)), workingPath, path, reason);
}

// Opens the folder again, so the walk never closes the caller's handle; `fromPath` names it in
// messages.
std::optional<WalkedPath> walkPathFrom(int from, const QByteArray &fromPath, const QByteArray &path, QString *reason)
{
    return walk(FileHandle(::openat(from, ".", kFolderHandle)), fromPath, path, reason);
}

std::optional<WalkedPath> walkFolder(const QByteArray &path, QString *reason)
{
    // The trailing "." makes the walk end on the folder itself; any other name is refused as no
    // folder.
    std::optional<WalkedPath> walked = walkPath(path.isEmpty() ? QByteArray(".") : path + "/.", reason);
    if (walked && walked->name != ".") {
        *reason = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(walked->path), qt_error_string(ENOTDIR));
        return std::nullopt;
    }
    return walked;
}

// Null stops the calls.
void SetWalkLookedAtCallForTesting(WalkLookedAtCall call)
{
    lookedAtCall() = call;
}

} // namespace hoardlin
