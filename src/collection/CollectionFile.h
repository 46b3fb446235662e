#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace hoardlin {

// The largest file the program reads whole: far above any list (at most
// 32,767 entries, about 3 MB). A file above it is never read, nor written
// over: every read and write of it fails with a message that gives its size.
inline constexpr qint64 kLargestFileRead = 16 * 1024 * 1024;

// What a file held when the program last read or wrote it, and where and
// when it stood then: enough to tell whether someone else (another program,
// a sync tool, a hand edit) has written it since.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    std::array<quint64, 2> digest{}; // of the bytes, the same in every run
    // The file's identity and times as they were with those bytes (an
    // unknown identity is all zero).
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 statusChangedNs = 0;
    // Whether the times were old enough, when seen, that any later write
    // must change them; until then only the bytes tell.
    bool settled = false;

    // The same bytes in the same file at the same times.
    friend bool operator==(const FileStamp &a, const FileStamp &b)
    {
        return a.exists == b.exists && a.size == b.size && a.digest == b.digest && a.device == b.device &&
            a.inode == b.inode && a.modifiedNs == b.modifiedNs && a.statusChangedNs == b.statusChangedNs;
    }
};

// Whether another writer has put lines into the file since the stamp was
// taken: it holds other bytes, was made since, or can no longer be read. A
// file that is gone, or that is no regular file any more, holds no one's
// lines and does not count. A file whose identity, size and times are as
// stamped is taken as unchanged without being read; where they differ the
// bytes decide, so touching a file, or changing it and changing it back,
// is no change (and the stamp takes the file's new times).
bool ChangedSince(const QString &path, FileStamp &stamp);

// Splits collection text into entries: a line ends at CR LF or at a lone CR;
// a lone LF stays inside its line; text after the last line end is a last
// entry; a line end at the very end adds no entry; an empty line is an empty
// entry; empty text gives no entry.
QStringList SplitCollectionLines(const QString &text);

// Whether anything stands under the path: a file, a folder, or a link, even
// one to nothing. A list that is not there is an empty collection; a list
// that is a link to nothing (kept on a drive not mounted now, say) cannot be
// reached, and reading it says why.
bool SomethingStandsAt(const QString &path);

// Reads a collection file line by line (rules above), decoded from
// Windows-1252. Returns nothing, with a message in *error, when the file cannot
// be read.
// Readable files also give the stamp of what was read in *stamp.
std::optional<QStringList> ReadCollectionLines(const QString &path, QString *error = nullptr,
                                               FileStamp *stamp = nullptr);

// The whole file as one text, line ends included.
std::optional<QString> ReadCollectionText(const QString &path, QString *error = nullptr, FileStamp *stamp = nullptr);

// Writes every item followed by CR LF, all or nothing: a failed write leaves
// the old file whole and returns false with a message in *error. A missing
// file is made (its folder must exist) as a first start makes it (see
// giveAsTheFolderServes), under its working name, given its owner, group
// and mode before it holds a byte, and renamed to its name only where no
// file has appeared under it since. A file that is there is replaced
// by a new file (named as NewFileName gives it, so that a write cut off
// before the rename leaves a file the next start knows), made for the
// running user alone until it has all the old file has of who may use it
// (owner, group, extended attributes and access list, the file flags a user
// may set, then mode), whole and on the disk before it is renamed into its
// place; the folder is then put on the disk too. The path is walked one
// part at a time (see walkPath: its bytes as given, a link's target as the
// system gives it, ".." as the system goes up), once: the file, and the copy
// of its old bytes, are written in the folders the walk holds, so that
// nothing swapped in on the way since is written. A
// link is followed to the file it names, so that the link stays, except
// where the system's guard of shared folders would not follow it: then
// nothing is written. By the same guard, in a folder where every user may
// put files and they are kept apart (as /tmp), a file that belongs neither
// to the running user nor to the folder's owner is not written. An
// immutable or append-only file is not written, and the message says why.
// A file with several names (hard links), another user's file (unless the
// super-user writes it), one whose owner, group, attributes, flags or mode a
// new file cannot be given, or one its folder does not let be replaced (a
// file mounted on its own, a folder that takes no new file), is written in
// place instead: its old bytes first go to a copy with a name of its own,
// whole and on the disk before the file's first byte changes and removed
// once the new bytes are (see SafetyCopies.h): beside the file where no
// other user may put a file in its folder, or where all who may are users
// who may write the file anyway (then with the file's group and mode), else
// in the state folder (see stateFolder). What is not a regular file (a folder, a pipe, a device) is
// never written over. On success *written gets the stamp of the new
// content, and *error stays empty unless the file holds the new bytes but
// its folder could not be put on the disk: then *error says so (a power cut
// soon may undo the save).
bool WriteCollectionLines(const QString &path, const QStringList &items, QString *error = nullptr,
                          FileStamp *written = nullptr);

// Writes the text exactly as given (Windows-1252, nothing added), with the
// same all-or-nothing replacement (and the same *error on success).
bool WriteCollectionText(const QString &path, const QString &text, QString *error = nullptr,
                         FileStamp *written = nullptr);

// Writes the text as WriteCollectionText does, for a file the user chose
// outside the data folder (a phone's storage, say). A file above
// kLargestFileRead is replaced all the same where a new file can take its
// place; only one that would have to be written in place is refused. A file
// that is new has the mode the umask leaves; made by root in a folder of
// another user, it is that user's, of the folder's group.
bool WriteExportText(const QString &path, const QString &text, QString *error = nullptr);

// Replaces the file at `to` by a byte copy of `from`, all or nothing, as a
// backup: with the owner, group, access list and mode of `from` (see
// copyFiles).
bool CopyFileAtomically(const QString &from, const QString &to, QString *error = nullptr);

// The file's bytes as they are; nothing, with a message in *error, when it
// cannot be read.
std::optional<QByteArray> ReadFileBytes(const QString &path, QString *error = nullptr);

// Replaces the file by exactly these bytes, all or nothing.
bool WriteFileBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// The call that puts a written file's data on the disk (fdatasync), which
// tests replace to make it fail; nullptr restores the real one.
using SyncCall = int (*)(int fd);
void SetSyncCallForTesting(SyncCall call);


// A call made after each step that changes who may open a new file that is
// to take an old file's place (made, owner and group given, attributes
// given, mode given), which tests set to widen the moments between those
// steps; nullptr takes it away.
using StepCall = void (*)();
void SetNewFileStepCallForTesting(StepCall call);

// A call made once a file to be written has been looked at (what it is, its
// owner, its flags, its folder) and before it is opened to be written,
// which tests set to change what stands on the way in between; nullptr
// takes it away.
void SetLookedAtCallForTesting(StepCall call);

} // namespace hoardlin
