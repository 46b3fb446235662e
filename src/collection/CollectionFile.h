#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace hoardlin {

// What a file held when the program last read or wrote it: enough to tell
// whether someone else (another program, a sync tool, a hand edit) has
// written it since.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QByteArray digest;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of a file that holds exactly these bytes.
FileStamp StampOf(const QByteArray &bytes);

// Whether another writer has put lines into the file since the stamp was
// taken: it holds other bytes, was made since, or can no longer be read. A
// file that is gone, or that is no regular file any more, holds no one's
// lines and does not count.
bool ChangedSince(const QString &path, const FileStamp &stamp);

// Splits collection text into entries: a line ends at CR LF or at a lone CR;
// a lone LF stays inside its line; text after the last line end is a last
// entry; a line end at the very end adds no entry; an empty line is an empty
// entry; empty text gives no entry.
QStringList SplitCollectionLines(const QString &text);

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
// file is created (its folder must exist). A file that is there keeps its
// owner (where the super-user writes it), group and mode, and every name it
// has: a file with hard links is written in place, its old bytes kept in a
// copy beside it until the new ones are on the disk. What is not a regular
// file (a folder, a pipe, a device) is never replaced. On success *written
// gets the stamp of the new content.
bool WriteCollectionLines(const QString &path, const QStringList &items, QString *error = nullptr,
                          FileStamp *written = nullptr);

// Writes the text exactly as given (Windows-1252, nothing added), with the
// same all-or-nothing replacement.
bool WriteCollectionText(const QString &path, const QString &text, QString *error = nullptr,
                         FileStamp *written = nullptr);

// Writes the text as WriteCollectionText does, for a file the user chose
// outside the data folder. Where that folder refuses the new file or its
// rename into place (a phone's storage, a file mounted on its own), the file
// itself is written instead, flushed and checked the same way.
bool WriteExportText(const QString &path, const QString &text, QString *error = nullptr);

// Replaces the file at `to` by a byte copy of `from`, all or nothing.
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

} // namespace hoardlin
