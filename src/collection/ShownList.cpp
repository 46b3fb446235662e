#include "collection/ShownList.h"

#include "platform/DataFolder.h"

namespace hoardlin {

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

SaveOutcome SaveOverShown(const QString &path, FileStamp &shown, const std::function<bool()> &askToWriteOver,
                          const std::function<WriteOver(const std::optional<FileStamp> &decidedOn)> &write)
{
    for (;;) {
        std::optional<FileStamp> decidedOn = shown;
        if (ChangedSince(path, shown)) {
            // What the user is asked about: the list as it stands now.
            decidedOn = StampNow(path);
            if (!askToWriteOver())
                return SaveOutcome::Declined;
            // A list that cannot be read now is written over as the user
            // said; the write tells where it cannot be.
            if (decidedOn)
                shown = *decidedOn;
        }
        switch (write(decidedOn)) {
        case WriteOver::Written:
            return SaveOutcome::Written;
        case WriteOver::Failed:
            return SaveOutcome::Failed;
        case WriteOver::ChangedSince:
            break;
        }
    }
}

SaveOutcome AddToShown(const QString &path, const FileStamp &listHeld, FileStamp &viewShown, bool typed,
                       bool typedWhileUnreadable, const std::function<AddOverTypedText(TypedText why)> &ask,
                       const std::function<bool()> &takeOtherWritersLines,
                       const std::function<WriteOver(AddOverTypedText choice,
                                                     const std::optional<FileStamp> &decidedOn)> &write)
{
    for (bool first = true;; first = false) {
        AddOverTypedText choice = AddOverTypedText::DropIt;
        std::optional<FileStamp> decidedOn = listHeld;
        if (typed) {
            const TypedText why = first && typedWhileUnreadable ? TypedText::TypedWhileUnreadable
                : ChangedSince(path, viewShown)                 ? TypedText::NotSavedFileChanged
                                                                : TypedText::NotSaved;
            // What a Yes writes over: the list as it stands when asked, as
            // the view showed it, or as the window holds it (read just now).
            if (why == TypedText::NotSavedFileChanged)
                decidedOn = StampNow(path);
            else if (why == TypedText::NotSaved)
                decidedOn = viewShown;
            choice = ask(why);
            if (choice == AddOverTypedText::Nothing)
                return SaveOutcome::Declined;
        }
        if (choice != AddOverTypedText::SaveWithIt) {
            if (!takeOtherWritersLines())
                return SaveOutcome::Failed;
            decidedOn = listHeld;
        }
        switch (write(choice, decidedOn)) {
        case WriteOver::Written:
            return SaveOutcome::Written;
        case WriteOver::Failed:
            return SaveOutcome::Failed;
        case WriteOver::ChangedSince:
            break;
        }
    }
}

ShownList::ShownList(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QString ShownList::path() const
{
    return dataFilePath(m_fileName);
}

std::optional<FileStamp> ShownList::typedAgainst() const
{
    return m_inStep ? std::optional<FileStamp>(m_shown) : std::nullopt;
}

void ShownList::showsKeptText(const std::optional<FileStamp> &typedAgainst)
{
    if (m_inStep)
        m_shown = typedAgainst ? *typedAgainst : unknownListStamp();
}

ListRead ShownList::readToShow(QString *text, QString *error, bool missingIsUnreadable)
{
    const QString file = path();
    text->clear();
    if (!missingIsUnreadable && !SomethingStandsAt(file)) {
        m_shown = {};
        return ListRead::Missing;
    }
    FileStamp stamp;
    std::optional<QString> read = ReadCollectionText(file, error, &stamp);
    if (!read)
        return ListRead::Unreadable;
    *text = std::move(*read);
    m_shown = stamp;
    return ListRead::Read;
}

void ShownList::holdShownText(const QString &text)
{
    m_list.clear();
    m_list.insertAll(SplitCollectionLines(text));
    m_held = m_shown;
    m_inStep = true;
}

ListRead ShownList::readList(QString *error, QStringList *lines)
{
    m_list.clear();
    m_inStep = true;
    m_held = {};
    const QString file = path();
    // A missing file is an empty collection; the first add writes it.
    if (!SomethingStandsAt(file))
        return ListRead::Missing;
    if (auto read = ReadCollectionLines(file, error, &m_held)) {
        m_list.insertAll(*read);
        if (lines)
            *lines = std::move(*read);
        return ListRead::Read;
    }
    m_inStep = false;
    return ListRead::Unreadable;
}

bool ShownList::holdAsItStands(QString *error, bool *reread)
{
    const QString file = path();
    if (reread)
        *reread = false;
    if (m_inStep && !ChangedSince(file, m_held))
        return true;
    QStringList lines;
    FileStamp stamp;
    if (SomethingStandsAt(file)) {
        std::optional<QStringList> read = ReadCollectionLines(file, error, &stamp);
        if (!read)
            return false;
        lines = std::move(*read);
    }
    m_list.clear();
    m_list.insertAll(lines);
    m_held = stamp;
    m_inStep = true;
    if (reread)
        *reread = true;
    return true;
}

ShownList::Change ShownList::add(const QStringList &entries, bool typed, bool wasInStep,
                                 const std::function<AddOverTypedText(TypedText why)> &ask,
                                 const std::function<QStringList()> &viewLines)
{
    const QString file = path();
    Change change;
    HiddenSortedList updated;
    FileStamp written;
    change.outcome = AddToShown(
        file, m_held, m_shown, typed, !wasInStep && m_held.exists, ask,
        [&] {
            // Another writer's lines are taken first, so that none of them
            // is lost.
            bool reread = false;
            if (!holdAsItStands(&change.error, &reread)) {
                change.unreadable = true;
                return false;
            }
            change.reread = change.reread || reread;
            return true;
        },
        [&](AddOverTypedText choice, const std::optional<FileStamp> &decidedOn) {
            updated = m_list;
            if (choice == AddOverTypedText::SaveWithIt) {
                updated.clear();
                updated.insertAll(viewLines());
            }
            change.places.clear();
            for (const QString &entry : entries)
                change.places.append(updated.insert(entry));
            change.error.clear();
            return makeDataFolder(&change.error)
                ? WriteCollectionLinesOver(file, updated.items(), decidedOn, &change.error, &written)
                : WriteOver::Failed;
        });
    if (change.outcome != SaveOutcome::Written) {
        // A view that never showed the file stays out of step with it until
        // it is shown or written over.
        if (!wasInStep)
            m_inStep = false;
        return change;
    }
    m_list = updated;
    m_held = written;
    m_inStep = true;
    return change;
}

ShownList::Change ShownList::save(const QStringList &lines, const std::function<bool()> &askToWriteOver)
{
    const QString file = path();
    Change change;
    HiddenSortedList updated = m_list;
    updated.clear();
    updated.insertAll(lines);
    FileStamp written;
    change.outcome = SaveOverShown(file, m_shown, askToWriteOver, [&](const std::optional<FileStamp> &decidedOn) {
        change.error.clear();
        return makeDataFolder(&change.error)
            ? WriteCollectionLinesOver(file, updated.items(), decidedOn, &change.error, &written)
            : WriteOver::Failed;
    });
    if (change.outcome != SaveOutcome::Written)
        return change;
    m_list = updated;
    m_held = written;
    m_inStep = true;
    return change;
}

ShownList::Change ShownList::saveText(const QString &text, const std::function<bool()> &askToWriteOver)
{
    const QString file = path();
    Change change;
    FileStamp written;
    change.outcome = SaveOverShown(file, m_shown, askToWriteOver, [&](const std::optional<FileStamp> &decidedOn) {
        change.error.clear();
        return makeDataFolder(&change.error)
            ? WriteCollectionTextOver(file, text, decidedOn, &change.error, &written)
            : WriteOver::Failed;
    });
    if (change.outcome != SaveOutcome::Written)
        return change;
    m_held = written;
    m_shown = written;
    m_inStep = true;
    return change;
}

ShownList::BeforeWrite ShownList::beforeWritingUnheld(const std::function<bool()> &askToWriteOver, QString *error)
{
    if (m_inStep)
        return BeforeWrite::GoOn;
    const QString file = path();
    FileStamp now;
    if (SomethingStandsAt(file)) {
        if (!ReadCollectionText(file, error, &now))
            return BeforeWrite::Unreadable;
        if (!askToWriteOver())
            return BeforeWrite::Declined;
    }
    m_shown = now;
    return BeforeWrite::GoOn;
}

ShownList::Written ShownList::readWritten()
{
    Written shown;
    if (const auto read = ReadCollectionText(path(), &shown.error, &m_shown)) {
        shown.text = *read;
        shown.readBack = true;
    } else {
        // Just written from the list: the list gives the same text.
        for (const QString &item : m_list.items())
            shown.text += item + QLatin1String("\r\n");
        m_shown = m_held;
    }
    shown.sameAsWritten = m_shown.size == m_held.size && m_shown.digest == m_held.digest;
    return shown;
}

} // namespace hoardlin
