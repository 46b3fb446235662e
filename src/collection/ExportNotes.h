#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QString>


#include "collection/SafetyCopies.h"
#include "disk/Handle.h"

namespace hoardlin {

// Notes of the exports under way (Save To Phone / PC), so that the next
// start learns of one that did not end: its new file, or the copy of the old
// file it wrote over in place, stands in a folder the user chose, where no
// scan of the data folder finds it.
//
// A note names the file the export writes, as the system names it (bytes,
// whatever they are), and, as the write goes on (see WriteWitness in disk/Writer.h), exactly
// what a write cut off would leave: each new file it is about to make, by
// its folder as the write's walk followed it and its name there (told only
// a name under which nothing stands), then, once made, that file's device
// and number; or the file it is about to write in place, by the folder its
// name stands in, that name, and the file's device and number. It stands in
// "exports/" of the state folder (see stateFolder), a folder of the user's
// own (0700) inside one of the user's own, and is the user's alone (0600);
// it is written whole and put on the disk before the export's first write,
// each addition is on the disk before what it names is made or written, and
// the note goes once the export ended. While its export runs, the note is
// locked (flock), so that a start of another copy of the program (on another
// data folder: the state folder is the user's, not the data folder's) leaves
// it, and what its export is writing, alone; the system drops the lock when
// the program ends, however it ends. Where no note can be kept (the state
// folder is not the user's own, as for root started on another user's home,
// or it cannot be written), the export goes on without one, and says why.
class ExportNote {
public:
    ~ExportNote();
    ExportNote(const ExportNote &) = delete;
    ExportNote &operator=(const ExportNote &) = delete;

    // The file the export writes, as the system names it.
    const QByteArray &path() const { return m_path; }

    // A new file the export made (or was about to): its folder as followed,
    // its name there, and, where the note got so far, what it is.
    struct NewFile {
        QByteArray folder;
        QByteArray name;
        std::optional<std::pair<quint64, quint64>> identity; // device, number
        std::optional<qint64> born;                          // birth time, where known
    };
    // The file written in place: the folder its name stands in, as
    // followed, that name, and what the file is.
    struct InPlace {
        QByteArray folder;
        QByteArray name;
        std::pair<quint64, quint64> identity;
    };
    const QList<NewFile> &newFiles() const { return m_newFiles; }
    const std::optional<InPlace> &inPlace() const { return m_inPlace; }
    // A note of an earlier version, which names the export's file alone.
    bool earlierForm() const { return m_earlierForm; }

    // Why what the export was about to do could not all be noted; empty
    // where it was.
    const QString &unnoted() const { return m_unnoted; }

    // The export ended, or what it left was seen to: the note goes.
    void remove();

    // What the export's write is about to leave (see WriteWitness), noted
    // before it stands; where it cannot be, unnoted() says why.
    void aboutToMake(const QByteArray &folder, const QByteArray &name);
    void made(const FileIdentity &file);
    void aboutToWriteInPlace(const QByteArray &folder, const QByteArray &name, const FileIdentity &file);

private:
    friend std::unique_ptr<ExportNote> NoteExport(const QString &path, QString *reason);
    friend std::vector<std::unique_ptr<ExportNote>> UnendedExports();
    ExportNote(FileHandle folder, QByteArray name, FileHandle handle, QByteArray bytes);
    // Adds a record to the note, on the disk before this returns.
    void add(const QList<QByteArray> &record);
    void read();

    FileHandle m_folder; // exports/, held open
    QByteArray m_name;   // the note's name in it
    FileHandle m_handle; // the note, locked
    QByteArray m_bytes; // what it holds
    QByteArray m_path;
    QList<NewFile> m_newFiles;
    std::optional<InPlace> m_inPlace;
    bool m_earlierForm = false;
    QString m_unnoted;
    // The new file the export is making now, by its path as followed.
    QByteArray m_making;
};

// Notes an export to `path` (as QFile::encodeName gives it) that is about to
// begin: the note is on the disk, and locked, when this returns; it stays
// locked until the object goes. Nothing, with why in *reason, where no note
// could be kept.
std::unique_ptr<ExportNote> NoteExport(const QString &path, QString *reason = nullptr);

// Writes an export as WriteExportText does, noted while it runs. The note
// goes once the export ended; a write that failed leaves its note, so that
// the next start looks at what it left (most often nothing: a failed write
// cleans up after itself). Where the export could not be noted, or not all
// of it, *unnoted says why.
bool WriteNotedExport(const QString &path, const QString &text, QString *error = nullptr,
                      QString *unnoted = nullptr);

// For a start that holds the data folder's guard: the notes of the exports
// that did not end, each now held (locked) by the caller until it goes. Read
// as everything the start reads back: only an ordinary file of the user's,
// with one name, in a folder of the user's own that no one else may write
// in, looked at before it is opened, through a handle that follows no link
// and waits on no pipe, no larger than a note may be, and one that holds a
// note as the program writes it. A note that a running export holds is left
// alone, and so is every other note of the file that export writes. What a
// note cut off while it was being made left (its working file, see
// workingNameOf) goes.
std::vector<std::unique_ptr<ExportNote>> UnendedExports();

// What became of a folder a note names, looked for again.
enum class NotedFolder {
    Reached, // the folder, as it was followed then, with no link on the way
    Missing, // nothing there (a phone not plugged in): a later start looks again
    Other,   // a link on the way, or no folder: not the one the export wrote in
};

// Removes the new files an export that did not end made, as its note names
// them, each only in the folder it was made in (walked to again, by its
// path as followed, and held; never through a link put on the way since),
// and only where it is the very file the export made: an ordinary file of
// the user's with one name, with the device, number and birth time noted
// (where the note was cut off before they were, an empty one, as it was
// made). Anything else under such a name stays; where it has the noted
// device and number but its birth cannot tell it apart from a file made
// since under a number freed (the note or the file system keeps no birth
// time), it stays and its path goes to *unsure, to be named to the user.
// Missing where a folder is not there now.
NotedFolder RemoveUnfinishedExport(const ExportNote &note, QStringList *unsure = nullptr);

// The folder of the file the export wrote in place, held, where it is the
// one the export wrote in (as above) and the file its name leads to, as the
// writer follows it, is the one the export wrote, or is not there: so that
// its copies are offered back to that file alone. Nothing otherwise, and
// what became of the folder in *folder (Other also where another file stands
// under the name now).
std::shared_ptr<const CopyPlace> InPlaceExportFolder(const ExportNote &note, NotedFolder *folder);

} // namespace hoardlin
