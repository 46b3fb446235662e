#include "collection/ExportNotes.h"

#include <QDir>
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
#include "collection/FileWriter.h"
#include "platform/Codec.h"
#include "platform/PathWalk.h"
#include "platform/DataFolder.h"

namespace hoardlin {
namespace {

const QByteArray kExportsFolder("exports");
// What a note holds: this line, then records, each a word and its fields,
// every one of them ended by a NUL (a path may hold any byte but NUL, line
// ends too): "to" and the path of the file the export writes; "new", a
// folder and a name; "made", a device and a number; "in place", a folder, a
// name, a device and a number. Records are only ever added, so that a note
// cut off while one was being added holds all those before it whole.
const QByteArray kNoteStart("Dediredo Hoardlin export 2\n");
// What earlier versions wrote: this line, then the path, to the end of the
// file.
const QByteArray kEarlierNoteStart("Dediredo Hoardlin export\n");
const QByteArray kTo("to");
const QByteArray kNew("new");
const QByteArray kMade("made");
const QByteArray kInPlace("in place");
// The largest note read: far above any path a file system takes.
constexpr qint64 kLargestNote = 64 * 1024;

QByteArray record(const QList<QByteArray> &fields)
{
    QByteArray bytes;
    for (const QByteArray &field : fields)
        bytes += field + '\0';
    return bytes;
}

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
// is no folder of root's own). -1, with why in *reason, where there is none.
int exportsFolder(bool make, QString *reason)
{
    const QString state = stateFolder();
    if (state.isEmpty()) {
        *reason = noHomeFolderReason();
        return -1;
    }
    // A state folder that would be made for another user (root making it
    // in their folder) would be no folder of the user's own: not made.
    if (make) {
        const std::optional<NearestFolder> nearest = nearestFolderOnTheWay(state);
        if (!nearest || (!nearest->itself && nearest->madeFor != ::geteuid())) {
            *reason = QStringLiteral("%1: it would not be a folder of your own.").arg(shownPath(state));
            return -1;
        }
    }
    const QString notes = state + QString::fromLatin1(kExportsFolder);
    const auto at = [](const QString &path, const QString &why) {
        return QStringLiteral("%1: %2").arg(shownPath(path), why);
    };
    QString failedAt;
    const int holder = make ? openFolderMadePrivate(state, &failedAt)
                            : ::open(QFile::encodeName(state).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (holder < 0) {
        *reason = at(failedAt.isEmpty() ? state : failedAt, fileio::systemError());
        return -1;
    }
    int folder = -1;
    if (ownFolder(holder)) {
        if (make) {
            // Made for the user alone, whatever the umask, and on the disk
            // before a note goes into it.
            const int made = openFolderMadePrivate(notes, &failedAt);
            if (made >= 0)
                ::close(made);
        }
        folder = ::openat(holder, kExportsFolder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder < 0) {
            *reason = at(notes, fileio::systemError());
        } else if (!ownFolder(folder)) {
            *reason = at(notes, QStringLiteral("it is not a folder of yours that no one else may write in"));
            ::close(folder);
            folder = -1;
        }
    } else {
        *reason = at(state, QStringLiteral("it is not a folder of yours that no one else may write in"));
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

} // namespace

ExportNote::ExportNote(int folder, QByteArray name, int handle, QByteArray bytes)
    : m_folder(folder)
    , m_name(std::move(name))
    , m_handle(handle)
    , m_bytes(std::move(bytes))
{
    read();
}

ExportNote::~ExportNote()
{
    ::close(m_handle);
    ::close(m_folder);
}

// What the note's bytes tell; a path that is empty where they are no note.
void ExportNote::read()
{
    if (m_bytes.startsWith(kEarlierNoteStart)) {
        m_path = m_bytes.mid(kEarlierNoteStart.size());
        m_earlierForm = true;
        if (!m_path.startsWith('/') || m_path.contains('\0'))
            m_path.clear();
        return;
    }
    if (!m_bytes.startsWith(kNoteStart))
        return;
    QList<QByteArray> fields = m_bytes.mid(kNoteStart.size()).split('\0');
    fields.removeLast(); // after the last NUL: a record cut off, or nothing
    const auto number = [](const QByteArray &field, bool *ok) { return field.toULongLong(ok); };
    for (qsizetype at = 0; at < fields.size();) {
        const QByteArray &word = fields[at];
        const qsizetype count = word == kTo ? 1 : word == kNew || word == kMade ? 2 : word == kInPlace ? 4 : -1;
        if (count < 0 || at + count >= fields.size())
            break;
        const QList<QByteArray> values = fields.mid(at + 1, count);
        at += count + 1;
        bool deviceOk = false;
        bool numberOk = false;
        if (word == kTo) {
            m_path = values[0];
        } else if (word == kNew) {
            m_newFiles.append({values[0], values[1], std::nullopt});
        } else if (word == kMade && !m_newFiles.isEmpty()) {
            const std::pair<quint64, quint64> identity{number(values[0], &deviceOk), number(values[1], &numberOk)};
            if (deviceOk && numberOk)
                m_newFiles.last().identity = identity;
        } else if (word == kInPlace) {
            const std::pair<quint64, quint64> identity{number(values[2], &deviceOk), number(values[3], &numberOk)};
            if (deviceOk && numberOk)
                m_inPlace = InPlace{values[0], values[1], identity};
        }
    }
    if (!m_path.startsWith('/'))
        m_path.clear();
}

void ExportNote::add(const QList<QByteArray> &fields)
{
    QByteArray bytes = m_bytes + record(fields);
    QString reason;
    if (bytes.size() > kLargestNote)
        reason = fileio::systemError(ENAMETOOLONG);
    else if (fileio::writeFully(m_handle, bytes, &reason) && ::fdatasync(m_handle) != 0)
        reason = fileio::systemError();
    if (reason.isEmpty())
        m_bytes = std::move(bytes);
    else if (m_unnoted.isEmpty())
        m_unnoted = QStringLiteral("%1: %2").arg(shownPath(QFile::encodeName(stateFolder()) + kExportsFolder + '/' +
                                                           m_name),
                                                 reason);
}

void ExportNote::aboutToMake(const QByteArray &folder, const QByteArray &name)
{
    add({kNew, folder, name});
}

void ExportNote::made(const struct stat &file)
{
    add({kMade, QByteArray::number(quint64(file.st_dev)), QByteArray::number(quint64(file.st_ino))});
}

void ExportNote::aboutToWriteInPlace(const QByteArray &folder, const QByteArray &name, const struct stat &file)
{
    add({kInPlace, folder, name, QByteArray::number(quint64(file.st_dev)), QByteArray::number(quint64(file.st_ino))});
}

void ExportNote::remove()
{
    // Still locked while its name goes: no start takes it up meanwhile.
    if (::unlinkat(m_folder, m_name.constData(), 0) == 0)
        ::fsync(m_folder);
}

std::unique_ptr<ExportNote> NoteExport(const QString &path, QString *reason)
{
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return std::unique_ptr<ExportNote>();
    };
    const QByteArray named = QFile::encodeName(path);
    const QByteArray note = kNoteStart + record({kTo, named});
    if (!named.startsWith('/') || note.size() > kLargestNote)
        return fail(QStringLiteral("%1: %2").arg(shownPath(named), fileio::systemError(ENAMETOOLONG)));
    QString why;
    const int folder = exportsFolder(true, &why);
    if (folder < 0)
        return fail(why);
    const QString notes = shownPath(stateFolder() + QString::fromLatin1(kExportsFolder));
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) {
        why = QStringLiteral("%1: %2").arg(notes, fileio::systemError());
        ::close(folder);
        return fail(why);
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
            why = QStringLiteral("%1: %2").arg(notes, fileio::systemError());
            ::unlinkat(folder, name.constData(), 0);
            ::close(handle);
            ::close(folder);
            return fail(why);
        }
        return std::unique_ptr<ExportNote>(new ExportNote(folder, name, handle, note));
    }
    why = QStringLiteral("%1: %2").arg(notes, fileio::systemError());
    ::close(folder);
    return fail(why);
}

namespace {

// Tells a note what its export's write is about to leave.
class NoteWitness : public fileio::WriteWitness {
public:
    explicit NoteWitness(ExportNote &note)
        : m_note(note)
    {
    }
    void aboutToMake(const QByteArray &folder, const QByteArray &name) override { m_note.aboutToMake(folder, name); }
    void made(const struct stat &file) override { m_note.made(file); }
    void aboutToWriteInPlace(const QByteArray &folder, const QByteArray &name, const struct stat &file) override
    {
        m_note.aboutToWriteInPlace(folder, name, file);
    }

private:
    ExportNote &m_note;
};

} // namespace

bool WriteNotedExport(const QString &path, const QString &text, QString *error, QString *unnoted)
{
    QString why;
    const std::unique_ptr<ExportNote> note = NoteExport(path, &why);
    std::optional<NoteWitness> witness;
    if (note)
        witness.emplace(*note);
    // As WriteExportText writes it.
    const bool written = fileio::writeBytes(path, encodeWindows1252(text), error, nullptr, fileio::OldBytes::Copied,
                                            fileio::OldSize::Any, {fileio::NewFileRule::Umask},
                                            witness ? &*witness : nullptr);
    if (note && why.isEmpty())
        why = note->unnoted();
    if (unnoted)
        *unnoted = why;
    if (written && note)
        note->remove();
    return written;
}

std::vector<std::unique_ptr<ExportNote>> UnendedExports()
{
    std::vector<std::unique_ptr<ExportNote>> unended;
    QString ignored;
    const int folder = exportsFolder(false, &ignored);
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
        std::unique_ptr<ExportNote> note(new ExportNote(::dup(folder), name, handle, bytes));
        if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
            running.append(note->path());
            continue;
        }
        if (!note->path().isEmpty())
            unended.push_back(std::move(note));
    }
    ::close(folder);
    std::erase_if(unended, [&running](const std::unique_ptr<ExportNote> &note) {
        return running.contains(note->path());
    });
    return unended;
}

namespace {

// The folder a note names, walked to again and held, as long as the walk
// follows no link on the way (the folder was noted as followed, so a link
// there now was put there since).
std::shared_ptr<const SafetyCopyPlace> notedFolder(const QByteArray &path, NotedFolder *found)
{
    std::shared_ptr<const SafetyCopyPlace> place = OpenedCopyPlace(path);
    if (place && place->followed == path) {
        *found = NotedFolder::Reached;
        return place;
    }
    struct stat info {};
    *found = !place && ::stat(path.constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)
        ? NotedFolder::Missing
        : NotedFolder::Other;
    return {};
}

} // namespace

NotedFolder RemoveUnfinishedExport(const ExportNote &note)
{
    NotedFolder result = NotedFolder::Reached;
    for (const ExportNote::NewFile &made : note.newFiles()) {
        NotedFolder found = NotedFolder::Reached;
        const std::shared_ptr<const SafetyCopyPlace> place = notedFolder(made.folder, &found);
        if (!place) {
            if (found == NotedFolder::Missing)
                result = found;
            continue;
        }
        struct stat info {};
        if (made.name.contains('/') || ::fstatat(place->handle, made.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const bool same = made.identity
            ? quint64(info.st_dev) == made.identity->first && quint64(info.st_ino) == made.identity->second
            : info.st_size == 0;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1 || !same)
            continue;
        QString unsynced;
        if (::unlinkat(place->handle, made.name.constData(), 0) == 0)
            fileio::folderSynced(place->handle, &unsynced);
    }
    return result;
}

std::shared_ptr<const SafetyCopyPlace> InPlaceExportFolder(const ExportNote &note, NotedFolder *folder)
{
    QByteArray folderPath;
    QByteArray name;
    if (note.inPlace()) {
        folderPath = note.inPlace()->folder;
        name = note.inPlace()->name;
    } else if (note.earlierForm()) {
        // An earlier version noted the path as the user chose it.
        const qsizetype slash = note.path().lastIndexOf('/');
        folderPath = slash == 0 ? QByteArray("/") : note.path().left(slash);
        name = note.path().mid(slash + 1);
    } else {
        *folder = NotedFolder::Other;
        return {};
    }
    std::shared_ptr<const SafetyCopyPlace> place;
    if (note.inPlace()) {
        place = notedFolder(folderPath, folder);
    } else {
        place = OpenedCopyPlace(folderPath);
        *folder = place ? NotedFolder::Reached : NotedFolder::Missing;
    }
    if (!place || name.isEmpty() || name.contains('/') || QFile::encodeName(QFile::decodeName(name)) != name) {
        if (place)
            *folder = NotedFolder::Other;
        return {};
    }
    // The file its name leads to now, as the writer follows it.
    QString reason;
    const std::optional<WalkedPath> walked = walkPathFrom(place->handle, place->followed, name, &reason);
    struct stat info {};
    bool same = walked && (!walked->exists || ::fstatat(walked->folder.get(), walked->name.constData(), &info,
                                                         AT_SYMLINK_NOFOLLOW) == 0);
    if (same && walked->exists && note.inPlace())
        same = quint64(info.st_dev) == note.inPlace()->identity.first &&
            quint64(info.st_ino) == note.inPlace()->identity.second;
    else if (same && note.earlierForm()) {
        // Nothing tells what the file was: its name must be no link.
        struct stat named {};
        same = ::fstatat(place->handle, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(named.st_mode);
    }
    if (!same) {
        *folder = NotedFolder::Other;
        return {};
    }
    return place;
}

} // namespace hoardlin
