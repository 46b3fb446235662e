#pragma once

#include <chrono>

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

#include "collection/CollectionFile.h"
#include "collection/HiddenSortedList.h"
#include "collection/LinesLacking.h"
#include "collection/ListRecord.h"

// A list as a window shows it (the amiibo list, a page's list, a page's
// notes), and the rule for every write that puts other content in place of
// a list: no line that stands in the file is replaced unless the user said
// so, knowing it.
//
// Both windows use a ShownList the same way, in this order:
//
//   load    load() reads the file once. The window shows the text it gives
//           in its view (or, where the file could not be read, keeps what
//           the view shows and tells why), then calls viewShows() with the
//           view's print.
//   type    the user types. typedSince() tells, by the view's print, whether
//           the view holds text its file does not; typedAgainst() what that
//           text was typed against, to keep it with it.
//   add     add() with the new entries and what the view shows now; the
//           window shows what the change gives back (see showChange in
//           pages/CollectionView.h), then calls viewShows().
//   save    save() with what the view shows now; the same afterwards.
//   reload  load() again, as at the load ("show the file as it is now").
//   kept    text kept from an earlier run is shown in the view:
//           showsKeptText() with what it was typed against.
//
// No widget reads or writes the list: the window tells what the user did
// and shows what it is given back.
//
// A ShownList is in one of three states; its fields hold, in each:
//
//   field         not held             held, view shows the file   kept text shown
//                 (before the first    (load, add, save)           (showsKeptText)
//                 load; unreadable)
//   m_inStep      false                true                        true (false: as
//                                                                  not held)
//   m_list        the list as last     the file's lines, as read   as held
//                 read, or empty       or written (while an add
//                                      writes: with its entries)
//   m_held        its stamp, or none   the file as read or         as held
//                                      written
//   m_shown       not used             the file as the view        what the text was
//                                      showed it: m_held, or       typed against
//                                      older where an add took     (unknownListStamp:
//                                      another writer's lines      not known)
//   m_viewIsList  false                the view shows m_list line  false
//                                      by line, each CR LF ended
//   m_shownPrint  the view's print when it was last given text to show (load,
//                 add, save): any other print means typed text
//
// load() leads to "held" (a file that cannot be read: "not held"); add() and
// save() that write lead to "held"; an add or save that does not write
// leaves the state as it was (a save asked about a list the view never
// showed, declined, leaves it "not held", with the list as then read). An
// add or save that does not write, after one of its writes was taken back,
// keeps in a copy the lines that stood in the list meanwhile and that it
// lacks at the end (another program may have dropped them by building on
// that write's version; Change::keptIn), and its words name them: the window
// shows them, even where the user declined.
namespace hoardlin {

// What a view showed at one moment, to tell later whether anything was typed
// since, without keeping a copy of a text that may run to megabytes: its
// length and two hashes of it.
class ShownText {
public:
    // An empty text.
    ShownText() = default;
    // Of a view's text as the view holds it (each line ended by a paragraph
    // separator, a line break within a line held as a line separator).
    static ShownText of(const QString &viewText);
    // Of a view that shows `entries` line by line, each ended (an LF within
    // an entry a line break): the same as of that view's text, without the
    // text made.
    static ShownText ofEntries(const QStringList &entries);
    friend bool operator==(const ShownText &, const ShownText &) = default;

private:
    // Takes the next slice of the text into the print.
    void take(const QChar *slice, qsizetype size);

    qsizetype m_size = 0;
    // Two hashes, each carried on from slice to slice.
    std::array<quint64, 2> m_digest{0x5f3759df, 0x9e3779b9};
};

// A list as it stands, to tell the user and to decide on: its text where it
// can be read, what it holds (nothing where it cannot be read), and whether
// nothing stands under its name.
struct ListNow {
    std::optional<QString> text;
    ListSeen seen;
    bool missing = false;
};
ListNow ListAsItStands(const QString &path);

// How a write over a list went.
enum class SaveOutcome {
    Written,  // the list holds the new content
    Failed,   // nothing was written; the write says why
    Declined, // the user chose not to write over the list as it is now
};

// How one pass of a write over a list was decided.
enum class Decision {
    Declined, // the user chose not to write
    Unasked,  // nothing needed a question
    Answered, // the user said Yes to a question about the list as it stood
};

// The compare-and-ask that every write putting other content in place of a
// list goes through (a view's add or save, kept text saved, a copy put back,
// a backup restored), pass by pass:
//
//   decide  on the list as it stands, asking the user where it must
//           (`again()`: how many times in a row a question was answered and
//           the list changed before the write could go); a Declined
//           decision ends it.
//   write   comparing the list at the instant its new bytes take its name
//           with the list the decision was made on (see WriteWay::decidedOn).
//   next    with the decision and how the write went: the outcome, or
//           nothing where the list had changed and it is decided again.
//
// A list another program changes at every instant a write could take its
// place is not written over without a question, however often it is tried:
// after kUnaskedTries such tries the write fails, and where `gaveUp` is given,
// words that say so are added to it. Where the new bytes stood in the list's
// place and were taken back (WriteOver::TakenBack), the next try waits first:
// kFirstWaitAfterTakenBack, twice that each time after, at most
// kLongestWaitAfterTakenBack (the windows are drawn meanwhile, and take no
// input).
class WriteTries {
public:
    static constexpr int kUnaskedTries = 8;
    static constexpr std::chrono::milliseconds kFirstWaitAfterTakenBack{50};
    static constexpr std::chrono::milliseconds kLongestWaitAfterTakenBack{400};
    // The passes made so far.
    int passes() const { return m_passes; }
    // How many times in a row a question was answered and the list changed
    // before the write could go.
    int again() const { return m_again; }
    // Whether the last pass gave up: kUnaskedTries unasked tries in a row
    // found the list changed.
    bool gaveUp() const { return m_unasked == kUnaskedTries; }
    // How long the tries waited so far, all told.
    std::chrono::milliseconds waited() const { return m_waited; }
    // After a pass whose decision let the write go, with how the write
    // went: the outcome, or nothing where it is decided again.
    std::optional<SaveOutcome> next(Decision decision, WriteOver written, QString *gaveUp = nullptr);

private:
    int m_passes = 0;
    int m_again = 0;
    int m_unasked = 0;
    int m_takenBack = 0; // of the unasked tries in a row
    std::chrono::milliseconds m_wait = kFirstWaitAfterTakenBack;
    std::chrono::milliseconds m_waited{0};
};

// WriteTries for a caller whose decision and write each fit in one call:
// `decide` is given again(), and `write` writes.
SaveOutcome WriteAsDecided(const std::function<Decision(int again)> &decide, const std::function<WriteOver()> &write,
                           QString *gaveUp = nullptr);

// How an add's or a save's writes go, as the window tells it: a list with a
// second name written in place without a lease, where the user agreed; and
// what is called while a write waits for another program.
struct ListWriteHow {
    bool withoutLease = false;
    WaitingCall whileWaiting;
};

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

// Why a save asks before it writes what a view shows over its list.
enum class SaveOver {
    ChangedSinceShown, // another program has changed the list since the view showed it
    ReadableAgain,     // it could not be read when it was to be shown, and can be now
};

// The list as it stands when a question about writing over it is asked;
// how many times in a row the question comes again because the list changed
// while the last one stood (its Yes was for the list as it was then); and
// the lines of the list that a Yes would drop (none where it cannot be read).
struct Asked {
    ListNow list;
    int again = 0;
    LinesLacking lacking;
    // After a write of this save was taken back: the lines another program
    // dropped by building the list as it stands on the new version, which
    // stood in its place for a moment (see TakenBackWrites). Neither that
    // list nor the new version holds them: a Yes drops them, and an answer
    // that writes nothing keeps them in a copy (see Change::keptIn).
    LinesLacking builtOver;
};

// The writes of one add or save whose new lines were taken back: each time,
// the version that took the name back from them, and those lines.
using TakenBackWrites = QList<std::pair<QStringList, QStringList>>;

// Whether a read found the list, found nothing under its name, or could not
// read what stands there.
enum class ListRead { Read, Missing, Unreadable };

class ShownList {
public:
    // A list of lines, sorted and written a line each (a page's list, the
    // amiibo list), or a text written exactly as shown (a page's notes).
    enum class Form { Lines, Text };
    // A file that is not there: an empty list, or one that cannot be shown.
    enum class MissingFile { Empty, Unreadable };

    explicit ShownList(QString fileName, Form form = Form::Lines);

    const QString &fileName() const { return m_fileName; }
    // The list's lines as the window holds them.
    const HiddenSortedList &list() const { return m_list; }
    // Whether the window holds the list as its file held it (or an empty one
    // for a file that is not there): not while the file stood but could not
    // be read, and nothing is written over it until it can be.
    bool inStep() const { return m_inStep; }

    // --- load and reload

    struct Loaded {
        ListRead read = ListRead::Unreadable;
        QString text;  // what the view is to show: the file's whole text
        QString error; // Unreadable: why
    };
    // Reads the file once, for the view and as the list. Where it cannot be
    // read, the view is to keep what it shows (which may be what the user
    // typed), and the window holds no list until it can be read.
    Loaded load(MissingFile missing = MissingFile::Empty);
    // The view shows what it was given to show (by load, add or save), with
    // this print: any other text in it was typed and is not saved.
    void viewShows(const ShownText &print);

    // --- typing

    // Whether the view, which holds text with this print, holds text its file
    // does not: typed since it showed the file or what was written to it, or
    // typed while the file could not be read.
    bool typedSince(const ShownText &print) const { return !(print == m_shownPrint); }
    // What text typed into the view was typed against: the file as the view
    // showed it; nothing while the window does not hold the list.
    std::optional<FileStamp> typedAgainst() const;
    // Text kept from an earlier run is shown in the view: the view counts as
    // showing the file as it was then (`typedAgainst`; not known: as a file
    // that no file matches), so that a save over a file written since asks.
    void showsKeptText(const std::optional<FileStamp> &typedAgainst);

    // --- add and save

    // What the view shows as a write takes it: for a list of lines, its
    // lines as the code page stores them, and whether it shows exactly those
    // lines written one by one; for a text, the text as its file would hold
    // it.
    struct ViewContent {
        QStringList lines;
        bool linesAsWritten = false;
        QString text;
    };
    // What the view shows now: its print, and its content, made only where a
    // write needs it.
    struct ViewNow {
        ShownText print;
        std::function<ViewContent()> content;
    };
    // What an add or a save did, and what the view is to show once written.
    struct Change {
        SaveOutcome outcome = SaveOutcome::Failed;
        // Why it failed; once written, a warning (it may not be safe yet from
        // a power cut).
        QString error;
        // It failed as the list could not be read.
        bool unreadable = false;
        // Once written: the view keeps what it shows (it shows what was
        // written), takes the new entries at their places in the list (it
        // showed the list line by line), or shows the file as written.
        enum class Show { Kept, Entries, File };
        Show show = Show::File;
        QStringList entries;
        QList<qsizetype> places;
        // Where the view takes the new entries: its print once it has them.
        ShownText print;
        QString text;
        // Where the file could not be read back after the write (the text is
        // then made from the list): why.
        QString readBackError;
        // Where it failed as the list has a second name and could not be
        // held for the program alone while written in place: the system's
        // reason (see UnleasedWrite); the caller may ask the user to write
        // it all the same (WriteHow::withoutLease).
        int unleased = 0;
        // The working names of the files its writes kept beside the list, of
        // every try (another program's versions of the moment a try's new
        // lines stood in its place, say): each try's own words name its own.
        QStringList keptBeside;
        // Where the tries ended without writing, and lines that stood in the
        // list while a write of theirs was taken back, which it lacks now,
        // were kept in a copy (see keepWhatStood): its path. The
        // words that name it and them end `error` (a declined change's
        // `error` holds them alone).
        QString keptIn;
    };
    using WriteHow = ListWriteHow;
    using AskToAdd = std::function<AddOverTypedText(TypedText why, const Asked &asked)>;
    using AskToSave = std::function<bool(SaveOver why, const Asked &asked)>;

    // Adds `entries` to the list and writes it. Where the view holds text
    // the list does not, `ask` is asked what to do with it, told why and
    // with the list as it stands; unless what is shown is saved with the new
    // entries, the lines another writer put into the list since it was read
    // are taken first, so that none is lost.
    Change add(const QStringList &entries, const ViewNow &view, const AskToAdd &ask, const WriteHow &how = {});
    // Writes what the view shows over the list. Where another writer has
    // changed the list since the view showed it, or the list could not be
    // read then and can be now, `ask` is asked first (true: write over it).
    Change save(const ViewNow &view, const AskToSave &ask, const WriteHow &how = {});

private:
    QString path() const;
    // Holds what was read as the list, in step.
    void hold(const QString &text, const FileStamp &stamp);
    // Reads the list again where the window does not hold it, or another
    // writer has changed it since, into m_list and m_held (in step or not,
    // as it was); false, with why in *error, where it cannot be read
    // (nothing changes then).
    bool holdAsItStands(QString *error);
    // Asks about the list as it stands, which a Yes replaces with these
    // lines, after the writes of this save that were taken back.
    Asked askedNow(int again, const QStringList &replacement, const TakenBackWrites &takenBack = {}) const;
    // The one write step of an add and a save: the lines (sorted) or the
    // text, written over the list as long as it still is as `decidedOn`.
    // Where the new lines were taken back, *takenBackOver (where given) gets
    // the version that took the name back (see WriteWay::takenBackOver).
    WriteOver write(const HiddenSortedList *lines, const QString *text, const std::optional<FileStamp> &decidedOn,
                    Change &change, FileStamp &written, QByteArray *takenBackOver = nullptr);
    // Once written: what the view is to show.
    void showWritten(Change &change, const FileStamp &written);
    // Where the tries of an add or a save (`what`) ended without writing
    // (given up, failed, declined at a question), after a write of theirs
    // was taken back: the lines of the versions that `stood` under the
    // list's name meanwhile (each that took the name back from a write, and
    // each list such a write was decided on), which the list as it stands
    // lacks (another program may have dropped them by building its version
    // on one of the write's, see TakenBackWrites), go into a copy the next
    // start offers (the list as it stands, with them), and the change's words
    // name them and the copy.
    void keepWhatStood(const QList<QStringList> &stood, const QString &what, Change &change) const;

    QString m_fileName;
    Form m_form;
    // How the add or the save under way writes (see WriteHow).
    const WriteHow *m_how = nullptr;
    HiddenSortedList m_list;
    bool m_inStep = false;
    // What the file held when the list was read or last written, and when
    // the view last showed it.
    FileStamp m_held;
    FileStamp m_shown;
    // The view's print when it last showed its file (or what was written).
    ShownText m_shownPrint;
    // The view shows the list line by line, each line ended by CR LF, as the
    // file holds it: an add then only puts the new lines in.
    bool m_viewIsList = false;
};

} // namespace hoardlin
