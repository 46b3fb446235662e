#include <QtTest>

#include "BuildsOnTheMoment.h"
#include "FailingSync.h"
#include "TestSupport.h"
#include "collection/BackupStore.h"
#include "collection/InterruptedSaves.h"
#include "collection/SafetyCopies.h"
#include "collection/ShownList.h"
#include "platform/Codec.h"
#include "disk/TestSeams.h"
#include "platform/DataFolder.h"

using namespace hoardlin;
using namespace hoardlin::test;

namespace {

// How many writes came as far as their new bytes taking the list's name.
int g_writesTried = 0;
void countWriteTried()
{
    ++g_writesTried;
}

// Another program that puts a line of its own into NES.txt every time a
// write is about to take its name.
int g_othersLines = 0;
void anotherProgramAddsALine()
{
    QFile file(dataFilePath(QStringLiteral("NES.txt")));
    if (file.open(QIODevice::Append))
        file.write("other " + QByteArray::number(++g_othersLines) + "\r\n");
}

// Another program that puts a line of its own into NES.txt at each try,
// and at the last try an add makes before it gives up, the add's entry
// ("new") too.
int g_triesSeen = 0;
void anotherProgramWritesTheEntryInAtTheLastTry()
{
    anotherProgramAddsALine();
    if (++g_triesSeen == WriteTries::kUnaskedTries) {
        QFile file(dataFilePath(QStringLiteral("NES.txt")));
        if (!file.open(QIODevice::Append) || file.write("new\r\n") != 5)
            qFatal("the other program could not write the entry in");
    }
}

// A list's lines, `count` of them, each of `size` characters, told apart by
// their start.
QStringList linesOf(qsizetype count, qsizetype size, char start = 'g')
{
    QStringList lines;
    for (qsizetype i = 0; i < count; ++i) {
        const QString line = QString::fromLatin1(start + QByteArray::number(i).rightJustified(5, '0'));
        lines << line + QString(size - line.size(), u'x');
    }
    return lines;
}

// The names in a folder, but for . and ..
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A list as a window holds and shows it, driven without a window: what it
// reads, when it sees another writer's change, and that a write never puts
// older lines over newer ones unless the user said so.
class TestShownList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsTheListAsItStands_data();
    void readsTheListAsItStands();
    void seesAnotherWritersChange_data();
    void seesAnotherWritersChange();
    void saveAsksBeforeWritingOverAChangedList_data();
    void saveAsksBeforeWritingOverAChangedList();
    void aChangeWhileTheQuestionStandsIsAskedAbout();
    void addTakesAnotherWritersLinesFirst_data();
    void addTakesAnotherWritersLinesFirst();
    void anAddNotWrittenLeavesAListNeverShownOutOfStep_data();
    void anAddNotWrittenLeavesAListNeverShownOutOfStep();
    void aViewOfAnUnheldListIsWrittenOnlyOnceAsked_data();
    void aViewOfAnUnheldListIsWrittenOnlyOnceAsked();
    void keptTextCountsAsTypedAgainstWhatItKnew_data();
    void keptTextCountsAsTypedAgainstWhatItKnew();
    void triesGiveUpAfterAsManyAsTheirWordsSay();
    void anAddKeepsWhatAnotherProgramBuiltOnTheMoment_data();
    void anAddKeepsWhatAnotherProgramBuiltOnTheMoment();
    void aSaveNamesWhatAnotherProgramBuiltOnTheMomentDropped_data();
    void aSaveNamesWhatAnotherProgramBuiltOnTheMomentDropped();
    void eachEndOfASaveOrAnAddLeavesATrueState_data();
    void eachEndOfASaveOrAnAddLeavesATrueState();
    void anAddThatGivesUpLooksAtTheListOnceMore();
    void linesThatStoodAreKeptWhereTheTriesEnd_data();
    void linesThatStoodAreKeptWhereTheTriesEnd();
    void nothingIsWrittenPastTheReadBound_data();
    void nothingIsWrittenPastTheReadBound();

private:
    QString listPath() const { return m_home->dataFolder() + QStringLiteral("NES.txt"); }
    // Loads the list, as a window does, into a view that shows its text.
    static ShownList::Loaded loadShown(ShownList &shown);
    // What a view shows: untouched since it showed the list, or typed into,
    // with these lines (or this text).
    static ShownList::ViewNow view(bool typed, const QStringList &lines, const QString &text = {});
    std::unique_ptr<TempDataHome> m_home;
};

void TestShownList::init()
{
    m_home = std::make_unique<TempDataHome>();
    QVERIFY(m_home->makeDataFolder());
}

void TestShownList::cleanup()
{
    SetBeforeSwapCallForTesting(nullptr);
    SetAfterSwapCallForTesting(nullptr);
    SetBeforeReplacingCallForTesting(nullptr);
    m_home.reset();
}

ShownList::Loaded TestShownList::loadShown(ShownList &shown)
{
    const ShownList::Loaded loaded = shown.load();
    shown.viewShows(ShownText());
    return loaded;
}

ShownList::ViewNow TestShownList::view(bool typed, const QStringList &lines, const QString &text)
{
    // The view's print stands for what it showed (see loadShown); typing
    // changes it.
    return {typed ? ShownText::of(QStringLiteral("typed")) : ShownText(), [=] {
                ShownList::ViewContent content;
                content.lines = lines;
                content.text = text;
                return content;
            }};
}

void TestShownList::readsTheListAsItStands_data()
{
    QTest::addColumn<QString>("stands"); // under the name: "file", "nothing", "folder"
    QTest::addColumn<int>("read");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<bool>("inStep");

    QTest::newRow("lines, sorted") << "file" << int(ListRead::Read) << QStringList{"A", "b", "c"} << true;
    QTest::newRow("no file is an empty list") << "nothing" << int(ListRead::Missing) << QStringList{} << true;
    QTest::newRow("a folder under the name cannot be read")
        << "folder" << int(ListRead::Unreadable) << QStringList{} << false;
}

void TestShownList::readsTheListAsItStands()
{
    QFETCH(QString, stands);
    QFETCH(int, read);
    QFETCH(QStringList, list);
    QFETCH(bool, inStep);
    ShownList shown(QStringLiteral("NES.txt"));
    QVERIFY(writeBytes(listPath(), "left from before\r\n"));
    QCOMPARE(shown.load().read, ListRead::Read);
    QVERIFY(QFile::remove(listPath()));
    if (stands == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(listPath()));
    else if (stands == QLatin1String("file"))
        QVERIFY(writeBytes(listPath(), "b\r\nA\r\nc\r\n"));

    const ShownList::Loaded loaded = shown.load();
    QCOMPARE(int(loaded.read), read);
    QCOMPARE(shown.list().items(), list);
    QCOMPARE(shown.inStep(), inStep);
    QCOMPARE(loaded.error.isEmpty(), read != int(ListRead::Unreadable));
    // Nothing may be written over a list the window does not hold.
    QCOMPARE(shown.typedAgainst().has_value(), inStep);
}

void TestShownList::seesAnotherWritersChange_data()
{
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<bool>("reread");
    QTest::addColumn<QStringList>("list");

    QTest::newRow("untouched") << QByteArray("a\r\nb\r\n") << false << QStringList{"a", "b"};
    QTest::newRow("a line more") << QByteArray("a\r\nb\r\nc\r\n") << true << QStringList{"a", "b", "c"};
    // Every test's editor changes the size: this one does not.
    QTest::newRow("an edit of the same size") << QByteArray("a\r\nz\r\n") << true << QStringList{"a", "z"};
}

void TestShownList::seesAnotherWritersChange()
{
    QFETCH(QByteArray, now);
    QFETCH(bool, reread);
    QFETCH(QStringList, list);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\n"));
    ShownList shown(QStringLiteral("NES.txt"));
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    QVERIFY(writeBytes(listPath(), now));

    // An add takes the list as it stands: read again only where it changed
    // (the view, which showed the list line by line, then shows the file).
    const ShownList::Change change = shown.add({}, view(false, {}), [](TypedText, const Asked &) {
        return AddOverTypedText::Nothing;
    });
    QCOMPARE(change.outcome, SaveOutcome::Written);
    const bool wasReread = change.show == ShownList::Change::Show::File;
    QCOMPARE(wasReread, reread);
    QCOMPARE(shown.list().items(), list);
}

void TestShownList::saveAsksBeforeWritingOverAChangedList_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QByteArray>("file");

    // Of the list's size: only its bytes tell it from what was shown.
    const QByteArray theirs("a\r\nz\r\n");
    const QByteArray mine("a\r\nmine\r\n");
    QTest::newRow("unchanged: written, unasked")
        << false << false << false << int(SaveOutcome::Written) << mine;
    QTest::newRow("changed, No: theirs stay")
        << true << false << true << int(SaveOutcome::Declined) << theirs;
    QTest::newRow("changed, Yes: written over, knowing it")
        << true << true << true << int(SaveOutcome::Written) << mine;
}

void TestShownList::saveAsksBeforeWritingOverAChangedList()
{
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(int, outcome);
    QFETCH(QByteArray, file);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\n"));
    ShownList shown(QStringLiteral("NES.txt"));
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    if (changed)
        QVERIFY(writeBytes(listPath(), "a\r\nz\r\n"));

    bool wasAsked = false;
    // A changed list is asked about before anything is written: no write
    // is tried and thrown away first.
    int writesBeforeAsked = -1;
    g_writesTried = 0;
    SetBeforeReplacingCallForTesting(countWriteTried);
    const ShownList::Change change = shown.save(view(true, {"mine", "a"}), [&](SaveOver why, const Asked &) {
        wasAsked = why == SaveOver::ChangedSinceShown;
        writesBeforeAsked = g_writesTried;
        return answer;
    });
    SetBeforeReplacingCallForTesting(nullptr);
    QCOMPARE(wasAsked, asked);
    QCOMPARE(writesBeforeAsked, asked ? 0 : -1);
    QCOMPARE(g_writesTried, change.outcome == SaveOutcome::Written ? 1 : 0);
    QCOMPARE(int(change.outcome), outcome);
    QCOMPARE(readBytes(listPath()), file);
    if (change.outcome == SaveOutcome::Written) {
        QCOMPARE(shown.list().items(), (QStringList{"a", "mine"}));
        // What the view shows after the write is the file as written: the
        // list line by line, so that the next add only puts its line in.
        QCOMPARE(change.show, ShownList::Change::Show::File);
        QCOMPARE(change.text, QString::fromLatin1(file));
        shown.viewShows(ShownText());
        const auto next = shown.add({"z"}, view(false, {}), {});
        QCOMPARE(next.show, ShownList::Change::Show::Entries);
    }
}

void TestShownList::aChangeWhileTheQuestionStandsIsAskedAbout()
{
    QVERIFY(writeBytes(listPath(), "a\r\n"));
    ShownList shown(QStringLiteral("NES.txt"));
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\n"));

    int asked = 0;
    const ShownList::Change change = shown.save(view(true, {"mine"}), [&](SaveOver, const Asked &) {
        // The Yes is for the list as it stood when asked; another line
        // comes in while the question stands.
        if (++asked == 1)
            writeBytes(listPath(), "a\r\nb\r\nc\r\n");
        return true;
    });
    QCOMPARE(asked, 2);
    QCOMPARE(change.outcome, SaveOutcome::Written);
    QCOMPARE(readBytes(listPath()), QByteArray("mine\r\n"));
}

void TestShownList::addTakesAnotherWritersLinesFirst_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("nothing typed") << false << int(AddOverTypedText::DropIt)
                                   << QByteArray("a\r\nb\r\nnew\r\ntheirs\r\n");
    QTest::newRow("typed, dropped") << true << int(AddOverTypedText::DropIt)
                                    << QByteArray("a\r\nb\r\nnew\r\ntheirs\r\n");
    QTest::newRow("typed, saved with it: over theirs, as the user said")
        << true << int(AddOverTypedText::SaveWithIt) << QByteArray("a\r\nnew\r\ntyped\r\n");
    QTest::newRow("typed, nothing") << true << int(AddOverTypedText::Nothing) << QByteArray("a\r\nb\r\ntheirs\r\n");
}

void TestShownList::addTakesAnotherWritersLinesFirst()
{
    QFETCH(bool, typed);
    QFETCH(int, choice);
    QFETCH(QByteArray, file);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\n"));
    ShownList shown(QStringLiteral("NES.txt"));
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\ntheirs\r\n"));

    QList<TypedText> asked;
    const ShownList::Change change =
        shown.add({"new"}, view(typed, {"typed", "a"}), [&](TypedText why, const Asked &) {
            asked.append(why);
            return AddOverTypedText(choice);
        });
    QCOMPARE(readBytes(listPath()), file);
    // Asked only about typed text, told that the file changed meanwhile.
    QCOMPARE(asked, typed ? QList<TypedText>{TypedText::NotSavedFileChanged} : QList<TypedText>{});
    const bool written = AddOverTypedText(choice) != AddOverTypedText::Nothing;
    QCOMPARE(change.outcome, written ? SaveOutcome::Written : SaveOutcome::Declined);
    if (written)
        QCOMPARE(shown.list().items(), SplitCollectionLines(QString::fromLatin1(file)));
}

void TestShownList::anAddNotWrittenLeavesAListNeverShownOutOfStep_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("inStep");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("nothing") << int(AddOverTypedText::Nothing) << false << QByteArray("a\r\n");
    QTest::newRow("saved with it") << int(AddOverTypedText::SaveWithIt) << true << QByteArray("new\r\ntyped\r\n");
}

void TestShownList::anAddNotWrittenLeavesAListNeverShownOutOfStep()
{
    QFETCH(int, choice);
    QFETCH(bool, inStep);
    QFETCH(QByteArray, file);
    // Text typed while the list could not be read; it can be now.
    QVERIFY(writeBytes(listPath(), "a\r\n"));
    ShownList shown(QStringLiteral("NES.txt"));
    QVERIFY(!shown.inStep());

    QList<TypedText> asked;
    const ShownList::Change change = shown.add({"new"}, view(true, {"typed"}), [&](TypedText why, const Asked &) {
        asked.append(why);
        return AddOverTypedText(choice);
    });
    QCOMPARE(asked, QList<TypedText>{TypedText::TypedWhileUnreadable});
    QCOMPARE(readBytes(listPath()), file);
    QCOMPARE(change.outcome, inStep ? SaveOutcome::Written : SaveOutcome::Declined);
    // Until the view shows the list or is written over it, nothing typed
    // there counts as typed against it.
    QCOMPARE(shown.inStep(), inStep);
    QCOMPARE(shown.typedAgainst().has_value(), inStep);
}

void TestShownList::aViewOfAnUnheldListIsWrittenOnlyOnceAsked_data()
{
    QTest::addColumn<QString>("stands"); // under the name: "file", "nothing", "folder"
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("outcome");

    QTest::newRow("readable now, No") << "file" << false << true << int(SaveOutcome::Declined);
    QTest::newRow("readable now, Yes") << "file" << true << true << int(SaveOutcome::Written);
    QTest::newRow("nothing there") << "nothing" << false << false << int(SaveOutcome::Written);
    QTest::newRow("still unreadable") << "folder" << true << false << int(SaveOutcome::Failed);
}

void TestShownList::aViewOfAnUnheldListIsWrittenOnlyOnceAsked()
{
    QFETCH(QString, stands);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(int, outcome);
    if (stands == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(listPath()));
    else if (stands == QLatin1String("file"))
        QVERIFY(writeBytes(listPath(), "theirs\r\n"));
    // A view that never showed its file (it could not be read then).
    ShownList shown(QStringLiteral("NES.txt"), ShownList::Form::Text);

    int questions = 0;
    const auto ask = [&](SaveOver why, const Asked &) {
        ++questions;
        return why == SaveOver::ReadableAgain && answer;
    };
    const ShownList::Change change = shown.save(view(true, {}, QStringLiteral("mine\r\n")), ask);
    // The Yes was for the file as it stood: the save asks nothing more.
    QCOMPARE(int(change.outcome), outcome);
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(change.error.isEmpty(), outcome != int(SaveOutcome::Failed));
    QCOMPARE(change.unreadable, outcome == int(SaveOutcome::Failed));
    if (outcome == int(SaveOutcome::Written))
        QCOMPARE(readBytes(listPath()), QByteArray("mine\r\n"));
}

void TestShownList::keptTextCountsAsTypedAgainstWhatItKnew_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("asked");

    QTest::newRow("typed against the list as it stands") << true << false;
    QTest::newRow("what the list held is not known") << false << true;
}

void TestShownList::keptTextCountsAsTypedAgainstWhatItKnew()
{
    QFETCH(bool, known);
    QFETCH(bool, asked);
    QVERIFY(writeBytes(listPath(), "a\r\n"));
    ShownList shown(QStringLiteral("NES.txt"), ShownList::Form::Text);
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    const std::optional<FileStamp> against = shown.typedAgainst();
    QVERIFY(against);
    shown.showsKeptText(known ? against : std::nullopt);

    bool wasAsked = false;
    const ShownList::Change change = shown.save(view(true, {}, QStringLiteral("kept\r\n")), [&](SaveOver, const Asked &) {
        wasAsked = true;
        return false;
    });
    QCOMPARE(wasAsked, asked);
    QCOMPARE(readBytes(listPath()), asked ? QByteArray("a\r\n") : QByteArray("kept\r\n"));
    QCOMPARE(change.outcome, asked ? SaveOutcome::Declined : SaveOutcome::Written);
}

void TestShownList::aSaveNamesWhatAnotherProgramBuiltOnTheMomentDropped_data()
{
    // The save's new version is taken back over the other program's line;
    // its next version, built on the new one, lacks that line (or keeps
    // it): the question after names it, as no answer keeps it.
    QTest::addColumn<ShownList::Form>("form");
    QTest::addColumn<bool>("keepsItsLine");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("a list, its line dropped") << ShownList::Form::Lines << false << QStringList{"theirs"};
    QTest::newRow("a list, its line kept") << ShownList::Form::Lines << true << QStringList();
    QTest::newRow("a text, its line dropped") << ShownList::Form::Text << false << QStringList{"theirs"};
}

void TestShownList::aSaveNamesWhatAnotherProgramBuiltOnTheMomentDropped()
{
    QFETCH(ShownList::Form, form);
    QFETCH(bool, keepsItsLine);
    QFETCH(QStringList, named);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\n"));
    ShownList shown(QStringLiteral("NES.txt"), form);
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    BuildsOnTheMoment::actOn(listPath(), keepsItsLine);

    QList<Asked> asked;
    const ShownList::Change change =
        shown.save(view(true, {"a", "b", "mine"}, QStringLiteral("a\r\nb\r\nmine\r\n")),
                   [&](SaveOver why, const Asked &now) {
                       asked.append(now);
                       return why == SaveOver::ChangedSinceShown;
                   });
    if (!BuildsOnTheMoment::moment.contains("mine"))
        QSKIP("this file system does not swap two names in one step");

    // Asked after each of the two take-backs; the first found nothing
    // built on the new version yet.
    QCOMPARE(change.outcome, SaveOutcome::Written);
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].builtOver.count, 0);
    QCOMPARE(asked[1].builtOver.count, named.size());
    QCOMPARE(asked[1].builtOver.first, named);
    // What a Yes drops of the list as it stood is named apart, as always.
    const QStringList lacking = keepsItsLine ? QStringList{"theirs", "theirs, next"} : QStringList{"theirs, next"};
    QCOMPARE(asked[1].lacking.first, lacking);
    QCOMPARE(readBytes(listPath()), QByteArray("a\r\nb\r\nmine\r\n"));
}

void TestShownList::eachEndOfASaveOrAnAddLeavesATrueState_data()
{
    QTest::addColumn<QString>("state"); // "not held", "held", "kept text"
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("outcome");

    const QList<std::pair<QString, SaveOutcome>> ends{
        {"save written", SaveOutcome::Written},   {"save declined", SaveOutcome::Declined},
        {"save failed", SaveOutcome::Failed},     {"save unreadable", SaveOutcome::Failed},
        {"add written", SaveOutcome::Written},    {"add declined", SaveOutcome::Declined},
        {"add failed", SaveOutcome::Failed},      {"add gave up", SaveOutcome::Failed},
        {"add unreadable", SaveOutcome::Failed},
    };
    for (const QString state : {"not held", "held", "kept text"}) {
        for (const auto &[end, outcome] : ends)
            QTest::addRow("%s, %s", qPrintable(state), qPrintable(end)) << state << end << int(outcome);
    }
}

void TestShownList::eachEndOfASaveOrAnAddLeavesATrueState()
{
    QFETCH(QString, state);
    QFETCH(QString, end);
    QFETCH(int, outcome);
    // The window shows NES.txt as it was, or could not read it (a folder
    // stood there), or shows text kept against a list not known; then
    // another program writes the list.
    QVERIFY(writeBytes(listPath(), "a\r\n"));
    if (state == QLatin1String("not held")) {
        QVERIFY(QFile::remove(listPath()));
        QVERIFY(QDir().mkpath(listPath()));
    }
    ShownList shown(QStringLiteral("NES.txt"));
    loadShown(shown);
    if (state == QLatin1String("kept text"))
        shown.showsKeptText(std::nullopt);
    if (state == QLatin1String("not held"))
        QVERIFY(QDir().rmdir(listPath()));
    const QByteArray theirs("a\r\nb\r\n");
    QVERIFY(writeBytes(listPath(), theirs));
    const bool wasInStep = shown.inStep();
    QCOMPARE(wasInStep, state != QLatin1String("not held"));
    const std::optional<FileStamp> wasAgainst = shown.typedAgainst();

    if (end.endsWith(QLatin1String("unreadable"))) {
        QVERIFY(QFile::remove(listPath()));
        QVERIFY(QDir().mkpath(listPath()));
    }
    const bool yes = end.endsWith(QLatin1String("written")) || end.endsWith(QLatin1String("failed"));
    std::optional<FailingSync> disk;
    if (end.endsWith(QLatin1String("failed")))
        disk.emplace(1);
    ShownList::Change change;
    if (end.startsWith(QLatin1String("save"))) {
        change = shown.save(view(true, {"mine"}), [&](SaveOver, const Asked &) { return yes; });
    } else if (end == QLatin1String("add gave up")) {
        // Nothing typed: tried unasked until the program gives up.
        SetBeforeReplacingCallForTesting(anotherProgramAddsALine);
        change = shown.add({"new"}, view(false, {}), {});
        SetBeforeReplacingCallForTesting(nullptr);
    } else {
        change = shown.add({"new"}, view(true, {"typed"}), [&](TypedText, const Asked &) {
            return yes || end.endsWith(QLatin1String("unreadable")) ? AddOverTypedText::DropIt
                                                                   : AddOverTypedText::Nothing;
        });
    }
    disk.reset();
    QCOMPARE(int(change.outcome), outcome);

    // Written: the window holds the list as written, and text typed since
    // is typed against it. Otherwise all is as it was.
    const bool written = change.outcome == SaveOutcome::Written;
    QCOMPARE(shown.inStep(), written || wasInStep);
    const std::optional<FileStamp> against = shown.typedAgainst();
    const std::optional<FileStamp> expected = written ? stampOfBytes(readBytes(listPath())) : wasAgainst;
    QCOMPARE(against.has_value(), expected.has_value());
    if (against) {
        QCOMPARE(against->exists, expected->exists);
        QCOMPARE(against->size, expected->size);
        QCOMPARE(against->digest, expected->digest);
    }

    // So a later add, with text typed, asks with words that are true.
    if (QFileInfo(listPath()).isDir()) {
        QVERIFY(QDir().rmdir(listPath()));
        QVERIFY(writeBytes(listPath(), theirs));
    }
    QList<TypedText> asked;
    shown.add({"later"}, view(true, {"typed"}), [&](TypedText why, const Asked &) {
        asked.append(why);
        return AddOverTypedText::Nothing;
    });
    const TypedText why = written ? TypedText::NotSaved
        : wasInStep               ? TypedText::NotSavedFileChanged
                                  : TypedText::TypedWhileUnreadable;
    QCOMPARE(asked, QList<TypedText>{why});
}

void TestShownList::anAddThatGivesUpLooksAtTheListOnceMore()
{
    // Another program changes the list at every try, and at the last one
    // writes the game in: the add, given up, finds it there once it looks
    // again, and says so rather than that it failed.
    QVERIFY(writeBytes(listPath(), "a\r\n"));
    ShownList shown(QStringLiteral("NES.txt"));
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    g_othersLines = 0;
    g_triesSeen = 0;
    SetBeforeReplacingCallForTesting(anotherProgramWritesTheEntryInAtTheLastTry);
    const ShownList::Change change = shown.add({"new"}, view(false, {}), {});
    SetBeforeReplacingCallForTesting(nullptr);

    QCOMPARE(g_triesSeen, WriteTries::kUnaskedTries);
    QCOMPARE(change.outcome, SaveOutcome::Written);
    QVERIFY2(change.error.startsWith(QStringLiteral("NES.txt was changed by another program at each of 8 tries, and "
                                                    "holds what was to be added now, so it was not added again.")),
             qPrintable(change.error));
    const QByteArray file = readBytes(listPath());
    QCOMPARE(file.count("new\r\n"), 1);
    QCOMPARE(file.count("other "), WriteTries::kUnaskedTries);
    QCOMPARE(shown.list().count(), WriteTries::kUnaskedTries + 2);
}

void TestShownList::linesThatStoodAreKeptWhereTheTriesEnd_data()
{
    // Another program renames a version of its own over NES.txt at every
    // try, built on the write's new version it read last, so that each of
    // its versions lacks its line of the try before; 20 adds or saves in a
    // row, each ending without writing at a question whose answer writes
    // nothing, or 5 adds given up (each waits 2 s in all between its tries).
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("times");
    QTest::newRow("adds, given up") << "add" << 5;
    QTest::newRow("adds, No, then Cancel") << "add typed" << 20;
    QTest::newRow("saves, Yes, then No") << "save" << 20;
    QTest::newRow("notes, Yes, then No") << "notes" << 20;
}

void TestShownList::linesThatStoodAreKeptWhereTheTriesEnd()
{
    QFETCH(QString, how);
    QFETCH(int, times);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\n"));
    const bool notes = how == QLatin1String("notes");
    ShownList shown(QStringLiteral("NES.txt"), notes ? ShownList::Form::Text : ShownList::Form::Lines);
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    BuildsOnTheMoment::actAtEveryTry(listPath());

    // The copies the changes named, each named with its path.
    QStringList named;
    for (int i = 0; i < times; ++i) {
        int questions = 0;
        const QString entry = QStringLiteral("new %1").arg(i);
        ShownList::Change change;
        if (how == QLatin1String("add")) {
            change = shown.add({entry}, view(false, {}), {});
        } else if (how == QLatin1String("add typed")) {
            change = shown.add({entry}, view(true, {"typed"}), [&](TypedText, const Asked &) {
                return questions++ == 0 ? AddOverTypedText::DropIt : AddOverTypedText::Nothing;
            });
        } else {
            change = shown.save(view(true, {"a", "mine"}, QStringLiteral("a\r\nmine\r\n")),
                                [&](SaveOver, const Asked &) { return questions++ == 0; });
        }
        if (BuildsOnTheMoment::moment.isEmpty())
            QSKIP("this file system does not swap two names in one step");
        // Every try was taken back: a save or a typed add ends at the
        // question whose answer writes nothing.
        if (how != QLatin1String("add"))
            QCOMPARE(change.outcome, SaveOutcome::Declined);
        if (!change.keptIn.isEmpty()) {
            QVERIFY2(change.error.contains(QStringLiteral(" lacks ")), qPrintable(change.error));
            QVERIFY2(change.error.contains(QLatin1Char('\n') + change.keptIn + QLatin1Char('\n')),
                     qPrintable(change.error));
            named << change.keptIn;
        }
    }
    SetBeforeSwapCallForTesting(nullptr);
    SetAfterSwapCallForTesting(nullptr);

    // Every line of the other program's stands in the list or in a copy
    // named, and the next start offers every such copy.
    QList<QStringList> files{SplitCollectionLines(decodeWindows1252(readBytes(listPath())))};
    for (const QString &copy : std::as_const(named))
        files << SplitCollectionLines(decodeWindows1252(readBytes(copy)));
    for (int n = 1; n <= BuildsOnTheMoment::swaps; ++n) {
        const QString line = QString::fromLatin1(BuildsOnTheMoment::ownLine(n).chopped(2));
        QVERIFY2(std::any_of(files.cbegin(), files.cend(), [&](const QStringList &lines) { return lines.contains(line); }),
                 qPrintable(line + QStringLiteral(" stands in no file")));
    }
    QVERIFY(!named.isEmpty());
    QStringList offered;
    for (const InterruptedSave &save : FindInterruptedSaves(m_home->dataFolder(), {QStringLiteral("NES.txt")}))
        offered << save.copy;
    for (const QString &copy : std::as_const(named))
        QVERIFY2(offered.contains(copy), qPrintable(copy));
}

void TestShownList::nothingIsWrittenPastTheReadBound_data()
{
    // What would stand under the list's name: one game past the bytes the
    // program reads of a list, or past its entries; what is shown saved
    // past them; Keep Both of a list and a copy that are each within them;
    // a copy put back past them; a backup restored past them. Each is refused before anything is
    // written.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("other"); // the lines shown, the copy's or the backup's
    QTest::addColumn<QString>("words");

    const qsizetype lineOfAMiB = 1024 * 1024 - 2;
    const QStringList atTheBytes = linesOf(kLargestFileRead / (1024 * 1024), lineOfAMiB);
    const QStringList atTheEntries = linesOf(kMostEntries, 6);
    const QString entries = QStringLiteral("more than the program reads of any one list (at most 32,767 entries and "
                                           "16 MiB, 16,777,216 bytes), so nothing was written. Take some entries out "
                                           "of it (into a list of their own, say), then try again.");
    QTest::newRow("add, one game past the bytes")
        << "add" << atTheBytes << QStringList() << (QStringLiteral("It would hold 17 entries in 16,777,221 bytes, ") + entries);
    QTest::newRow("add, one game past the entries")
        << "add" << atTheEntries << QStringList() << (QStringLiteral("It would hold 32,768 entries in 262,141 bytes, ") + entries);
    QTest::newRow("save past the bytes")
        << "save" << atTheBytes.mid(1) << (atTheBytes.mid(1) + linesOf(2, lineOfAMiB, 'h'))
        << (QStringLiteral("It would hold 17 entries in 17,825,792 bytes, ") + entries);
    QTest::newRow("save past the entries")
        << "save" << atTheEntries.mid(1) << (atTheEntries.mid(1) + QStringList{"h1", "h2"})
        << (QStringLiteral("It would hold 32,768 entries in 262,136 bytes, ") + entries);
    QTest::newRow("notes saved past the bytes")
        << "notes" << atTheBytes << (atTheBytes + QStringList{"h"})
        << QStringLiteral("It would be 16,777,219 bytes, more than the 16 MiB (16,777,216 bytes) that the program "
                          "reads of any one file, so nothing was written. Shorten it, then try again.");
    QTest::newRow("keep both past the bytes")
        << "keep both" << atTheBytes.mid(4) << linesOf(6, lineOfAMiB, 'h')
        << (QStringLiteral("It would hold 18 entries in 18,874,368 bytes, ") + entries);
    QTest::newRow("keep both past the entries")
        << "keep both" << atTheEntries.mid(20000) << linesOf(20001, 6, 'h')
        << (QStringLiteral("It would hold 32,768 entries in 262,144 bytes, ") + entries);
    QTest::newRow("a copy put back past the entries")
        << "put back" << QStringList{"a"} << (atTheEntries + QStringList{"h"})
        << (QStringLiteral("It would hold 32,768 entries in 262,139 bytes, ") + entries);
    QTest::newRow("a backup restored past the entries")
        << "restore" << QStringList{"a"} << (atTheEntries + QStringList{"h"})
        << (QStringLiteral("It would hold 32,768 entries in 262,139 bytes, ") + entries);
}

void TestShownList::nothingIsWrittenPastTheReadBound()
{
    QFETCH(QString, how);
    QFETCH(QStringList, list);
    QFETCH(QStringList, other);
    QFETCH(QString, words);
    const QString folder = m_home->dataFolder();
    const QByteArray listBytes = encodeWindows1252Lines(list);
    QVERIFY(writeBytes(listPath(), listBytes));
    QString error;
    if (how == QLatin1String("add") || how == QLatin1String("save") || how == QLatin1String("notes")) {
        const bool notes = how == QLatin1String("notes");
        ShownList shown(QStringLiteral("NES.txt"), notes ? ShownList::Form::Text : ShownList::Form::Lines);
        QCOMPARE(loadShown(shown).read, ListRead::Read);
        const QStringList names = namesIn(folder);
        const ShownList::Change change = how == QLatin1String("add")
            ? shown.add({"new"}, view(false, {}), {})
            : shown.save(view(true, other, QString::fromLatin1(encodeWindows1252Lines(other))),
                         [](SaveOver, const Asked &) { return true; });
        QCOMPARE(change.outcome, SaveOutcome::Failed);
        error = change.error;
        QCOMPARE(namesIn(folder), names);
    } else if (how == QLatin1String("keep both") || how == QLatin1String("put back")) {
        QString why;
        QVERIFY2(KeepVersionAsCopy(listPath(), encodeWindows1252Lines(other), &why), qPrintable(why));
        const QList<InterruptedSave> saves = FindInterruptedSaves(folder, {QStringLiteral("NES.txt")});
        QCOMPARE(saves.size(), 1);
        std::optional<QByteArray> fileNow;
        QVERIFY(StillInterrupted(saves[0], &fileNow));
        const QStringList names = namesIn(folder);
        const ListSeen asked = SeenWhenAsked(saves[0], fileNow);
        QCOMPARE(how == QLatin1String("put back") ? PutBackAsAsked(saves[0], asked, &fileNow, &error)
                                                  : KeepBothAsAsked(saves[0], asked, &fileNow, &error),
                 WriteOver::Failed);
        QCOMPARE(namesIn(folder), names);
    } else {
        QVERIFY(writeBytes(folder + QStringLiteral("NESbackup.txt"), encodeWindows1252Lines(other)));
        const QStringList names = namesIn(folder);
        const CopyRun run = copyFiles(folder, {{QStringLiteral("NESbackup.txt"), QStringLiteral("NES.txt")}});
        QVERIFY(!run.ok());
        QCOMPARE(run.done, 0);
        error = run.error;
        QCOMPARE(namesIn(folder), names);
    }
    QCOMPARE(readBytes(listPath()), listBytes);
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\n%2")
                        .arg(QDir::toNativeSeparators(shownPath(listPath())), words));
}

QTEST_GUILESS_MAIN(TestShownList)
#include "tst_shownlist.moc"

void TestShownList::triesGiveUpAfterAsManyAsTheirWordsSay()
{
    // A list changed at every try, the new bytes standing in its place a
    // moment each time: as many tries as the words say, and a wait after
    // each that doubles, from 50 ms up to 400 ms.
    WriteTries tries;
    QString words;
    std::optional<SaveOutcome> outcome;
    while (!outcome)
        outcome = tries.next(Decision::Unasked, WriteOver::TakenBack, &words);
    QCOMPARE(*outcome, SaveOutcome::Failed);
    QCOMPARE(tries.passes(), 8);
    QVERIFY2(words.contains(QLatin1String("It was tried 8 times")), qPrintable(words));
    using std::chrono::milliseconds;
    QCOMPARE(tries.waited(), milliseconds(50 + 100 + 200 + 400 + 400 + 400 + 400));
}

void TestShownList::anAddKeepsWhatAnotherProgramBuiltOnTheMoment_data()
{
    // Its next version lacks its own line, which the add's new version it
    // read lacked: the add puts it back. Either way the game, which that
    // version holds already, is not added again.
    QTest::addColumn<bool>("keepsItsLine");
    QTest::addColumn<QString>("told");
    QTest::newRow("its own line dropped") << false << QString();
    QTest::newRow("its own line kept")
        << true
        << QStringLiteral("NES.txt was changed by another program at each of 2 tries, and holds what was to be added "
                          "now, so it was not added again. Each time the add's new version stood in the list's place "
                          "for a moment, so that program may have taken it from there.");
}

void TestShownList::anAddKeepsWhatAnotherProgramBuiltOnTheMoment()
{
    QFETCH(bool, keepsItsLine);
    QFETCH(QString, told);
    QVERIFY(writeBytes(listPath(), "a\r\nb\r\n"));
    ShownList shown(QStringLiteral("NES.txt"));
    QCOMPARE(loadShown(shown).read, ListRead::Read);
    BuildsOnTheMoment::actOn(listPath(), keepsItsLine);

    const ShownList::Change change =
        shown.add({"new"}, view(false, {}), [](TypedText, const Asked &) { return AddOverTypedText::Nothing; });
    if (!BuildsOnTheMoment::moment.contains("new"))
        QSKIP("this file system does not swap two names in one step");

    QCOMPARE(change.outcome, SaveOutcome::Written);
    QCOMPARE(change.error, told);
    const QByteArray file = readBytes(listPath());
    QCOMPARE(file.count("new\r\n"), 1);
    QCOMPARE(file.count(BuildsOnTheMoment::kOwn), 1);
    QCOMPARE(file.count(BuildsOnTheMoment::kNext), 1);
    QVERIFY(file.startsWith("a\r\nb\r\n"));
    QCOMPARE(shown.list().items(), SplitCollectionLines(QString::fromLatin1(file)));
}
