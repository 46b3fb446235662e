#include "collection/ExportNotes.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/Writer.h"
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

QByteArray newNoteName()
{
    return "export-" + uniqueEnding();
}

// What the making of a note left where it was cut off before the note got
// its name, as long as it is not one being made this very moment.
bool unfinishedNote(int folder, const QByteArray &name)
{
    const std::optional<QByteArray> of = fileOfWorkingName(name);
    struct stat info {};
    return of && noteName().match(QString::fromLatin1(*of)).hasMatch() &&
        ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == ::geteuid() && info.st_ctim.tv_sec < ::time(nullptr) - 60;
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
// where missing (and the state folder with it, as holdFolderMadePrivate
// makes folders: for root in another user's home, that user's, which then
// is no folder of root's own). Empty where there is none.
FileHandle exportsFolder(bool make)
{
    const QString state = stateFolder();
    if (state.isEmpty())
        return {};
    // A state folder that would be made for another user (root making it
    // in their folder) would be no folder of the user's own: not made.
    if (make) {
        const std::optional<NearestFolder> nearest = nearestFolderOnTheWay(state);
        if (!nearest || (!nearest->itself && nearest->madeFor != ::geteuid()))
            return {};
    }
    const FileHandle holder =
        make ? holdFolderMadePrivate(state) : holdFolder(AT_FDCWD, QFile::encodeName(state), Links::Followed);
    if (!holder.isOpen() || !ownFolder(holder.get()))
        return {};
    // Made for the user alone, whatever the umask, and on the disk before a
    // note goes into it.
    if (make)
        holdFolderMadePrivate(state + QString::fromLatin1(kExportsFolder));
    FileHandle folder = openChildFolder(holder.get(), kExportsFolder);
    if (folder.isOpen() && !ownFolder(folder.get()))
        return {};
    return folder;
}

// A note of the exports folder, read only once it is known: an ordinary file
// of the user's with one name, no larger than a note, held without following
// a link and opened through that hold (no pipe swapped in is opened). The
// note opened, for locking, and its bytes; empty where it is no such file.
FileHandle openedNote(int folder, const QByteArray &name, QByteArray *bytes)
{
    const auto fits = [](const struct stat &info, int) {
        return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
            qint64(info.st_size) <= kLargestNote;
    };
    struct stat opened {};
    FileHandle handle = openKnownFile(folder, name, fits, &opened);
    QByteArray got;
    QString ignored;
    if (!handle.isOpen() || !readAll(handle.get(), got, &ignored) || got.size() > kLargestNote)
        return {};
    *bytes = got;
    return handle;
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

ExportNote::ExportNote(FileHandle folder, QByteArray name, FileHandle handle, QByteArray path)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_handle(std::move(handle))
    , m_path(std::move(path))
{
}

ExportNote::~ExportNote() = default;

void ExportNote::remove()
{
    // Still locked while its name goes: no start takes it up meanwhile.
    removeNameSynced(m_folder.get(), m_name);
}

std::unique_ptr<ExportNote> NoteExport(const QString &path)
{
    const QByteArray named = QFile::encodeName(path);
    const QByteArray note = kNoteStart + named;
    if (!named.startsWith('/') || note.size() > kLargestNote)
        return {};
    FileHandle folder = exportsFolder(true);
    struct stat folderInfo {};
    if (!folder.isOpen() || ::fstat(folder.get(), &folderInfo) != 0)
        return {};
    // Whole, on the disk and locked before it has its name.
    const auto fill = [&note](int handle) {
        QString unwritten;
        return ::flock(handle, LOCK_EX | LOCK_NB) == 0 && writeFully(handle, note, &unwritten) &&
            syncData(handle) == 0;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = newNoteName();
        FileHandle handle = makeFileForFolder(folder.get(), folderInfo, name, fill);
        if (!handle.isOpen() && errno == EEXIST)
            continue;
        if (!handle.isOpen())
            break;
        QString unsynced;
        if (!folderSynced(folder.get(), &unsynced)) {
            removeName(folder.get(), name);
            break;
        }
        return std::unique_ptr<ExportNote>(new ExportNote(std::move(folder), name, std::move(handle), named));
    }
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
    const FileHandle folder = exportsFolder(false);
    if (!folder.isOpen())
        return unended;
    // The files that running exports write: their other notes wait too.
    QList<QByteArray> running;
    for (const QByteArray &name : namesInFolder(folder.get())) {
        if (unfinishedNote(folder.get(), name)) {
            removeName(folder.get(), name); // its export never began
            continue;
        }
        if (!noteName().match(QString::fromLatin1(name)).hasMatch())
            continue;
        QByteArray bytes;
        FileHandle handle = openedNote(folder.get(), name, &bytes);
        if (!handle.isOpen())
            continue;
        const QByteArray path = pathOfNote(bytes);
        if (::flock(handle.get(), LOCK_EX | LOCK_NB) != 0) {
            running.append(path);
            continue;
        }
        if (!path.isEmpty())
            unended.push_back(std::unique_ptr<ExportNote>(
                new ExportNote(openFolderToRead(folder.get()), name, std::move(handle), path)));
    }
    std::erase_if(unended, [&running](const std::unique_ptr<ExportNote> &note) {
        return running.contains(note->path());
    });
    return unended;
}

} // namespace hoardlin
