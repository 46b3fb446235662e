#include "collection/ExportNotes.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "collection/FileIo.h"
#include "platform/DataFolder.h"

namespace hoardlin {
namespace {

const QByteArray kExportsFolder("exports");
// What a note holds: this line, then the path, as the system names it, to
// the end of the file (a path may hold any byte but NUL, line ends too).
const QByteArray kNoteStart("Dediredo Hoardlin export\n");
// The largest note read: far above any path a file system takes.
constexpr qint64 kLargestNote = 64 * 1024;

const QRegularExpression &noteName()
{
    static const QRegularExpression name(QStringLiteral("^export-[A-Za-z0-9]{6}$"));
    return name;
}

// What the making of a note left where it was cut off before the note got
// its name (see makeWorkingFileAsTheFolderServes).
const QRegularExpression &workingNoteName()
{
    static const QRegularExpression name(QStringLiteral("^\\.export-[A-Za-z0-9]{6}\\.making-[A-Za-z0-9]{6}$"));
    return name;
}

QByteArray newNoteName()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name("export-");
    for (int i = 0; i < 6; ++i)
        name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

// Whether a folder (held as `handle`) is the user's own, and no one else
// may write in it.
bool ownFolder(int handle)
{
    struct stat info {};
    return ::fstat(handle, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// exports/ of the state folder, opened to be read and synced, as long as
// it and the state folder are folders of the user's own; with `make`, made
// where missing (and the state folder with it, as openFolderMadePrivate
// makes folders: for root in another user's home, that user's, which then
// is no folder of root's own). -1 where there is none.
int exportsFolder(bool make)
{
    const QString state = stateFolder();
    if (state.isEmpty())
        return -1;
    // A state folder that would be made for another user (root making it
    // in their folder) would be no folder of the user's own: not made.
    if (make) {
        const std::optional<NearestFolder> nearest = nearestFolderOnTheWay(state);
        if (!nearest || (!nearest->itself && nearest->madeFor != ::geteuid()))
            return -1;
    }
    const int holder = make ? openFolderMadePrivate(state)
                            : ::open(QFile::encodeName(state).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (holder < 0)
        return -1;
    int folder = -1;
    if (ownFolder(holder)) {
        if (make) {
            // Made for the user alone, whatever the umask, and on the disk
            // before a note goes into it.
            const int made = openFolderMadePrivate(state + QString::fromLatin1(kExportsFolder));
            if (made >= 0)
                ::close(made);
        }
        folder = ::openat(holder, kExportsFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder >= 0 && !ownFolder(folder)) {
            ::close(folder);
            folder = -1;
        }
    }
    ::close(holder);
    return folder;
}

// A note of the exports folder, read only once it is known: an ordinary file
// of the user's with one name, no larger than a note, held without following
// a link and opened through that hold (no pipe swapped in is opened). The
// note opened, for locking, and its bytes; -1 where it is no such file.
int openedNote(int folder, const QByteArray &name, QByteArray *bytes)
{
    const auto fits = [](const struct stat &info, int) {
        return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
            qint64(info.st_size) <= kLargestNote;
    };
    struct stat opened {};
    FileHandle handle = fileio::openKnownFile(folder, name, fits, &opened);
    QByteArray got;
    QString ignored;
    if (!handle.isOpen() || !fileio::readAll(handle.get(), got, &ignored) || got.size() > kLargestNote)
        return -1;
    *bytes = got;
    return handle.release();
}

// The path a note's bytes name; empty where they are no note.
QByteArray pathOfNote(const QByteArray &bytes)
{
    if (!bytes.startsWith(kNoteStart))
        return {};
    const QByteArray path = bytes.mid(kNoteStart.size());
    if (!path.startsWith('/') || path.contains('\0'))
        return {};
    return path;
}

} // namespace

ExportNote::ExportNote(int folder, QByteArray name, int handle, QByteArray path)
    : m_folder(folder)
    , m_name(std::move(name))
    , m_handle(handle)
    , m_path(std::move(path))
{
}

ExportNote::~ExportNote()
{
    ::close(m_handle);
    ::close(m_folder);
}

void ExportNote::remove()
{
    // Still locked while its name goes: no start takes it up meanwhile.
    if (::unlinkat(m_folder, m_name.constData(), 0) == 0)
        ::fsync(m_folder);
}

std::unique_ptr<ExportNote> NoteExport(const QString &path)
{
    const QByteArray named = QFile::encodeName(path);
    const QByteArray note = kNoteStart + named;
    if (!named.startsWith('/') || note.size() > kLargestNote)
        return {};
    const int folder = exportsFolder(true);
    if (folder < 0)
        return {};
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) {
        ::close(folder);
        return {};
    }
    // Whole, on the disk and locked before it has its name.
    const auto fill = [&note](int handle) {
        QString unwritten;
        return ::flock(handle, LOCK_EX | LOCK_NB) == 0 && fileio::writeFully(handle, note, &unwritten) &&
            ::fdatasync(handle) == 0;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = newNoteName();
        const int handle = makeFileAsTheFolderServes(folder, folderInfo, name, fill);
        if (handle < 0 && errno == EEXIST)
            continue;
        if (handle < 0)
            break;
        if (::fsync(folder) != 0 && errno != EINVAL && errno != EROFS) {
            ::unlinkat(folder, name.constData(), 0);
            ::close(handle);
            break;
        }
        return std::unique_ptr<ExportNote>(new ExportNote(folder, name, handle, named));
    }
    ::close(folder);
    return {};
}

bool WriteNotedExport(const QString &path, const QString &text, QString *error)
{
    const std::unique_ptr<ExportNote> note = NoteExport(path);
    const bool written = WriteExportText(path, text, error);
    if (written && note)
        note->remove();
    return written;
}

std::vector<std::unique_ptr<ExportNote>> UnendedExports()
{
    std::vector<std::unique_ptr<ExportNote>> unended;
    const int folder = exportsFolder(false);
    if (folder < 0)
        return unended;
    // The files that running exports write: their other notes wait too.
    QList<QByteArray> running;
    for (const QByteArray &name : namesInFolder(folder)) {
        const QString shown = QString::fromLatin1(name);
        struct stat info {};
        if (workingNoteName().match(shown).hasMatch()) {
            // A note never finished (its export never began), as long as it
            // is not one being made this very moment.
            if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
                info.st_uid == ::geteuid() && info.st_ctim.tv_sec < ::time(nullptr) - 60)
                ::unlinkat(folder, name.constData(), 0);
            continue;
        }
        if (!noteName().match(shown).hasMatch())
            continue;
        QByteArray bytes;
        const int handle = openedNote(folder, name, &bytes);
        if (handle < 0)
            continue;
        const QByteArray path = pathOfNote(bytes);
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            running.append(path);
            ::close(handle);
            continue;
        }
        if (path.isEmpty()) {
            ::close(handle);
            continue;
        }
        unended.push_back(std::unique_ptr<ExportNote>(new ExportNote(::dup(folder), name, handle, path)));
    }
    ::close(folder);
    std::erase_if(unended, [&running](const std::unique_ptr<ExportNote> &note) {
        return running.contains(note->path());
    });
    return unended;
}

} // namespace hoardlin
