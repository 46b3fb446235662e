#pragma once

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>

#include "collection/CollectionFile.h"
#include "collection/LinesLacking.h"

namespace hoardlin {

// Text typed into a view (a list's view, a notes box, the amiibo list) and
// not saved yet, kept so that a crash, a kill or a power cut does not take
// it: in "typed/" under the state folder (see stateFolder), the user's alone
// (0700), one file for each view and run of the program, the user's alone
// too (0600), holding the view's text in UTF-8 (characters the code page
// cannot hold included). A file is named by the tag of the data folder its
// view belongs to, the view's file and six letters or digits
// ("<tag>-NES.txt-Ab12Cd"), so that text typed against one collection is
// never offered to another. Each keep writes the whole text as the writer
// writes a new file then renames it (see disk/Writer.h), never in place: what
// stands under a kept name was finished.
//
// With the text goes what the view's file held when the view last showed it
// (its size and digest, that there was no file, or that it could not be
// read), so that a start can tell whether the file may hold lines the text
// has not. Such a file begins with a byte that UTF-8 never holds (0xFF), a
// line naming it and a line with what the file held (see ListRecord.h), then
// the text. A file of text alone, as earlier versions keep it, is read as
// text whose file is not known.

// Keeps the text typed into the view whose file is `view` ("NES.txt",
// "NESstuff.txt", "Amiibo.txt") under *name, a name of the data folder's
// made and given back where *name is empty; `shown` is what the view's file
// held when the view last showed it (its existence, size and digest count),
// nothing where that is not known (it could not be read). False, with why in *reason, where it
// cannot be kept.
bool KeepTypedText(const QString &view, const QString &text, const std::optional<FileStamp> &shown, QString *name,
                   QString *reason);

// Removes a kept text; true also where it was gone.
bool DropKeptText(const QString &name);

struct KeptText {
    QString name;   // in the folder
    QString view;   // the view's file
    QString path;   // to tell the user
    QString text;
    QDateTime kept; // when it was last written
    // What the view's file held when the text was typed into it: its
    // existence, size and digest (nothing else of the stamp is known);
    // nothing where that is not known.
    std::optional<FileStamp> shown;
};

// Whether a file that holds `now` (nothing where it cannot be read) may hold
// lines that it did not hold when the text was kept: its content differs,
// or either is not known (see listChangedSince).
bool WrittenSinceKept(const KeptText &kept, const std::optional<FileStamp> &now);

// The texts kept for the data folder, the latest first. What a write left
// unfinished goes on the way through the writer's gate, where every line of
// it stands in the text it was to replace; else it is kept under a kept
// text's name of its view and offered with the rest. Read as every file of the user's is:
// only an ordinary file of the user's own, with one name, that no one else
// may write, looked at before it is opened, opened without following a
// link or waiting on a pipe, no larger than kLargestFileRead, and as the
// program writes it; anything else under a kept name is left alone (not
// removed, and not read where it is not such a file), and its path goes to
// *unoffered, so that the user can be told it is there.
QList<KeptText> FindKeptTexts(QStringList *unoffered = nullptr);

// The texts kept of one view as a start offers them back, in one question.
struct KeptOffer {
    // Those left to ask about, the latest first.
    QList<KeptText> texts;
    // What a Yes shows in the view: the latest text, and after its last line
    // the entries that earlier ones hold and neither it nor the file does
    // (an entry an earlier text holds more often than both, as often as that
    // text holds it), from the latest of the earlier texts to the earliest,
    // each in its own order.
    QString shown;
    qsizetype added = 0; // entries put after its last line
    // Where the file can be read (or is not there): the entries of `shown`
    // that the file lacks, which a Yes brings back, and those of the file
    // that `shown` lacks, which a save of it would drop. Each as the code
    // page stores it.
    LinesLacking brought;
    LinesLacking dropped;
};

// What a start offers back of the texts kept of one view (`kept`, the latest
// first), against its file's text as it stands (`file`: empty where nothing
// stands there, nothing where it cannot be read). A text that holds no entry
// the file lacks, as the code page stores it, goes from the disk on the way
// without a question; where the file cannot be read, every text stays.
// Nothing where no text is left.
std::optional<KeptOffer> OfferKeptTextsDroppingThoseInFile(const QList<KeptText> &kept,
                                                            const std::optional<QString> &file);

// Yes to an offer of several texts: the latest holds what the Yes shows,
// under its own name, and then the earlier ones go. False, with why in
// *reason, where that could not be kept; the earlier texts then stay.
bool TakeKeptOffer(const KeptOffer &offer, QString *reason);

} // namespace hoardlin
