#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <QList>
#include <QStringList>

#include "collection/CollectionFile.h"
#include "collection/HiddenSortedList.h"
#include "collection/ListRecord.h"

namespace hoardlin {

// The rule for writing what a view shows over its list (a page's list, its
// notes, the amiibo list): no line that stands in the file is replaced
// unless the user said so, knowing it.

// A list as it stands, to tell the user and to decide on: its text where it
// can be read, what it holds (nothing where it cannot be read), and whether
// nothing stands under its name.
struct ListNow {
    std::optional<QString> text;
    ListSeen seen;
    bool missing = false;
};
ListNow ListAsItStands(const QString &path);

// How a save over a list went.
enum class SaveOutcome {
    Written,  // the list holds what the view shows
    Failed,   // nothing was written; the write says why
    Declined, // the user chose not to write over the list as it is now
};

// Saves what a view shows over its list, which the view showed as `shown`.
// Where another writer has put lines into the list since (see
// ChangedSince), `askToWriteOver` is asked (true: write over it); a Yes is
// for the list as it stood when asked, so `shown` takes that, and the list
// is looked at again right before `write` writes it (given what the
// decision was made on, see WriteCollectionLinesOver): a change made
// meanwhile, while the question stood too, is asked about again. A list
// only touched since takes its new times into `shown`.
SaveOutcome SaveOverShown(const QString &path, FileStamp &shown, const std::function<bool()> &askToWriteOver,
                          const std::function<WriteOver(const std::optional<FileStamp> &decidedOn)> &write);

// Why what is shown holds text that its file does not.
enum class TypedText {
    NotSaved,             // typed since the file was shown or written
    NotSavedFileChanged,  // that, and another program has changed the file since
    TypedWhileUnreadable, // the file could not be read when it was to be shown, and can be now
};

// What the user wants done with text typed and not saved, before an add.
enum class AddOverTypedText {
    SaveWithIt, // write what is shown, the new entry with it
    DropIt,     // add to the file as it is; what is shown goes
    Nothing,    // neither: what is shown stays, nothing is added
};

// Adds to a list that a view shows (as `viewShown`; the list as the window
// holds it as `listHeld`). Where the view holds text that the list does not
// (`typed`; `typedWhileUnreadable`: it was typed while the list could not
// be read), `ask` is asked what to do with it, told why. Unless what is
// shown is saved with the new entry, `takeOtherWritersLines` takes the
// lines another writer put into the list since it was held first (false:
// it could not, and nothing is written). `write` then writes, given the
// choice and the list as the decision was made on it; where the list
// changed since (a question may have stood meanwhile), the decision is
// made again on the list as it is now.
SaveOutcome AddToShown(const QString &path, const FileStamp &listHeld, FileStamp &viewShown, bool typed,
                       bool typedWhileUnreadable, const std::function<AddOverTypedText(TypedText why)> &ask,
                       const std::function<bool()> &takeOtherWritersLines,
                       const std::function<WriteOver(AddOverTypedText choice,
                                                     const std::optional<FileStamp> &decidedOn)> &write);

// Whether a read found the list, found nothing under its name, or could not
// read what stands there.
enum class ListRead { Read, Missing, Unreadable };

// A list as a window shows it (the amiibo list, a page's list, its notes):
// the list's lines as the window holds them, what the file held when they
// were read or last written, what it held when the view last showed it, and
// whether the window holds the list at all (not while the file stood but
// could not be read). It reads and writes the list for the window and
// decides, by what the file holds now, whether a write may go on; the window
// shows what it says.
class ShownList {
public:
    explicit ShownList(QString fileName);

    const QString &fileName() const { return m_fileName; }
    // Where the list is: the file in the data folder.
    QString path() const;

    // The list's lines as the window holds them.
    HiddenSortedList &list() { return m_list; }
    const HiddenSortedList &list() const { return m_list; }

    // Whether the window holds the list as the file held it (or holds an
    // empty one for a file that is not there).
    bool inStep() const { return m_inStep; }
    void setInStep(bool inStep) { m_inStep = inStep; }
    // Whether a file stood under the list's name when the window last read
    // or wrote it.
    bool fileHeld() const { return m_held.exists; }

    // What text typed into the view was typed against: the file as the view
    // showed it; nothing while the window does not hold the list.
    std::optional<FileStamp> typedAgainst() const;
    // Text kept from an earlier run is shown in the view: the view counts as
    // showing the file as it was then (`typedAgainst`; not known: as a file
    // that no file matches), so that a save over a file written since asks.
    void showsKeptText(const std::optional<FileStamp> &typedAgainst);

    // Reads the whole file for the view, which then counts as showing it.
    // A file that is not there gives empty text (Missing) unless
    // `missingIsUnreadable`; one that cannot be read gives Unreadable, with
    // why in *error, and the view counts as showing what it did before.
    ListRead readToShow(QString *text, QString *error = nullptr, bool missingIsUnreadable = false);
    // The view counts as showing no file (until it shows one).
    void forgetShown() { m_shown = {}; }
    // The window holds no list and the view shows no file, until read.
    void forget()
    {
        m_list.clear();
        m_inStep = false;
        m_shown = {};
    }
    // The text just read to show (see readToShow) becomes the list too.
    void holdShownText(const QString &text);
    // Reads the file's lines into the list afresh: an empty list for a file
    // that is not there; none, out of step, for one that cannot be read.
    // The lines as the file holds them, in its order, in *lines.
    ListRead readList(QString *error = nullptr, QStringList *lines = nullptr);
    // Whether the view showed the very file the list was read from.
    bool viewShowsHeldFile() const { return m_shown == m_held; }
    // Where the window does not hold the list, or another writer has changed
    // the file since: reads the list again (*reread tells). False, with why
    // in *error and nothing changed, where it cannot be read.
    bool holdAsItStands(QString *error = nullptr, bool *reread = nullptr);

    // What an add or a save did: the outcome; why it failed (or, once
    // written, a warning that it may not be safe yet from a power cut);
    // whether it failed because the list could not be read again; where
    // each new entry went in the list; whether the list was read again.
    struct Change {
        SaveOutcome outcome = SaveOutcome::Failed;
        QString error;
        bool unreadable = false;
        QList<qsizetype> places;
        bool reread = false;
    };
    // Adds `entries` to the list and writes it (see AddToShown): `typed`,
    // the view holds text that the file does not; `wasInStep`, the window
    // held the list before this add (else the text was typed while it could
    // not be read); `viewLines`, the view's lines, for a save with the new
    // entries. Where nothing is written, a window that did not hold the list
    // before stays out of step with it.
    Change add(const QStringList &entries, bool typed, bool wasInStep,
               const std::function<AddOverTypedText(TypedText why)> &ask,
               const std::function<QStringList()> &viewLines);
    // Writes the view's lines over the list (see SaveOverShown), asking
    // `askToWriteOver` where another writer has changed it since shown.
    Change save(const QStringList &lines, const std::function<bool()> &askToWriteOver);
    // The same for text written exactly as shown (the notes).
    Change saveText(const QString &text, const std::function<bool()> &askToWriteOver);

    // Before a view is written over its file while the window does not hold
    // it (it could not be read when it was to be shown): where the file can
    // be read now, what is shown is not it, and `askToWriteOver` is asked; a
    // Yes is for the file as it is now. Nothing stands there: nothing to ask.
    enum class BeforeWrite { GoOn, Unreadable, Declined };
    BeforeWrite beforeWritingUnheld(const std::function<bool()> &askToWriteOver, QString *error = nullptr);
    // The view counts as showing the file the list was read from.
    void viewShowsHeld() { m_shown = m_held; }

    // What the view shows after a write: the file read back (`sameAsWritten`:
    // it holds what was written, the list line by line); where it cannot be
    // read, the list's lines (why in `error`).
    struct Written {
        QString text;
        bool sameAsWritten = false;
        QString error;
        bool readBack = false;
    };
    Written readWritten();

private:
    QString m_fileName;
    HiddenSortedList m_list;
    bool m_inStep = false;
    FileStamp m_held;
    FileStamp m_shown;
};

} // namespace hoardlin
