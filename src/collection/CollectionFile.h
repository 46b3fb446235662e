#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "disk/FileStamp.h"
#include "disk/Writer.h"

namespace hoardlin {

// Whether another writer has put lines into the file since the stamp was
// taken: it holds other bytes, was made since, or can no longer be read. A
// file that is gone, or that is no regular file any more, holds no one's
// lines and does not count. A file whose identity, size and times are as
// stamped is taken as unchanged without being read; where they differ the
// bytes decide, so touching a file, or changing it and changing it back,
// is no change (and the stamp takes the file's new times).
bool ChangedSinceUpdatingStamp(const QString &path, FileStamp &stamp);

// Splits collection text into entries: a line ends at CR LF or at a lone CR;
// a lone LF stays inside its line; text after the last line end is a last
// entry; a line end at the very end adds no entry; an empty line is an empty
// entry; empty text gives no entry.
QStringList SplitCollectionLines(const QString &text);

// Whether every entry of a list's bytes (Windows-1252, split as above)
// stands in another's, counted as LinesLacking.h counts them; bytes with no
// entry stand anywhere. What the writer goes by before anything a write
// leaves beside a list is removed (see removeLeftover).
bool EveryEntryStandsIn(const QByteArray &leftover, const QByteArray &standing);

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

// The amiibo lists other pages read from the data folder, as last saved:
// "Amiibo.txt" whole, the section a printout or an export of some pages
// carries (nothing, with why in *error, where it cannot be read); and
// "Amiibo3ds.txt" in file order, as the handheld window's load reads it
// (nothing where it is not there or cannot be read).
std::optional<QString> ReadAmiiboSection(QString *error);
std::optional<QStringList> ReadAmiibo3dsLines();

// Why a list of `entries` entries in `bytes` bytes is not written: it would
// be larger than the program reads (kMostEntries entries, kLargestFileRead
// bytes), so that it could not be read back; nothing where it fits. A text
// (a page's notes: `entries` below 0) counts by its bytes alone. Every write
// of a list's or a text's whole new content asks this before it writes
// anything (add, save, Keep Both, a restore).
std::optional<QString> PastTheReadBound(qint64 bytes, qsizetype entries);

// Writes every item followed by CR LF, as the writer writes a file (see
// disk/Writer.h: a new file then a rename, else in place after a safety
// copy, see SafetyCopies.h); a file that is new gets its folder's defaults.
// A list past the read bound (see PastTheReadBound) is not written: Failed,
// with why in *error.
// It is written only as long as the list still holds what `decidedOn`
// stamps at the instant the new bytes take its name (see
// WriteWay::decidedOn): where another writer has changed it since, nothing
// is written and ChangedSince returned, so that the caller decides again
// (Failed, with *error, where nothing was written otherwise). Nothing for
// `decidedOn`: the user chose to write over whatever the list holds. Once
// written, the stamp of the new content is in *written, and in *error a
// warning where the folder could not be put on the disk. Every write over a
// list goes through WriteAsDecided (see ShownList.h). Where the new bytes
// were taken back (TakenBack), *takenBackOver (where given) gets the version
// that took the name back from them (see WriteWay::takenBackOver).
//
// A list with a second name that cannot be held for the program alone while
// it is written in place is written only where `how.unleased` says the user
// agreed, and tells why it was not otherwise (see UnleasedWrite); a wait for
// another program to close it calls `how.whileWaiting`; the working name of
// each file the write kept beside the list goes to `how.kept`.
struct InPlaceHow {
    UnleasedWrite *unleased = nullptr;
    WaitingCall whileWaiting;
    QList<QByteArray> *kept = nullptr;
};
WriteOver WriteCollectionLinesOver(const QString &path, const QStringList &items, std::optional<FileStamp> decidedOn,
                                   QString *error = nullptr, FileStamp *written = nullptr,
                                   QByteArray *takenBackOver = nullptr, const InPlaceHow &how = {});
// The same for the text exactly as given (Windows-1252, nothing added).
WriteOver WriteCollectionTextOver(const QString &path, const QString &text, std::optional<FileStamp> decidedOn,
                                  QString *error = nullptr, FileStamp *written = nullptr,
                                  QByteArray *takenBackOver = nullptr, const InPlaceHow &how = {});

// Writes the text exactly as given (Windows-1252, nothing added), as
// WriteCollectionTextOver does over whatever stands there, for a file the
// user chose outside the data folder (a phone's storage, say). A file above
// kLargestFileRead is replaced all the same where a new file can take its
// place; only one that would have to be written in place is refused. A file
// that is new has the mode the umask leaves; made by root in a folder of
// another user, it is that user's, of the folder's group.
bool WriteExportText(const QString &path, const QString &text, QString *error = nullptr);

} // namespace hoardlin
