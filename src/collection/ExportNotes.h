#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "disk/Handle.h"

namespace hoardlin {

// Notes of the exports under way (Save To Phone / PC), so that the next
// start learns of one that did not end: its new file, or the copy of the old
// file it wrote over in place, stands in a folder the user chose, where no
// scan of the data folder finds it.
//
// A note names the file the export writes, as the system names it (bytes,
// whatever they are). It stands in "exports/" of the state folder (see
// stateFolder), a folder of the user's own (0700) inside one of the user's
// own, and is the user's alone (0600); it is written whole and put on the
// disk before the export's first write, and it goes once the export ended.
// While its export runs, the note is locked (flock), so that a start of
// another copy of the program (on another data folder: the state folder is
// the user's, not the data folder's) leaves it, and what its export is
// writing, alone; the system drops the lock when the program ends, however
// it ends. Where the state folder is not the user's own (root started on
// another user's home, say), no note is kept there and the export goes on
// without one.
class ExportNote {
public:
    ~ExportNote();
    ExportNote(const ExportNote &) = delete;
    ExportNote &operator=(const ExportNote &) = delete;

    // The file the export writes, as the system names it.
    const QByteArray &path() const { return m_path; }

    // The export ended, or what it left was seen to: the note goes.
    void remove();

private:
    friend std::unique_ptr<ExportNote> NoteExport(const QString &path);
    friend std::vector<std::unique_ptr<ExportNote>> UnendedExports();
    ExportNote(FileHandle folder, QByteArray name, FileHandle handle, QByteArray path);

    FileHandle m_folder; // exports/, held open
    QByteArray m_name;   // the note's name in it
    FileHandle m_handle; // the note, locked
    QByteArray m_path;
};

// Notes an export to `path` (as QFile::encodeName gives it) that is about to
// begin: the note is on the disk, and locked, when this returns; it stays
// locked until the object goes. Nothing where no note could be kept.
std::unique_ptr<ExportNote> NoteExport(const QString &path);

// Writes an export as WriteExportText does, noted while it runs. The note
// goes once the export ended; a write that failed leaves its note, so that
// the next start looks at what it left (most often nothing: a failed write
// cleans up after itself).
bool WriteNotedExport(const QString &path, const QString &text, QString *error = nullptr);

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

} // namespace hoardlin
