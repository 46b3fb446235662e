#include "collection/ShownList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QThread>

#include <algorithm>

#include "collection/SafetyCopies.h"
#include "platform/Codec.h"
#include "platform/DataFolder.h"

namespace hoardlin {
namespace {

// Whether a file's text ends with a line end (or is empty): shown in a view,
// its lines then stand as a list's lines written one by one.
bool endsWithLineEnd(const QString &text)
{
    return text.isEmpty() || text.endsWith(u'\r') || text.endsWith(QLatin1String("\r\n"));
}

// Holds how an add or a save writes while it runs.
class WritingAs {
public:
    WritingAs(const ShownList::WriteHow *&held, const ShownList::WriteHow &how)
        : m_held(held)
    {
        m_held = &how;
    }
    ~WritingAs() { m_held = nullptr; }
    WritingAs(const WritingAs &) = delete;
    WritingAs &operator=(const WritingAs &) = delete;

private:
    const ShownList::WriteHow *&m_held;
};

// Waits, drawing what the windows were to draw meanwhile, and taking no
// input, nor any other event, so that nothing else runs in the middle of a
// write.
void waitDrawingOnly(std::chrono::milliseconds wait)
{
    const QDeadlineTimer until(wait);
    while (!until.hasExpired()) {
        if (QCoreApplication::instance())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QThread::msleep(ulong(std::clamp<qint64>(until.remainingTime(), 0, 15)));
    }
}

// The lines another program may have dropped by building its next version
// (`next`) on the new lines that stood in the list's place for a moment
// (`withdrawn`): those of the version that took the name back from them
// (`swappedBack`) that both lack, each as often as both lack it.
QStringList linesBuiltOver(const QStringList &swappedBack, const QStringList &withdrawn, const QStringList &next)
{
    QHash<QString, qsizetype> held;
    for (const QString &line : swappedBack)
        ++held[line];
    QHash<QString, qsizetype> kept;
    for (const QStringList *list : {&withdrawn, &next}) {
        QHash<QString, qsizetype> counts;
        for (const QString &line : *list) {
            if (held.contains(line))
                ++counts[line];
        }
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            kept[it.key()] = std::max(kept.value(it.key()), it.value());
    }
    QStringList dropped;
    for (const QString &line : swappedBack) {
        if (kept.value(line) > 0)
            --kept[line];
        else
            dropped.append(line);
    }
    return dropped;
}

// The same after each of the writes taken back, in turn: a line dropped
// after one of them counts as held by `next` for the later ones.
QStringList linesBuiltOver(const TakenBackWrites &takenBack, const QStringList &next)
{
    QStringList held = next;
    QStringList dropped;
    for (const auto &[swappedBack, withdrawn] : takenBack) {
        const QStringList more = linesBuiltOver(swappedBack, withdrawn, held);
        held += more;
        dropped += more;
    }
    return dropped;
}

// How often each of `entries` (by place) stands in `lines`: one pass, each
// line compared with the few entries (most differ in length at once).
QList<qsizetype> countsOf(const QStringList &entries, const QStringList &lines)
{
    QList<qsizetype> counts(entries.size(), 0);
    for (const QString &line : lines) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (line == entries.at(i))
                ++counts[i];
        }
    }
    return counts;
}

// Whether `lines` hold each of `entries` as often as they did (`before`,
// see countsOf) and as often again as `entries` do.
bool writtenInSince(const QStringList &entries, const QList<qsizetype> &before, const QStringList &lines)
{
    const QList<qsizetype> now = countsOf(entries, lines);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (now.at(i) < before.value(i) + entries.count(entries.at(i)))
            return false;
    }
    return true;
}

// A print is taken over the text in slices of this many characters, each
// slice carried on into the hashes of the next: the same slices whether the
// text is there whole or is put together piece by piece.
constexpr qsizetype kPrintSlice = 16 * 1024;

} // namespace

void ShownText::take(const QChar *slice, qsizetype size)
{
    const size_t bytes = size_t(size) * sizeof(QChar);
    m_digest = {quint64(qHashBits(slice, bytes, size_t(m_digest[0]))),
                quint64(qHashBits(slice, bytes, size_t(m_digest[1])))};
    m_size += size;
}

ShownText ShownText::of(const QString &viewText)
{
    ShownText shown;
    for (qsizetype at = 0; at < viewText.size(); at += kPrintSlice)
        shown.take(viewText.constData() + at, std::min(kPrintSlice, viewText.size() - at));
    return shown;
}

ShownText ShownText::ofEntries(const QStringList &entries)
{
    // The text is put together a slice at a time, in the same small room
    // each time: a long list's text is never made whole.
    std::array<QChar, kPrintSlice> room;
    qsizetype held = 0;
    ShownText shown;
    const auto pass = [&] {
        QChar *const begin = room.data();
        if (QStringView(begin, held).contains(u'\n'))
            std::replace(begin, begin + held, QChar(u'\n'), QChar(QChar::LineSeparator));
        shown.take(begin, held);
        held = 0;
    };
    for (const QString &entry : entries) {
        const QChar *from = entry.constData();
        qsizetype left = entry.size();
        while (held + left >= kPrintSlice) {
            const qsizetype taken = kPrintSlice - held;
            std::copy_n(from, taken, room.data() + held);
            held = kPrintSlice;
            from += taken;
            left -= taken;
            pass();
        }
        std::copy_n(from, left, room.data() + held);
        held += left;
        room[size_t(held++)] = QChar::ParagraphSeparator;
    }
    if (held > 0)
        pass();
    return shown;
}

ListNow ListAsItStands(const QString &path)
{
    ListNow now;
    if (!SomethingStandsAt(path)) {
        now.missing = true;
        now.seen = FileStamp();
        return now;
    }
    FileStamp stamp;
    now.text = ReadCollectionText(path, nullptr, &stamp);
    if (now.text)
        now.seen = stamp;
    return now;
}

std::optional<SaveOutcome> WriteTries::next(Decision decision, WriteOver written, QString *gaveUp)
{
    ++m_passes;
    switch (written) {
    case WriteOver::Written:
        return SaveOutcome::Written;
    case WriteOver::Failed:
        return SaveOutcome::Failed;
    case WriteOver::ChangedSince:
    case WriteOver::TakenBack:
        break;
    }
    m_unasked = decision == Decision::Unasked ? m_unasked + 1 : 0;
    m_takenBack = decision == Decision::Unasked ? m_takenBack + (written == WriteOver::TakenBack ? 1 : 0) : 0;
    if (m_unasked == kUnaskedTries) {
        if (gaveUp) {
            *gaveUp += QStringLiteral("\n\nIt was tried %1 times, and each time another program had changed it "
                                      "first.")
                           .arg(kUnaskedTries);
            // (The last try's own words say so of it.)
            if (m_takenBack > 0 && written != WriteOver::TakenBack)
                *gaveUp += QStringLiteral(" In %1 of those tries the new version stood in its place for a "
                                          "moment, so that program may have seen it, before it was taken back.")
                               .arg(m_takenBack);
        }
        return SaveOutcome::Failed;
    }
    // Where the new bytes stood in the list's place and were taken back, the
    // next try waits, longer each time, so that a program that rewrites the
    // list all the time is not raced (and shown a list that it may keep)
    // again at once.
    if (written == WriteOver::TakenBack) {
        waitDrawingOnly(m_wait);
        m_waited += m_wait;
        m_wait = std::min(m_wait * 2, kLongestWaitAfterTakenBack);
    }
    m_again = decision == Decision::Answered ? m_again + 1 : 0;
    return std::nullopt;
}

SaveOutcome WriteAsDecided(const std::function<Decision(int again)> &decide, const std::function<WriteOver()> &write,
                           QString *gaveUp)
{
    WriteTries tries;
    for (;;) {
        const Decision decision = decide(tries.again());
        if (decision == Decision::Declined)
            return SaveOutcome::Declined;
        if (const std::optional<SaveOutcome> outcome = tries.next(decision, write(), gaveUp))
            return *outcome;
    }
}

ShownList::ShownList(QString fileName, Form form)
    : m_fileName(std::move(fileName))
    , m_form(form)
{
}

QString ShownList::path() const
{
    return dataFilePath(m_fileName);
}

ShownList::Loaded ShownList::load(MissingFile missing)
{
    Loaded loaded;
    const QString file = path();
    m_shown = {};
    m_viewIsList = false;
    // A missing file is an empty collection; the first add writes it.
    if (missing == MissingFile::Empty && !SomethingStandsAt(file)) {
        hold(QString(), FileStamp());
        loaded.read = ListRead::Missing;
        return loaded;
    }
    FileStamp stamp;
    std::optional<QString> text = ReadCollectionText(file, &loaded.error, &stamp);
    if (!text) {
        m_list.clear();
        m_held = {};
        m_inStep = false;
        loaded.read = ListRead::Unreadable;
        return loaded;
    }
    hold(*text, stamp);
    loaded.read = ListRead::Read;
    loaded.text = std::move(*text);
    return loaded;
}

void ShownList::hold(const QString &text, const FileStamp &stamp)
{
    m_held = stamp;
    m_shown = stamp;
    m_inStep = true;
    m_list.clear();
    m_viewIsList = false;
    if (m_form == Form::Text)
        return;
    const QStringList lines = SplitCollectionLines(text);
    m_list.insertAll(lines);
    // The view shows the file's text: the list line by line, where the file
    // holds its lines in the list's order, each ended.
    m_viewIsList = endsWithLineEnd(text) && m_list.items() == lines;
}

void ShownList::viewShows(const ShownText &print)
{
    m_shownPrint = print;
}

std::optional<FileStamp> ShownList::typedAgainst() const
{
    return m_inStep ? std::optional<FileStamp>(m_shown) : std::nullopt;
}

void ShownList::showsKeptText(const std::optional<FileStamp> &typedAgainst)
{
    m_viewIsList = false;
    if (m_inStep)
        m_shown = typedAgainst ? *typedAgainst : unknownListStamp();
}

bool ShownList::holdAsItStands(QString *error)
{
    const QString file = path();
    if (m_inStep && !ChangedSinceUpdatingStamp(file, m_held))
        return true;
    QString text;
    FileStamp stamp;
    if (SomethingStandsAt(file)) {
        std::optional<QString> read = ReadCollectionText(file, error, &stamp);
        if (!read)
            return false;
        text = std::move(*read);
    }
    // The view still shows what it showed: not this list. A list the window
    // did not hold stays so until the view shows it or a write puts it there.
    const FileStamp shown = m_shown;
    const bool inStep = m_inStep;
    hold(text, stamp);
    m_shown = shown;
    m_inStep = inStep;
    m_viewIsList = false;
    return true;
}

Asked ShownList::askedNow(int again, const QStringList &replacement, const TakenBackWrites &takenBack) const
{
    Asked asked{ListAsItStands(path()), again, {}, {}};
    if (asked.list.text) {
        const QStringList lines = SplitCollectionLines(*asked.list.text);
        asked.lacking = LinesLackingIn(lines, replacement);
        if (!takenBack.isEmpty())
            asked.builtOver = LinesLackingIn(linesBuiltOver(takenBack, lines), {});
    }
    return asked;
}

WriteOver ShownList::write(const HiddenSortedList *lines, const QString *text,
                           const std::optional<FileStamp> &decidedOn, Change &change, FileStamp &written,
                           QByteArray *takenBackOver)
{
    change.error.clear();
    change.unleased = 0;
    if (!makeDataFolder(&change.error))
        return WriteOver::Failed;
    UnleasedWrite unleased;
    QList<QByteArray> kept;
    InPlaceHow how{&unleased, {}, &kept};
    if (m_how) {
        unleased.agreed = m_how->withoutLease;
        how.whileWaiting = m_how->whileWaiting;
    }
    const WriteOver over = lines
        ? WriteCollectionLinesOver(path(), lines->items(), decidedOn, &change.error, &written, takenBackOver, how)
        : WriteCollectionTextOver(path(), *text, decidedOn, &change.error, &written, takenBackOver, how);
    if (over == WriteOver::Failed)
        change.unleased = unleased.refusal;
    for (const QByteArray &name : std::as_const(kept))
        change.keptBeside.append(QFile::decodeName(name));
    return over;
}

void ShownList::showWritten(Change &change, const FileStamp &written)
{
    m_held = written;
    m_inStep = true;
    if (change.show != Change::Show::File) {
        m_shown = written;
        m_viewIsList = m_form == Form::Lines;
        return;
    }
    FileStamp back;
    if (std::optional<QString> read = ReadCollectionText(path(), &change.readBackError, &back)) {
        change.text = std::move(*read);
        m_shown = back;
    } else {
        // Just written from the list: the list gives the same text.
        change.text.clear();
        for (const QString &item : m_list.items())
            change.text += item + QLatin1String("\r\n");
        m_shown = m_held;
    }
    // The file holds what was written (nobody wrote in between): the list,
    // line by line.
    m_viewIsList = m_shown.size == m_held.size && m_shown.digest == m_held.digest;
}

void ShownList::keepWhatStood(const QList<QStringList> &stood, const QString &what, Change &change) const
{
    // A declined change has no words of its own: what an earlier try said
    // is past.
    if (change.outcome == SaveOutcome::Declined)
        change.error.clear();
    if (stood.isEmpty())
        return;
    // What the list holds now: where it cannot be read, none of them is
    // known to stand in it.
    const ListNow now = ListAsItStands(path());
    const QStringList lines = now.text ? SplitCollectionLines(*now.text) : QStringList();
    const QStringList lacking = LinesLackingInAny(stood, lines);
    if (lacking.isEmpty())
        return;
    // The copy is the list as it stands with them, as a write that put them
    // back would leave it: a Yes to it at the next start puts them back, and
    // so does Keep Both.
    QByteArray bytes;
    if (m_form == Form::Lines) {
        HiddenSortedList both;
        both.insertAll(lines);
        both.insertAll(lacking);
        bytes = encodeWindows1252Lines(both.items());
    } else {
        QString text = now.text.value_or(QString());
        if (!endsWithLineEnd(text))
            text += QLatin1String("\r\n");
        for (const QString &line : lacking)
            text += line + QLatin1String("\r\n");
        bytes = encodeWindows1252(text);
    }
    QString unkept;
    const std::optional<QString> copy = KeepVersionAsCopy(path(), bytes, &unkept);
    change.keptIn = copy.value_or(QString());
    const QString words = LinesKeptAsideText(m_fileName, LinesLackingIn(lacking, {}), what, copy, unkept);
    if (change.error.isEmpty())
        change.error = words;
    else
        change.error += QStringLiteral("\n\n") + words;
}

ShownList::Change ShownList::add(const QStringList &entries, const ViewNow &view, const AskToAdd &ask,
                                 const WriteHow &how)
{
    const WritingAs writingAs(m_how, how);
    Change change;
    const bool typed = typedSince(view.print);
    const bool wasInStep = m_inStep;
    // A list the window does not hold is read first: an add never writes a
    // list from lines that are not the file's.
    if (!wasInStep && !holdAsItStands(&change.error)) {
        change.unreadable = true;
        return change;
    }
    const bool typedWhileUnreadable = !wasInStep && m_held.exists;
    // What the view shows, where the user chose to save it with the new
    // entries.
    HiddenSortedList shownWithThem;
    bool savedWithShown = false;
    FileStamp written;
    // Where a try's lines were taken back, another program may have read
    // them in that moment and built its next version on them: the next try
    // puts back the lines it dropped so (see linesBuiltOver), and does not
    // add again entries it wrote in from them.
    TakenBackWrites takenBack;
    // The lines of each version that stood under the list's name while a
    // write was taken back: the list that write was decided on, and the one
    // that took the name back. Where the tries end without writing, what
    // the list then lacks of them is kept (see keepWhatStood).
    QList<QStringList> stood;
    bool putBack = false;
    // How often the entries stood in the list when the add began, to tell
    // where another program wrote them in since.
    QList<qsizetype> countsBefore;
    // Where another program wrote the entries in (and put back what it
    // dropped): nothing to add, and the words say so.
    const auto notAddedAgain = [&](int tried) {
        change.outcome = SaveOutcome::Written;
        change.error = QStringLiteral("%1 was changed by another program at each of %2 tries, and holds what was to "
                                      "be added now, so it was not added again.")
                           .arg(m_fileName)
                           .arg(tried);
        if (!takenBack.isEmpty())
            change.error += (takenBack.size() >= tried ? QStringLiteral(" Each time")
                                                       : QStringLiteral(" At %1 of those tries").arg(takenBack.size())) +
                QStringLiteral(" the add's new version stood in the list's place for a moment, so that program may "
                               "have taken it from there.");
        change.entries = entries;
        change.show = Change::Show::File;
        showWritten(change, m_held);
    };
    WriteTries tries;
    std::optional<SaveOutcome> outcome;
    while (!outcome) {
        // Decide: only text typed into the view is asked about. A Yes
        // writes over the list as it stood when asked, with what is shown
        // and the new entries.
        AddOverTypedText choice = AddOverTypedText::DropIt;
        std::optional<FileStamp> decidedOn;
        std::optional<QString> askedText;
        if (typed) {
            const TypedText why = tries.passes() == 0 && typedWhileUnreadable ? TypedText::TypedWhileUnreadable
                : ChangedSinceUpdatingStamp(path(), m_shown)                  ? TypedText::NotSavedFileChanged
                                                                              : TypedText::NotSaved;
            const Asked asked = askedNow(tries.again(), view.content().lines + entries);
            choice = ask(why, asked);
            if (choice == AddOverTypedText::Nothing) {
                outcome = SaveOutcome::Declined;
                break;
            }
            decidedOn = asked.list.seen;
            askedText = asked.list.text;
        }
        // The lines to write. Unless what is shown is saved with the new
        // entries, another writer's lines are taken first, so that none of
        // them is lost: the list is read again where the user chose to add
        // to the file as it is now, or the last write found it changed.
        savedWithShown = choice == AddOverTypedText::SaveWithIt;
        if (savedWithShown) {
            shownWithThem = m_list;
            shownWithThem.clear();
            shownWithThem.insertAll(view.content().lines);
        } else {
            if ((typed || tries.passes() > 0) && !holdAsItStands(&change.error)) {
                change.unreadable = true;
                outcome = SaveOutcome::Failed;
                break;
            }
            decidedOn = m_held;
        }
        // Otherwise the new entries go into the list held (rather than into
        // a copy of a list that may be long), and come out of it again
        // unless the write puts them in the file.
        HiddenSortedList &lines = savedWithShown ? shownWithThem : m_list;
        if (tries.passes() == 0)
            countsBefore = countsOf(entries, m_list.items());
        QStringList adding = entries;
        if (!takenBack.isEmpty() && !savedWithShown) {
            const bool writtenIn = writtenInSince(entries, countsBefore, m_list.items());
            if (writtenIn)
                adding.clear();
            const QStringList dropped = linesBuiltOver(takenBack, m_list.items() + adding);
            putBack = putBack || !dropped.isEmpty();
            adding += dropped;
            if (writtenIn && adding.isEmpty()) {
                notAddedAgain(tries.passes());
                keepWhatStood(stood, QStringLiteral("add"), change);
                return change;
            }
        }
        change.places.clear();
        for (const QString &entry : std::as_const(adding))
            change.places.append(lines.insert(entry));
        // Write, where the list still is as decided on.
        QByteArray swappedBack;
        const WriteOver over = write(&lines, nullptr, decidedOn, change, written, &swappedBack);
        if (over == WriteOver::TakenBack)
            takenBack.append({SplitCollectionLines(decodeWindows1252(swappedBack)), lines.items()});
        if (over != WriteOver::Written && !savedWithShown) {
            for (qsizetype i = change.places.size(); i-- > 0;)
                m_list.removeAt(change.places.at(i));
        }
        if (over == WriteOver::TakenBack)
            stood << (!savedWithShown ? m_list.items()
                          : askedText ? SplitCollectionLines(*askedText)
                                      : QStringList())
                  << takenBack.last().first;
        outcome = tries.next(typed ? Decision::Answered : Decision::Unasked, over, &change.error);
    }
    change.outcome = *outcome;
    // Given up: the list is looked at once more, and where another program
    // wrote the entries into it since the add began (taken from a version
    // that stood in its place for a moment), they are not added again, and
    // the words say so.
    // Either way, and wherever the tries end without writing, the lines
    // that stood in the list while a try was taken back, and that it lacks
    // now, are kept and named (see keepWhatStood).
    if (change.outcome == SaveOutcome::Failed && tries.gaveUp() && !savedWithShown) {
        QString unread;
        if (holdAsItStands(&unread) && writtenInSince(entries, countsBefore, m_list.items())) {
            notAddedAgain(tries.passes());
            keepWhatStood(stood, QStringLiteral("add"), change);
            return change;
        }
    }
    if (change.outcome != SaveOutcome::Written) {
        keepWhatStood(stood, QStringLiteral("add"), change);
        // A view that never showed the file stays out of step with it until
        // it is shown or written over.
        if (!wasInStep)
            m_inStep = false;
        return change;
    }
    const bool viewTakesEntries = !typed && m_viewIsList && !putBack;
    if (savedWithShown)
        m_list = std::move(shownWithThem);
    change.entries = entries;
    change.show = viewTakesEntries ? Change::Show::Entries : Change::Show::File;
    showWritten(change, written);
    if (viewTakesEntries)
        change.print = ShownText::ofEntries(m_list.items());
    return change;
}

ShownList::Change ShownList::save(const ViewNow &view, const AskToSave &ask, const WriteHow &how)
{
    const WritingAs writingAs(m_how, how);
    Change change;
    const bool wasInStep = m_inStep;
    // A view that never showed the file: once it can be read, what it shows
    // is written over it only if the user says so. Until then the window
    // does not hold it as the view shows it.
    if (!wasInStep && !holdAsItStands(&change.error)) {
        change.unreadable = true;
        return change;
    }
    bool readableAgain = !wasInStep && m_held.exists;
    // What the view counts as showing, to decide on: the list it showed, or
    // where it never showed one and nothing stands there, that nothing. The
    // state itself changes only once the save writes.
    FileStamp shown = wasInStep ? m_shown : m_held;
    // A view that holds nothing typed since it showed the list line by line
    // holds the list's lines: they are not read out of it again.
    const ViewContent content = m_form == Form::Lines && m_viewIsList && !typedSince(view.print)
        ? ViewContent{m_list.items(), true, {}}
        : view.content();
    HiddenSortedList updated;
    if (m_form == Form::Lines) {
        updated = m_list;
        // Lines that are the list's, in its order, are sorted already.
        if (content.lines != m_list.items()) {
            updated.clear();
            updated.insertAll(content.lines);
        }
    }
    // What a Yes puts in the list's place, as lines.
    const QStringList replacement = m_form == Form::Lines ? content.lines : SplitCollectionLines(content.text);
    // Where a try's new version was taken back, another program may have
    // read it in that moment and built its next version on it: the next
    // question names the lines it dropped so (see linesBuiltOver).
    TakenBackWrites takenBack;
    // As in add(): the versions that stood under the name while a write was
    // taken back (the list as it was decided on, where it is known).
    QList<QStringList> stood;
    FileStamp written;
    WriteTries tries;
    std::optional<SaveOutcome> outcome;
    while (!outcome) {
        // Decide: the view's text goes over the file where it still holds
        // what the view showed. Where another writer has changed it since,
        // or the view never showed it, the user is asked first; a Yes is
        // for the list as it stood when asked. One that cannot be read then
        // is written over as the user said; the write tells where it cannot
        // be.
        std::optional<FileStamp> decidedOn = shown;
        Decision decision = Decision::Unasked;
        std::optional<QString> askedText;
        if (readableAgain || ChangedSinceUpdatingStamp(path(), shown)) {
            const SaveOver why = readableAgain ? SaveOver::ReadableAgain : SaveOver::ChangedSinceShown;
            readableAgain = false;
            const Asked asked = askedNow(tries.again(), replacement, takenBack);
            if (!ask(why, asked)) {
                outcome = SaveOutcome::Declined;
                break;
            }
            decidedOn = asked.list.seen;
            if (decidedOn)
                shown = *decidedOn;
            decision = Decision::Answered;
            askedText = asked.list.text;
        }
        // Write, where the list still is as decided on (the last guard: it
        // may change between the look above and the write).
        QByteArray swappedBack;
        const WriteOver over = m_form == Form::Lines
            ? write(&updated, nullptr, decidedOn, change, written, &swappedBack)
            : write(nullptr, &content.text, decidedOn, change, written, &swappedBack);
        if (over == WriteOver::TakenBack) {
            takenBack.append({SplitCollectionLines(decodeWindows1252(swappedBack)), replacement});
            // Unasked, the list was as the window holds it.
            stood << (decision == Decision::Unasked ? m_list.items()
                          : askedText             ? SplitCollectionLines(*askedText)
                                                  : QStringList())
                  << takenBack.last().first;
        }
        outcome = tries.next(decision, over, &change.error);
    }
    change.outcome = *outcome;
    if (change.outcome != SaveOutcome::Written) {
        keepWhatStood(stood, QStringLiteral("save"), change);
        return change;
    }
    if (m_form == Form::Lines) {
        m_list = std::move(updated);
        // The view showed the lines in order, as the file now holds them.
        change.show = content.linesAsWritten && m_list.items() == content.lines ? Change::Show::Kept
                                                                              : Change::Show::File;
    } else {
        change.show = Change::Show::Kept;
    }
    showWritten(change, written);
    return change;
}

} // namespace hoardlin
