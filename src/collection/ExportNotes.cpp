#include "collection/ExportNotes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "collection/SafetyCopies.h"
#include "disk/Locks.h"
#include "disk/Ownership.h"
#include "disk/PathWalk.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/Writer.h"
#include "platform/Codec.h"
#include "platform/DataFolder.h"

namespace hoardlin {
namespace {

const QByteArray kExportsFolder("exports");
// What a note holds: this line, then records, each a word and its fields,
// every one of them ended by a NUL (a path may hold any byte but NUL, line
// ends too): "to" and the path of the file the export writes; "new", a
// folder and a name; "made", a device and a number; "born", the birth time
// of the file just made (nanoseconds, where the system tells it); "in
// place", a folder, a
// name, a device and a number. Records are only ever added, so that a note
// cut off while one was being added holds all those before it whole.
const QByteArray kNoteStart("Dediredo Hoardlin export 2\n");
// What earlier versions wrote: this line, then the path, to the end of the
// file.
const QByteArray kEarlierNoteStart("Dediredo Hoardlin export\n");
const QByteArray kTo("to");
const QByteArray kNew("new");
const QByteArray kMade("made");
const QByteArray kBorn("born");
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

QByteArray newNoteName()
{
    return "export-" + uniqueEnding();
}

// What the making of a note left where it was cut off before the note got
// its name (its working file, see workingNameOf), as long as it is not one
// being made this very moment.
bool unfinishedNote(int folder, const QByteArray &name)
{
    const std::optional<QByteArray> of = fileOfWorkingName(name);
    if (!of || !noteName().match(QString::fromLatin1(*of)).hasMatch())
        return false;
    return isOwnOrdinaryFileAt(folder, name, {.oneName = false, .othersMayWrite = true, .unchangedSeconds = 60});
}

// Whether a folder (held as `handle`) is the user's own, and no one else
// may write in it.
bool ownFolder(int handle)
{
    return isOwnPrivateFolderHeld(handle);
}

// exports/ of the state folder, opened to be read and synced, as long as
// the state folder is fit for what the program keeps (see StatePlace:
// walked to as the lists are, each link on the way looked at before it is
// followed, a folder of the user's alone in a folder no one else may move
// it from) and exports/ is a folder of the user's alone, no link; with
// `make`, made where missing, the state folder with it. Empty, with why in
// *reason, where there is none.
FileHandle exportsFolder(bool make, QString *reason)
{
    const std::shared_ptr<const CopyPlace> state = StatePlace(make, reason);
    if (!state)
        return {};
    const QString notes = state->path + QLatin1Char('/') + QString::fromLatin1(kExportsFolder);
    const auto at = [](const QString &path, const QString &why) {
        return QStringLiteral("%1: %2").arg(shownPath(path), why);
    };
    // Made for the user alone, whatever the umask, and on the disk before a
    // note goes into it; never through a link in its place. One that is
    // there keeps its mode, and is used only where it is the user's alone.
    QString why;
    if (make && !isLinkAt(state->handle.get(), kExportsFolder) &&
        !walkFolderMadeFrom(state->handle.get(), state->followed, kExportsFolder, &why)) {
        *reason = why;
        return {};
    }
    FileHandle folder = openChildFolder(state->handle.get(), kExportsFolder);
    if (!folder.isOpen())
        *reason = at(notes, qt_error_string(errno));
    else if (!ownFolder(folder.get()))
        *reason = at(notes, QStringLiteral("it is not a folder of yours that no one else may write in")),
        folder.reset();
    return folder;
}

// A note of the exports folder, read only once it is known: an ordinary file
// of the user's with one name, no larger than a note, held without following
// a link and opened through that hold (no pipe swapped in is opened). The
// note opened, for locking, and its bytes; empty where it is no such file.
FileHandle openedNote(int folder, const QByteArray &name, QByteArray *bytes)
{
    FileHandle handle = openOwnFile(folder, name, {.othersMayWrite = true, .largest = kLargestNote});
    QByteArray got;
    QString ignored;
    if (!handle.isOpen() || !readAll(handle.get(), got, &ignored) || got.size() > kLargestNote)
        return {};
    *bytes = got;
    return handle;
}

} // namespace

ExportNote::ExportNote(FileHandle folder, QByteArray name, FileHandle handle, QByteArray bytes)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_handle(std::move(handle))
    , m_bytes(std::move(bytes))
{
    read();
}

ExportNote::~ExportNote() = default;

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
        const qsizetype count = word == kTo || word == kBorn ? 1
            : word == kNew || word == kMade                  ? 2
            : word == kInPlace                               ? 4
                                                             : -1;
        if (count < 0 || at + count >= fields.size())
            break;
        const QList<QByteArray> values = fields.mid(at + 1, count);
        at += count + 1;
        bool deviceOk = false;
        bool numberOk = false;
        if (word == kTo) {
            m_path = values[0];
        } else if (word == kNew) {
            m_newFiles.append({values[0], values[1], std::nullopt, std::nullopt});
        } else if (word == kMade && !m_newFiles.isEmpty()) {
            const std::pair<quint64, quint64> identity{number(values[0], &deviceOk), number(values[1], &numberOk)};
            if (deviceOk && numberOk)
                m_newFiles.last().identity = identity;
        } else if (word == kBorn && !m_newFiles.isEmpty() && m_newFiles.last().identity) {
            bool bornOk = false;
            const qint64 born = values[0].toLongLong(&bornOk);
            if (bornOk && born != 0)
                m_newFiles.last().born = born;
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
        reason = qt_error_string(ENAMETOOLONG);
    else
        writeHeldFile(m_handle.get(), bytes, &reason);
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
    m_making = folder + '/' + name;
}

void ExportNote::made(const FileIdentity &number)
{
    add({kMade, QByteArray::number(number.device), QByteArray::number(number.inode)});
    // Its number alone may name another file once this one is gone: its
    // birth time tells them apart, where the file system keeps one.
    if (m_making.isEmpty())
        return;
    const std::optional<FileIdentity> identity = identityAt(AT_FDCWD, m_making);
    if (identity && identity->device == number.device && identity->inode == number.inode && identity->bornNs != 0)
        add({kBorn, QByteArray::number(identity->bornNs)});
}

void ExportNote::aboutToWriteInPlace(const QByteArray &folder, const QByteArray &name, const FileIdentity &number)
{
    add({kInPlace, folder, name, QByteArray::number(number.device), QByteArray::number(number.inode)});
}

void ExportNote::remove()
{
    // Still locked while its name goes: no start takes it up meanwhile. Not
    // through the writer's gate: a note is the program's own record of an
    // export, which holds no line of the user's.
    removeNameSynced(m_folder.get(), m_name);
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
        return fail(QStringLiteral("%1: %2").arg(shownPath(named), qt_error_string(ENAMETOOLONG)));
    QString why;
    FileHandle folder = exportsFolder(true, &why);
    if (!folder.isOpen())
        return fail(why);
    const QString notes = shownPath(stateFolder() + QString::fromLatin1(kExportsFolder));
    // Whole, on the disk and locked before it has its name.
    const auto fill = [&note](int handle) {
        QString unwritten;
        return tryLockExclusive(handle) && writeHeldFile(handle, note, &unwritten);
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = newNoteName();
        FileHandle handle = makeFileForFolder(folder.get(), name, fill);
        if (!handle.isOpen() && errno == EEXIST)
            continue;
        if (!handle.isOpen())
            break;
        if (!folderSynced(folder.get(), &why)) {
            // The note just made, the program's own, which no export used.
            removeName(folder.get(), name);
            return fail(QStringLiteral("%1: %2").arg(notes, why));
        }
        return std::unique_ptr<ExportNote>(new ExportNote(std::move(folder), name, std::move(handle), note));
    }
    return fail(QStringLiteral("%1: %2").arg(notes, qt_error_string(errno)));
}

namespace {

// Tells a note what its export's write is about to leave.
class NoteWitness : public WriteWitness {
public:
    explicit NoteWitness(ExportNote &note)
        : m_note(note)
    {
    }
    void aboutToMake(const QByteArray &folder, const QByteArray &name) override { m_note.aboutToMake(folder, name); }
    void made(const FileIdentity &file) override { m_note.made(file); }
    void aboutToWriteInPlace(const QByteArray &folder, const QByteArray &name, const FileIdentity &file) override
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
    WriteWay way = WayWithSafetyCopies({NewFileRule::Umask});
    way.anyOldSize = true;
    way.witness = witness ? &*witness : nullptr;
    const bool written = writeFile(path, encodeWindows1252(text), way, error);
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
    const FileHandle folder = exportsFolder(false, &ignored);
    if (!folder.isOpen())
        return unended;
    // The files that running exports write: their other notes wait too.
    QList<QByteArray> running;
    for (const QByteArray &name : namesInFolder(folder.get())) {
        if (unfinishedNote(folder.get(), name)) {
            // Its export never began: a note's working file holds the
            // program's own record, no line of the user's, so it needs no
            // gate; one a writer still holds stays.
            removeWorkingFileUnlessHeld(folder.get(), name);
            continue;
        }
        if (!noteName().match(QString::fromLatin1(name)).hasMatch())
            continue;
        QByteArray bytes;
        FileHandle handle = openedNote(folder.get(), name, &bytes);
        if (!handle.isOpen())
            continue;
        const bool locked = tryLockExclusive(handle.get());
        std::unique_ptr<ExportNote> note(new ExportNote(openFolderToRead(folder.get()), name, std::move(handle), bytes));
        if (!locked) {
            running.append(note->path());
            continue;
        }
        if (!note->path().isEmpty())
            unended.push_back(std::move(note));
    }
    std::erase_if(unended, [&running](const std::unique_ptr<ExportNote> &note) {
        return running.contains(note->path());
    });
    return unended;
}

namespace {

// The folder a note names, walked to again and held, as long as the walk
// follows no link on the way (the folder was noted as followed, so a link
// there now was put there since).
std::shared_ptr<const CopyPlace> notedFolder(const QByteArray &path, NotedFolder *found)
{
    std::shared_ptr<const CopyPlace> place = OpenedCopyPlace(path);
    if (place && place->followed == path) {
        *found = NotedFolder::Reached;
        return place;
    }
    *found = !place && !infoOfPath(path, Links::Followed) && (errno == ENOENT || errno == ENOTDIR)
        ? NotedFolder::Missing
        : NotedFolder::Other;
    return {};
}

} // namespace

NotedFolder RemoveUnfinishedExport(const ExportNote &note, QStringList *unsure)
{
    NotedFolder result = NotedFolder::Reached;
    for (const ExportNote::NewFile &made : note.newFiles()) {
        NotedFolder found = NotedFolder::Reached;
        const std::shared_ptr<const CopyPlace> place = notedFolder(made.folder, &found);
        if (!place) {
            if (found == NotedFolder::Missing)
                result = found;
            continue;
        }
        if (made.name.contains('/'))
            continue;
        const std::optional<FileLook> look = lookAt(place->handle.get(), made.name);
        if (!look)
            continue;
        const bool sameNumber = made.identity && look->number.device == made.identity->first &&
            look->number.inode == made.identity->second;
        if (!look->ownWithOneName || (made.identity ? !sameNumber : look->size != 0))
            continue;
        // The same number may have been handed to a file made since: only
        // the same birth tells that it is the file the export made. Where
        // that cannot be told, the file stays, named to the user.
        const std::optional<FileIdentity> now = identityAt(place->handle.get(), made.name);
        if (made.identity && (!made.born || !now || now->bornNs == 0)) {
            if (unsure)
                *unsure << place->path + QLatin1Char('/') + QFile::decodeName(made.name);
            continue;
        }
        if (made.identity && !sameFileForSure({made.identity->first, made.identity->second, *made.born}, *now))
            continue;
        // Not through the writer's gate, which weighs a file against a list
        // beside it: the export's new file, known for sure by its number
        // and birth, holds only what the program wrote from a page's list,
        // which still holds it; it never held a line of the user's alone.
        // One its writer still holds stays.
        QString unsynced;
        if (removeWorkingFileUnlessHeld(place->handle.get(), made.name))
            heldFolderSynced(place->handle.get(), &unsynced);
    }
    return result;
}

std::shared_ptr<const CopyPlace> InPlaceExportFolder(const ExportNote &note, NotedFolder *folder)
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
    std::shared_ptr<const CopyPlace> place;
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
    const std::optional<WalkedPath> walked = walkPathFrom(place->handle.get(), place->followed, name, &reason);
    std::optional<FileIdentity> now;
    bool same = walked && (!walked->exists || (now = identityAt(walked->folder.get(), walked->name)));
    if (same && walked->exists && note.inPlace()) {
        same = now->device == note.inPlace()->identity.first && now->inode == note.inPlace()->identity.second;
    } else if (same && note.earlierForm()) {
        // Nothing tells what the file was: its name must be no link.
        same = !isLinkAt(place->handle.get(), name);
    }
    if (!same) {
        *folder = NotedFolder::Other;
        return {};
    }
    return place;
}

} // namespace hoardlin
