// Another writer (a text editor, a sync tool) changes a list while the
// program shows it: an add keeps the other writer's lines, and a save asks
// before it writes over them. Text typed into a view, and not saved, goes at
// a save or an add only when the user says so. Should it leave a file far larger than any
// list, or a pipe, in the place of a list or a backup, the program names it
// and leaves it as it is.
#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCursor>

#include "ActionDoubles.h"
#include "BuildsOnTheMoment.h"
#include "ChildProcess.h"
#include "disk/TestSeams.h"
#include "PageTestSupport.h"
#include "collection/CollectionFile.h"
#include "collection/KeptTexts.h"
#include "platform/DataFolder.h"
#include "pages/AmiiboWindow.h"
#include "pages/CollectionView.h"
#include "pages/FeedbackTimer.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "disk/Folder.h"
#include "disk/Sync.h"
#include "disk/Writer.h"

using namespace hoardlin;
using namespace hoardlin::test;

class TestOtherWriters : public PageTestCase {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(setUpPages());
        m_host.platformReloads.clear();
        m_host.consoleAndAmiiboReloads = 0;
        setWindowHost(&m_host);
    }
    void cleanup()
    {
        m_amiibo.reset();
        setWindowHost(nullptr);
        tearDownPages();
    }
    void addKeepsTheOtherWritersLines_data();
    void addKeepsTheOtherWritersLines();
    void saveAsksBeforeWritingOverThem_data();
    void saveAsksBeforeWritingOverThem();
    void aSaveNamesWhatWasBuiltOnItsNewVersion();
    void aSaveCancelledKeepsAndNamesWhatWasBuiltOver();
    void aQuestionThatDropsLinesNamesThem_data();
    void aQuestionThatDropsLinesNamesThem();
    void aChangeWhileAQuestionStandsIsAskedAbout_data();
    void aChangeWhileAQuestionStandsIsAskedAbout();
    void aListChangedAtEveryQuestionIsShownAndTheTypingKeptAside_data();
    void aListChangedAtEveryQuestionIsShownAndTheTypingKeptAside();
    void aLineAddedInTheLastInstantIsKept_data();
    void aLineAddedInTheLastInstantIsKept();
    void aListChangedAtEveryInstantIsNotAddedToForEver_data();
    void aListChangedAtEveryInstantIsNotAddedToForEver();
    void aRestoreAsksAgainWhereAListChangedMeanwhile_data();
    void aRestoreAsksAgainWhereAListChangedMeanwhile();
    void touchingIsNoChange_data();
    void touchingIsNoChange();
    void addAfterTheDataFolderWasDeleted_data();
    void addAfterTheDataFolderWasDeleted();
    void anOutsizedFileIsNamedAndLeftAlone_data();
    void anOutsizedFileIsNamedAndLeftAlone();
    void anUnreadableBackupIsNotRestored_data();
    void anUnreadableBackupIsNotRestored();
    void typedTextStaysWhenTheFileCannotBeRead_data();
    void typedTextStaysWhenTheFileCannotBeRead();
    void typedTextGoesOnlyWhenTheUserSaysSo_data();
    void typedTextGoesOnlyWhenTheUserSaysSo();
    void anAddAsksBeforeTypedTextGoes_data();
    void anAddAsksBeforeTypedTextGoes();
    void nothingTypedAsksNothingAtAnAdd_data();
    void nothingTypedAsksNothingAtAnAdd();
    void aChangedFileThatCannotBeShownLeavesTheView_data();
    void aChangedFileThatCannotBeShownLeavesTheView();
    void aSaveNotYetSafeFromAPowerCutSaysSo_data();
    void aSaveNotYetSafeFromAPowerCutSaysSo();
    void aSaveNamesTheVersionATakeBackKept();

private:
    // The shown list or notes of a target: "list" (the NES page), "notes"
    // (its notes box) or "amiibo" (the amiibo window), loaded from its file.
    void loadTarget(const QString &target);
    QString fileOf(const QString &target) const;
    QString shownText(const QString &target) const;
    void setShownText(const QString &target, const QString &text);
    void pressSave(const QString &target);
    void pressAdd(const QString &target, const QString &comboText);
    void pressRestore(const QString &target);
    // "save" or "add" (Zelda).
    void press(const QString &target, const QString &button);
    // Types two lines into the target's view, as the user would.
    QString typeInto(const QString &target);
    // Types at the end of a line of the target's view.
    void typeAtEndOfLine(const QString &target, int line, const QString &text);
    QPlainTextEdit *viewOf(const QString &target) const;
    // The target's Add button and its condition box that adds the last word
    // (Only on the page, Sealed on the amiibo window).
    QAbstractButton *addButtonOf(const QString &target) const;
    QCheckBox *boxOf(const QString &target) const;

    PlatformPage *m_page = nullptr;
    std::unique_ptr<AmiiboWindow> m_amiibo;
    RecordingWindowHost m_host;
};

namespace {

constexpr qint64 k100GiB = qint64(100) * 1024 * 1024 * 1024;
constexpr qint64 kPipe = -1;

// What a file is on the disk: where it stands, its size, the room it takes
// and its times. Empty when it is not there.
QList<qint64> onDisk(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_dev), qint64(info.st_ino),        qint64(info.st_size),
            qint64(info.st_blocks), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec),
            qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)};
}

// Puts what the program does not read in a file's place: a file of the given
// size that takes no room on the disk, or for kPipe a pipe.
bool putInPlace(const QString &path, qint64 size)
{
    const QByteArray native = QFile::encodeName(path);
    if (size == kPipe)
        return (!QFile::exists(path) || QFile::remove(path)) && ::mkfifo(native.constData(), 0644) == 0;
    return ::truncate(native.constData(), off_t(size)) == 0;
}

// The reason the program gives for not reading it (or writing over it).
QString refusedReason(qint64 size, const QString &told)
{
    if (size == kPipe)
        return QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so it was not read.");
    return QStringLiteral("It is %1 that the program reads of any one file, so it is left as it is.").arg(told);
}

// How the refusal tells a size against the bound.
QString oneByteAbove()
{
    return QStringLiteral("%1 bytes, more than the %2 bytes (%3 MiB)")
        .arg(kLargestFileRead + 1)
        .arg(kLargestFileRead)
        .arg(kLargestFileRead / (1024 * 1024));
}

QString hundredGiB()
{
    return QStringLiteral("100.0 GiB (107374182400 bytes), more than the %1 MiB").arg(kLargestFileRead / (1024 * 1024));
}

} // namespace

void TestOtherWriters::loadTarget(const QString &target)
{
    if (target == QLatin1String("amiibo")) {
        m_amiibo = std::make_unique<AmiiboWindow>();
        m_amiibo->loadCollection();
    } else {
        m_page = load(WindowKind::Consoles).page("NES");
        QCoreApplication::processEvents(); // the notes come in after the load
    }
}

QString TestOtherWriters::fileOf(const QString &target) const
{
    if (target == QLatin1String("amiibo"))
        return QStringLiteral("Amiibo.txt");
    return target == QLatin1String("notes") ? QStringLiteral("NESstuff.txt") : QStringLiteral("NES.txt");
}

QString TestOtherWriters::shownText(const QString &target) const
{
    if (target == QLatin1String("amiibo"))
        return m_amiibo->findChild<QPlainTextEdit *>("RichTextBoxAmiibo")->toPlainText();
    if (target == QLatin1String("notes"))
        return m_page->accessoriesText()->toPlainText();
    return m_page->collectionView()->toPlainText();
}

void TestOtherWriters::setShownText(const QString &target, const QString &text)
{
    if (target == QLatin1String("amiibo"))
        m_amiibo->findChild<QPlainTextEdit *>("RichTextBoxAmiibo")->setPlainText(text);
    else if (target == QLatin1String("notes"))
        m_page->accessoriesText()->setPlainText(text);
    else
        m_page->collectionView()->setPlainText(text);
}

void TestOtherWriters::pressSave(const QString &target)
{
    QPushButton *button = target == QLatin1String("amiibo")
        ? m_amiibo->findChild<QPushButton *>("cmdAmiibo2")
        : (target == QLatin1String("notes") ? m_page->saveNotesButton() : m_page->saveListButton());
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestOtherWriters::pressAdd(const QString &target, const QString &comboText)
{
    if (target == QLatin1String("amiibo")) {
        m_amiibo->findChild<QComboBox *>("ComboAmiibo")->setEditText(comboText);
        QTest::mouseClick(m_amiibo->findChild<QPushButton *>("cmdAmiibo"), Qt::LeftButton);
    } else {
        m_page->catalogueCombo()->setEditText(comboText);
        QTest::mouseClick(m_page->addButton(), Qt::LeftButton);
    }
}

void TestOtherWriters::pressRestore(const QString &target)
{
    QAbstractButton *button = target == QLatin1String("amiibo")
        ? m_amiibo->findChild<QAbstractButton *>("cmdAmiiboRES")
        : m_page->restoreBackupButton();
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestOtherWriters::press(const QString &target, const QString &button)
{
    if (button == QLatin1String("save"))
        pressSave(target);
    else
        pressAdd(target, QStringLiteral("Zelda"));
}

QString TestOtherWriters::typeInto(const QString &target)
{
    QWidget *view = target == QLatin1String("amiibo") ? m_amiibo->findChild<QPlainTextEdit *>("RichTextBoxAmiibo")
        : target == QLatin1String("notes")           ? static_cast<QWidget *>(m_page->accessoriesText())
                                                     : m_page->collectionView();
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("Typed one"));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, QStringLiteral("Typed two"));
    return QStringLiteral("Typed one\nTyped two");
}

QPlainTextEdit *TestOtherWriters::viewOf(const QString &target) const
{
    return target == QLatin1String("amiibo") ? m_amiibo->findChild<QPlainTextEdit *>("RichTextBoxAmiibo")
                                             : m_page->collectionView();
}

void TestOtherWriters::typeAtEndOfLine(const QString &target, int line, const QString &text)
{
    QPlainTextEdit *view = viewOf(target);
    view->setFocus();
    QTextCursor at(view->document()->findBlockByNumber(line));
    at.movePosition(QTextCursor::EndOfBlock);
    view->setTextCursor(at);
    QTest::keyClicks(view, text);
}

QAbstractButton *TestOtherWriters::addButtonOf(const QString &target) const
{
    return target == QLatin1String("amiibo") ? m_amiibo->findChild<QAbstractButton *>("cmdAmiibo")
                                             : m_page->addButton();
}

QCheckBox *TestOtherWriters::boxOf(const QString &target) const
{
    return target == QLatin1String("amiibo") ? m_amiibo->findChild<QCheckBox *>("chkAmiibo")
                                              : m_page->conditionBox(kOnly);
}

void TestOtherWriters::addKeepsTheOtherWritersLines_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("theirs");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<int>("count");
    QTest::newRow("a line added") << "list" << QByteArray("Kirby\r\nMetroid\r\n")
                                  << QByteArray("Kirby\r\nMetroid\r\nZelda\r\n") << 3;
    // The same size as before: only the bytes tell the change.
    QTest::newRow("a line changed") << "list" << QByteArray("Metroix\r\n") << QByteArray("Metroix\r\nZelda\r\n") << 2;
    QTest::newRow("amiibo") << "amiibo" << QByteArray("Kirby | \r\nMetroid | \r\n")
                            << QByteArray("Kirby | \r\nMetroid | \r\nZelda | \r\n") << 3;
}

void TestOtherWriters::addKeepsTheOtherWritersLines()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, theirs);
    QFETCH(QByteArray, after);
    QFETCH(int, count);
    const bool amiibo = target == QLatin1String("amiibo");
    QVERIFY(writeDataFile(fileOf(target), amiibo ? "Metroid | \r\n" : "Metroid\r\n"));
    loadTarget(target);

    QVERIFY(writeDataFile(fileOf(target), theirs));
    pressAdd(target, QStringLiteral("Zelda"));

    QCOMPARE(readDataFile(fileOf(target)), after);
    QCOMPARE(shownText(target), QString::fromLatin1(after).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    if (amiibo)
        QCOMPARE(m_amiibo->listAmiibo().count(), count);
    else
        QCOMPARE(m_page->countBox()->text(), QStringLiteral("Total NES Games %1").arg(count));
    QVERIFY(m_boxes.shown.isEmpty());

    // The program's own write is no change of another's: the next add asks
    // nothing and reads nothing new.
    pressAdd(target, QStringLiteral("Abadox"));
    QVERIFY(readDataFile(fileOf(target)).startsWith(amiibo ? "Abadox | \r\n" : "Abadox\r\n"));
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestOtherWriters::saveAsksBeforeWritingOverThem_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QString>("shownAfter");
    const struct {
        const char *target;
        const char *name;
        QByteArray mine;   // the file when the shown text is saved
        QByteArray theirs; // what the other writer put there
    } targets[] = {
        {"list", "collection view", "Mine\r\n", "Theirs\r\n"},
        {"notes", "notes", "Mine", "Theirs"},
        {"amiibo", "amiibo view", "Mine\r\n", "Theirs\r\n"},
    };
    for (const auto &t : targets) {
        const QString mine = QStringLiteral("Mine") + (t.mine.endsWith("\r\n") ? "\n" : "");
        const QString theirs = QStringLiteral("Theirs") + (t.theirs.endsWith("\r\n") ? "\n" : "");
        QTest::addRow("%s, write over it", t.name) << t.target << int(MessageAnswer::Yes) << t.mine << mine;
        QTest::addRow("%s, show the file", t.name) << t.target << int(MessageAnswer::No) << t.theirs << theirs;
        QTest::addRow("%s, cancel", t.name) << t.target << int(MessageAnswer::Cancel) << t.theirs
                                            << QStringLiteral("Mine");
    }
}

void TestOtherWriters::saveAsksBeforeWritingOverThem()
{
    QFETCH(QString, target);
    QFETCH(int, answer);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QString, shownAfter);
    QVERIFY(writeDataFile(fileOf(target), "Earlier\r\n"));
    loadTarget(target);
    setShownText(target, QStringLiteral("Mine"));
    QVERIFY(writeDataFile(fileOf(target), target == QLatin1String("notes") ? "Theirs" : "Theirs\r\n"));

    m_boxes.answers = {MessageAnswer(answer)};
    pressSave(target);

    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_boxes.shown[0].text,
             fileOf(target) + QStringLiteral(" has been changed by another program since it was shown here.\n\n") +
                 fileOf(target) + QStringLiteral(" holds 1 line that what is shown here does not:\nTheirs\n\n"
                                             "Yes: save what is shown here over it (the other program's changes "
                                             "are lost).\n"
                                             "No: show the file as it is now (the changes made here are lost).\n"
                                             "Cancel: change nothing."));
    QCOMPARE(m_boxes.shown[0].style, int(kStyleExclamationYesNoCancel));
    QCOMPARE(m_boxes.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    QCOMPARE(readDataFile(fileOf(target)), fileAfter);
    QCOMPARE(shownText(target), shownAfter);

    // Once written or shown, the file is in step: the next save asks nothing.
    if (answer != int(MessageAnswer::Cancel)) {
        pressSave(target);
        QCOMPARE(m_boxes.shown.size(), 1);
    }
}

void TestOtherWriters::aSaveNamesWhatWasBuiltOnItsNewVersion()
{
    // The save's new version is taken back over another program's line,
    // and that program's next version, built on the new one in the moment
    // it stood, lacks that line: the question after names it, apart from
    // what a Yes drops.
    QVERIFY(writeDataFile(QStringLiteral("NES.txt"), "a\r\nb\r\n"));
    loadTarget(QStringLiteral("list"));
    setShownText(QStringLiteral("list"), QStringLiteral("a\nb\nmine"));
    const auto seams = qScopeGuard([] {
        SetBeforeSwapCallForTesting(nullptr);
        SetAfterSwapCallForTesting(nullptr);
    });
    BuildsOnTheMoment::actOn(dataFilePath(QStringLiteral("NES.txt")), false);

    m_boxes.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    pressSave(QStringLiteral("list"));
    if (!BuildsOnTheMoment::moment.contains("mine"))
        QSKIP("this file system does not swap two names in one step");

    QCOMPARE(m_boxes.shown.size(), 2);
    QVERIFY2(!m_boxes.shown[0].text.contains(QLatin1String("before this save")), qPrintable(m_boxes.shown[0].text));
    QVERIFY2(m_boxes.shown[1].text.contains(QStringLiteral(
                 "NES.txt holds 1 line that what is shown here does not:\ntheirs, next\n\n"
                 "NES.txt held 1 line before this save that neither it nor what is shown here holds now: another "
                 "program built its version on the one saved from here, which stood in its place for a moment:\n"
                 "theirs\n\nYes: ")),
             qPrintable(m_boxes.shown[1].text));
    QCOMPARE(readDataFile(QStringLiteral("NES.txt")), QByteArray("a\r\nb\r\nmine\r\n"));
}

void TestOtherWriters::aSaveCancelledKeepsAndNamesWhatWasBuiltOver()
{
    // As above, but the question after is cancelled: the line that
    // program dropped is in no file now, so it goes into a copy beside the
    // list, and a box names it and the copy.
    QVERIFY(writeDataFile(QStringLiteral("NES.txt"), "a\r\nb\r\n"));
    loadTarget(QStringLiteral("list"));
    setShownText(QStringLiteral("list"), QStringLiteral("a\nb\nmine"));
    const auto seams = qScopeGuard([] {
        SetBeforeSwapCallForTesting(nullptr);
        SetAfterSwapCallForTesting(nullptr);
    });
    BuildsOnTheMoment::actOn(dataFilePath(QStringLiteral("NES.txt")), false);

    m_boxes.answers = {MessageAnswer::Yes, MessageAnswer::Cancel, MessageAnswer::Ok};
    pressSave(QStringLiteral("list"));
    if (!BuildsOnTheMoment::moment.contains("mine"))
        QSKIP("this file system does not swap two names in one step");

    QCOMPARE(m_boxes.shown.size(), 3);
    const QString told = m_boxes.shown[2].text;
    const QString start = QStringLiteral(
        "NES.txt lacks 1 line that it held while this save was tried:\ntheirs\n\nAnother program may have dropped it "
        "by building its version on one that this save put in the list's place for a moment, before that one was "
        "taken back. So it is kept, with the list as it stands now, in a copy:\n");
    QVERIFY2(told.startsWith(start), qPrintable(told));
    QVERIFY2(told.endsWith(QStringLiteral("\nThe next start offers it back.")), qPrintable(told));
    const QString copy = told.mid(start.size()).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(QFileInfo(copy).fileName().startsWith(QStringLiteral(".NES.txt.lines-kept-")), qPrintable(copy));
    QCOMPARE(readDataFile(QStringLiteral("NES.txt")), QByteArray("a\r\nb\r\nmine\r\ntheirs, next\r\n"));
    QVERIFY(SplitCollectionLines(QString::fromLatin1(readBytes(copy))).contains(QStringLiteral("theirs")));
}

void TestOtherWriters::aQuestionThatDropsLinesNamesThem_data()
{
    // Every question whose Yes or OK puts other lines in place of a list's
    // names, from the list as it stands when asked, the lines it would drop:
    // each line an entry (two equal lines, one of them kept: one dropped), a
    // blank line too, the first three in the list's order (a blank one after
    // those that are not), and how many more.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("action");
    for (const char *target : {"list", "notes", "amiibo"})
        QTest::addRow("%s, save", target) << target << "save";
    for (const char *target : {"list", "amiibo"}) {
        QTest::addRow("%s, add over typed text", target) << target << "add";
        QTest::addRow("%s, restore", target) << target << "restore";
    }
}

void TestOtherWriters::aQuestionThatDropsLinesNamesThem()
{
    QFETCH(QString, target);
    QFETCH(QString, action);
    const QString name = fileOf(target);
    const QByteArray theirs = "Alpha\r\nBravo\r\nBravo\r\n\r\nEcho\r\nFoxtrot\r\nKept\r\n";
    QVERIFY(writeDataFile(name, "Earlier\r\n"));
    if (action == QLatin1String("restore")) {
        QVERIFY(writeDataFile(target == QLatin1String("amiibo") ? "Amiibobackup.txt" : "NESbackup.txt",
                              "Bravo\r\nKept\r\n"));
        QVERIFY(writeDataFile(name, theirs));
        loadTarget(target);
    } else {
        loadTarget(target);
        setShownText(target, QStringLiteral("Bravo\nKept"));
        QVERIFY(writeDataFile(name, theirs));
    }
    m_boxes.shown.clear();
    m_boxes.answers = {MessageAnswer::Cancel};
    if (action == QLatin1String("save"))
        pressSave(target);
    else if (action == QLatin1String("add"))
        pressAdd(target, QStringLiteral("Zelda"));
    else
        pressRestore(target);

    QCOMPARE(m_boxes.shown.size(), 1);
    const QString named = QStringLiteral("%1 holds 5 lines that %2 does not, among them:\nAlpha\nBravo\n"
                                         "Echo\n\u2026and 2 more.")
                              .arg(name, action == QLatin1String("restore") ? QStringLiteral("its backup")
                                                                            : QStringLiteral("what is shown here"));
    const QString &question = m_boxes.shown[0].text;
    if (action == QLatin1String("restore"))
        QCOMPARE(question, QStringLiteral("You're about to delete your lists and replace them with your backups.\r\n"
                                          "\r\nDediredo Hoardlin will now restore your backups.\r\n\r\n") +
                               QString(named).replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    else
        QVERIFY2(question.contains(QStringLiteral(" since it was shown here.\n\n") + named + QStringLiteral("\n\nYes: ")),
                 qPrintable(question));
    QCOMPARE(readDataFile(name), theirs);
}

namespace {

// Answers as told and, as the first question stands, lets another program
// write the file.
class BoxWhileAnotherWrites : public MessageBoxService {
public:
    MessageAnswer show(const QString &text, int, const QString &) override
    {
        shown << text;
        if (meanwhile) {
            meanwhile();
            if (!everyTime)
                meanwhile = nullptr;
        }
        return answers.isEmpty() ? MessageAnswer::Cancel : answers.takeFirst();
    }
    std::function<void()> meanwhile;
    // As every question stands, not only the first.
    bool everyTime = false;
    QList<MessageAnswer> answers;
    QStringList shown;
};

} // namespace

void TestOtherWriters::aChangeWhileAQuestionStandsIsAskedAbout_data()
{
    // A save or an add asks before it writes over the file; while the
    // question stands, another program writes the file again. The Yes was
    // given for the file as it was: the file is looked at again right
    // before the write, and the question comes again.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("action"); // "save", or "add" over text typed
    QTest::addColumn<MessageAnswer>("second");
    // The add's list was changed by another program before the question
    // too: the Yes is for the list as the question found it.
    QTest::addColumn<bool>("changedBefore");
    for (const char *target : {"list", "notes", "amiibo"}) {
        for (const MessageAnswer second : {MessageAnswer::Yes, MessageAnswer::Cancel})
            QTest::addRow("%s, save, %s", target, second == MessageAnswer::Yes ? "Yes" : "Cancel")
                << target << "save" << second << true;
    }
    for (const char *target : {"list", "amiibo"}) {
        for (const bool before : {false, true}) {
            for (const MessageAnswer second : {MessageAnswer::Yes, MessageAnswer::Cancel})
                QTest::addRow("%s, add%s, %s", target, before ? " over a list changed before" : "",
                              second == MessageAnswer::Yes ? "Yes" : "Cancel")
                    << target << "add" << second << before;
        }
    }
}

void TestOtherWriters::aChangeWhileAQuestionStandsIsAskedAbout()
{
    QFETCH(QString, target);
    QFETCH(QString, action);
    QFETCH(MessageAnswer, second);
    QFETCH(bool, changedBefore);
    const QString name = fileOf(target);
    const bool notes = target == QLatin1String("notes");
    const QByteArray later = notes ? "Later" : "Alpha\r\nBravo\r\nLater\r\n";
    BoxWhileAnotherWrites box;
    box.meanwhile = [&] { QVERIFY(writeDataFile(name, later)); };
    box.answers = {MessageAnswer::Yes, second};
    const auto restore = qScopeGuard([this] { setMessageBox(&m_boxes); });
    QStringList asked;
    if (action == QLatin1String("save")) {
        QVERIFY(writeDataFile(name, notes ? "Earlier" : "Earlier\r\n"));
        loadTarget(target);
        setShownText(target, QStringLiteral("Mine"));
        QVERIFY(writeDataFile(name, notes ? "Theirs" : "Theirs\r\n"));
        setMessageBox(&box);
        pressSave(target);
        const QString changed = name + QStringLiteral(" has been changed by another program since it was shown "
                                                       "here.\n\n");
        QCOMPARE(box.shown.size(), 2);
        QVERIFY(box.shown[0].startsWith(changed + name + QStringLiteral(" holds 1 line that what is shown here does "
                                                                        "not:\nTheirs\n\nYes: ")));
        // The second question says why it comes again, and names the lines
        // the list holds now.
        QCOMPARE(box.shown[1],
                 name + QStringLiteral(" was changed again while this question was open, so it stays as the other program left it.\n\n") +
                     QString(box.shown[0])
                         .replace(QStringLiteral("1 line that what is shown here does not:\nTheirs\n"),
                                  notes ? QStringLiteral("1 line that what is shown here does not:\nLater\n")
                                        : QStringLiteral("3 lines that what is shown here does not:\nAlpha\n"
                                                         "Bravo\nLater\n")));
        QCOMPARE(readDataFile(name),
                 second == MessageAnswer::Yes ? QByteArray(notes ? "Mine" : "Mine\r\n") : later);
        return;
    }
    QVERIFY(writeDataFile(name, "Alpha\r\nBravo\r\n"));
    loadTarget(target);
    typeAtEndOfLine(target, 1, QStringLiteral(" EDITED"));
    if (changedBefore)
        QVERIFY(writeDataFile(name, "Alpha\r\nBravo\r\nCharlie\r\n"));
    setMessageBox(&box);
    pressAdd(target, QStringLiteral("Delta"));
    QCOMPARE(box.shown.size(), 2);
    const QString first = changedBefore
        ? QStringLiteral("What is shown here holds changes that are not saved, and %1 has been changed by another "
                         "program since it was shown here.")
        : QStringLiteral("What is shown here holds changes that are not saved in %1.");
    QVERIFY2(box.shown[0].startsWith(first.arg(name)), qPrintable(box.shown[0]));
    QVERIFY2(box.shown[1].startsWith(QStringLiteral("%1 was changed again while this question was open, so it stays as the other program left it.\n\n"
                                                    "What is shown here holds changes that are not saved, and %1 "
                                                    "has been changed by another program since it was shown here.")
                                          .arg(name)),
             qPrintable(box.shown[1]));
    const QByteArray after = readDataFile(name);
    if (second == MessageAnswer::Cancel) {
        QCOMPARE(after, later);
        return;
    }
    QVERIFY(after.contains("EDITED"));
    QVERIFY(after.contains("Delta"));
    QVERIFY(!after.contains("Later"));
}

void TestOtherWriters::aListChangedAtEveryQuestionIsShownAndTheTypingKeptAside_data()
{
    // Another program writes the list while each question stands, and the
    // user says Yes three times: the second and third questions say the list
    // changed again; the fourth says another program keeps changing it, and
    // its No shows the list as it is, with what was typed kept aside for the
    // next start, and the lines that stood in the list meanwhile in a copy.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("action");
    for (const char *target : {"list", "notes", "amiibo"})
        QTest::addRow("%s, save", target) << target << "save";
    for (const char *target : {"list", "amiibo"})
        QTest::addRow("%s, add over typed text", target) << target << "add";
}

void TestOtherWriters::aListChangedAtEveryQuestionIsShownAndTheTypingKeptAside()
{
    QFETCH(QString, target);
    QFETCH(QString, action);
    const QString name = fileOf(target);
    QVERIFY(writeDataFile(name, "Earlier\r\n"));
    loadTarget(target);
    setShownText(target, QStringLiteral("Mine"));
    QVERIFY(writeDataFile(name, "Theirs 0\r\n"));
    int written = 0;
    BoxWhileAnotherWrites box;
    box.answers = {MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::No};
    box.everyTime = true;
    // (While the four questions stand.)
    box.meanwhile = [&] {
        if (written < 4)
            QVERIFY(writeDataFile(name, QStringLiteral("Theirs %1\r\n").arg(++written).toLatin1()));
    };
    setMessageBox(&box);
    const auto restore = qScopeGuard([this] { setMessageBox(&m_boxes); });

    if (action == QLatin1String("save"))
        pressSave(target);
    else
        pressAdd(target, QStringLiteral("Zelda"));

    // Each write was taken back, its new version in the list's place for a
    // moment: the lines that stood in the list meanwhile, which it lacks
    // now, are kept in a copy, and a last box says so.
    QCOMPARE(box.shown.size(), 5);
    const QString keptWords = box.shown[4];
    QVERIFY2(keptWords.startsWith(name + QStringLiteral(" lacks 4 lines that it held while this %1 was tried, among "
                                                        "them:\nTheirs 0\nTheirs 1\nTheirs 2\n%2and 1 more.\n\n")
                                             .arg(action, QChar(0x2026))),
             qPrintable(keptWords));
    QVERIFY2(keptWords.endsWith(QStringLiteral("\nThe next start offers it back.")), qPrintable(keptWords));
    const QString again = name + QStringLiteral(" was changed again while this question was open, so it stays as the other program left it.\n\n");
    QVERIFY2(!box.shown[0].contains(QStringLiteral("changed again")), qPrintable(box.shown[0]));
    for (int i = 1; i < 3; ++i) {
        QVERIFY2(box.shown[i].startsWith(again), qPrintable(box.shown[i]));
        QVERIFY2(box.shown[i].contains(name + QStringLiteral(" holds 1 line that what is shown here does not:\n"
                                                              "Theirs %1\n\n")
                                                  .arg(i)),
                 qPrintable(box.shown[i]));
    }
    const QString fourth = box.shown[3];
    QVERIFY2(fourth.startsWith(name + QStringLiteral(" was changed again while this question was open, 3 times in a "
                                                     "row, so it stays as it was left: another program keeps changing "
                                                     "it.\n\n")),
             qPrintable(fourth));
    const QString no = action == QLatin1String("save")
        ? QStringLiteral("\nNo: show the file as it is now; what is shown here is kept aside, and the next start "
                         "offers it back.\n")
        : QStringLiteral("\nNo: show the file as it is now, without %1; what is shown here is kept aside, and the "
                         "next start offers it back.\n")
              .arg(target == QLatin1String("amiibo") ? QStringLiteral("the new amiibo")
                                                     : QStringLiteral("the new game"));
    QVERIFY2(fourth.contains(no), qPrintable(fourth));

    // The list as the other program left it, shown; nothing of the user's
    // written over it, and what was typed kept aside.
    QCOMPARE(readDataFile(name), QByteArray("Theirs 4\r\n"));
    QCOMPARE(shownText(target), QStringLiteral("Theirs 4\n"));
    const QList<KeptText> kept = FindKeptTexts();
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].view, name);
    QCOMPARE(kept[0].text, QStringLiteral("Mine"));
}

namespace {

// Appends a line to the NES list in place, as an editor or a sync tool
// that writes into the file does: once, at the instant the writer set for
// it comes to.
bool g_appended = false;
// The same from another process, whose open waits while the list is held
// for a write in place (see WriteLease): it is waited for in appendedFromAfar().
pid_t g_appender = -1;
void appendOnceFromAfar()
{
    if (g_appended)
        return;
    g_appended = true;
    g_appender = test::childWaitingInOpen(dataFilePath(QStringLiteral("NES.txt")), O_WRONLY | O_APPEND, [](int handle) {
        const QByteArray line = "Editor's line\r\n";
        return ::write(handle, line.constData(), size_t(line.size())) == line.size();
    });
    if (g_appender < 0)
        qFatal("the other writer's open did not come to wait");
}
bool appendedFromAfar()
{
    return test::endedWell(std::exchange(g_appender, -1));
}

void appendOnce()
{
    if (g_appended)
        return;
    g_appended = true;
    const QByteArray path = QFile::encodeName(dataFilePath(QStringLiteral("NES.txt")));
    const int handle = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const QByteArray line = "Editor's line\r\n";
    if (handle < 0 || ::write(handle, line.constData(), size_t(line.size())) != line.size())
        qFatal("the other writer's line could not be appended");
    ::close(handle);
}

} // namespace

void TestOtherWriters::aLineAddedInTheLastInstantIsKept_data()
{
    // Another writer appends a line to the list in place while the save's
    // new bytes are synced and about to take the list's name (a slow disk
    // or a USB stick makes that instant long), or, for a list written in
    // place, while its old bytes go into their copy: the list is looked at
    // again right then, so the save asks and the add takes the line in.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("list"); // "swapped", "renamed" (no swap of names there), "second name"
    // A list written in place is held for the program alone while it is
    // written: another program's append between the write and the cut waits
    // until the old bytes are back, and the save asks, the add takes the
    // line in.
    for (const char *button : {"save", "add"}) {
        for (const char *list : {"swapped", "renamed", "second name", "second name, before the cut"})
            QTest::addRow("%s, %s", button, list) << button << list;
    }
}

void TestOtherWriters::aLineAddedInTheLastInstantIsKept()
{
    QFETCH(QString, button);
    QFETCH(QString, list);
    const QByteArray earlier = "Alpha\r\nBravo\r\n";
    QVERIFY(writeDataFile("NES.txt", earlier));
    const bool secondName = list.startsWith(QLatin1String("second name"));
    if (secondName)
        QCOMPARE(::link(QFile::encodeName(dataFilePath("NES.txt")).constData(),
                        QFile::encodeName(dataFilePath("NES-second.txt")).constData()),
                 0);
    loadTarget("list");
    if (button == QLatin1String("save"))
        typeAtEndOfLine("list", 1, QStringLiteral(" EDITED"));
    g_appended = false;
    const bool beforeTheCut = list.endsWith(QLatin1String("before the cut"));
    if (beforeTheCut)
        SetBeforeCutCallForTesting(&appendOnceFromAfar);
    else
        SetBeforeReplacingCallForTesting(&appendOnce);
    SetExchangeUnsupportedForTesting(list == QLatin1String("renamed"));
    const auto restore = qScopeGuard([] {
        SetBeforeReplacingCallForTesting(nullptr);
        SetBeforeCutCallForTesting(nullptr);
        SetExchangeUnsupportedForTesting(false);
    });

    m_boxes.shown.clear();
    m_boxes.answers = {MessageAnswer::No};
    press("list", button);

    QVERIFY(g_appended);
    if (beforeTheCut)
        QVERIFY(appendedFromAfar());
    const QByteArray theirs = earlier + "Editor's line\r\n";
    if (button == QLatin1String("save")) {
        // Asked, the user wants the list shown as it is now.
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(m_boxes.shown[0].text.startsWith(
                     QStringLiteral("NES.txt has been changed by another program since it was shown here.")),
                 qPrintable(m_boxes.shown[0].text));
        QCOMPARE(readDataFile("NES.txt"), theirs);
    } else {
        // Nothing typed: the add takes the line in and goes on.
        QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
        QCOMPARE(readDataFile("NES.txt"), earlier + "Editor's line\r\nZelda\r\n");
    }
    QCOMPARE(fileTextOf(m_page->collectionView()->document()), QString::fromLatin1(readDataFile("NES.txt")));
    if (secondName)
        QCOMPARE(readDataFile("NES-second.txt"), readDataFile("NES.txt"));
    // Nothing of the write stays beside the list.
    QCOMPARE(QDir(dataFolder()).entryList({QStringLiteral(".NES*")}, QDir::Files | QDir::Hidden), QStringList());
}

namespace {

int g_appends = 0;
void appendEveryTime()
{
    ++g_appends;
    g_appended = false;
    appendOnce();
}

} // namespace

void TestOtherWriters::aListChangedAtEveryInstantIsNotAddedToForEver_data()
{
    QTest::addColumn<bool>("swapped"); // the names swapped, or the list moved aside (no swap of names there)
    QTest::newRow("swapped") << true;
    QTest::newRow("moved aside") << false;
}

void TestOtherWriters::aListChangedAtEveryInstantIsNotAddedToForEver()
{
    // Another program appends a line at every instant an add's new bytes
    // are about to take the list's name: the add gives up after as many
    // tries as it says, saying what is so, and every line of the other
    // program's stays. Where the names swapped, its new bytes stood in the
    // list's place each time for a moment: nothing says that nothing was
    // written.
    QFETCH(bool, swapped);
    QVERIFY(writeDataFile("NES.txt", "Alpha\r\n"));
    loadTarget("list");
    g_appends = 0;
    SetBeforeReplacingCallForTesting(&appendEveryTime);
    SetExchangeUnsupportedForTesting(!swapped);
    const auto restore = qScopeGuard([] {
        SetBeforeReplacingCallForTesting(nullptr);
        SetExchangeUnsupportedForTesting(false);
    });

    m_boxes.shown.clear();
    pressAdd("list", QStringLiteral("Zelda"));

    QCOMPARE(m_boxes.shown.size(), 1);
    const QString told = m_boxes.shown[0].text;
    const QString lead = QStringLiteral("The game could not be added; the view keeps its text.\n\nThe file could not be "
                                        "written:\n%1\nAnother program changed it while it was being saved")
                             .arg(QDir::toNativeSeparators(dataFilePath("NES.txt")));
    QVERIFY2(told.startsWith(lead), qPrintable(told));
    if (swapped) {
        QVERIFY2(!told.contains(QLatin1String("nothing was written")), qPrintable(told));
        QVERIFY2(told.contains(QLatin1String("may have seen it")), qPrintable(told));
        QVERIFY2(told.contains(QLatin1String("the file is as that program left it")), qPrintable(told));
    }
    const QRegularExpressionMatch tries =
        QRegularExpression(QStringLiteral("It was tried (\\d+) times, and each time another program had changed it "
                                          "first\\.$"))
            .match(told);
    QVERIFY2(tries.hasMatch(), qPrintable(told));
    QCOMPARE(tries.captured(1).toInt(), g_appends);
    const QByteArray file = readDataFile("NES.txt");
    QVERIFY(file.startsWith("Alpha\r\nEditor's line\r\n"));
    QCOMPARE(file.count("Editor's line"), g_appends);
    QVERIFY(!file.contains("Zelda"));
    QCOMPARE(QDir(dataFolder()).entryList({QStringLiteral(".NES*")}, QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(m_page->addButton()->text(), QStringLiteral("Add To Collection"));
}

void TestOtherWriters::aRestoreAsksAgainWhereAListChangedMeanwhile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<MessageAnswer>("second");
    for (const char *target : {"list", "amiibo"}) {
        for (const MessageAnswer second : {MessageAnswer::Ok, MessageAnswer::Cancel})
            QTest::addRow("%s, %s", target, second == MessageAnswer::Ok ? "OK" : "Cancel") << target << second;
    }
}

void TestOtherWriters::aRestoreAsksAgainWhereAListChangedMeanwhile()
{
    // Another program writes the list while the restore's question stands:
    // the OK was for the list as it stood then, so the question comes again.
    QFETCH(QString, target);
    QFETCH(MessageAnswer, second);
    const QString name = fileOf(target);
    QVERIFY(writeDataFile(name, "Earlier\r\n"));
    QVERIFY(writeDataFile(target == QLatin1String("amiibo") ? "Amiibobackup.txt" : "NESbackup.txt", "Backed up\r\n"));
    loadTarget(target);
    BoxWhileAnotherWrites box;
    box.meanwhile = [&] { QVERIFY(writeDataFile(name, "Later\r\n")); };
    box.answers = {MessageAnswer::Ok, second};
    setMessageBox(&box);
    const auto restore = qScopeGuard([this] { setMessageBox(&m_boxes); });

    pressRestore(target);

    QVERIFY(box.shown.size() >= 2);
    const QString question = QStringLiteral("You're about to delete your lists and replace them with your "
                                            "backups.\r\n\r\nDediredo Hoardlin will now restore your backups.\r\n\r\n");
    QCOMPARE(box.shown[0], question + name + QStringLiteral(" holds 1 line that its backup does not:\r\nEarlier"));
    QCOMPARE(box.shown[1], question + name +
                               QStringLiteral(" holds 1 line that its backup does not:\r\nLater\r\n\r\n") + name +
                               QStringLiteral(" was changed again while this question was open, so it stays as the other program left it."));
    QCOMPARE(readDataFile(name), second == MessageAnswer::Ok ? QByteArray("Backed up\r\n") : QByteArray("Later\r\n"));
}

void TestOtherWriters::touchingIsNoChange_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("what");
    for (const char *target : {"list", "notes", "amiibo"}) {
        for (const char *what : {"touched", "changed and changed back"})
            QTest::addRow("%s, %s", target, what) << target << what;
    }
}

void TestOtherWriters::touchingIsNoChange()
{
    // A sync tool that only sets the file's time, or an editor that saves
    // and then undoes, has changed no line: the save asks nothing.
    QFETCH(QString, target);
    QFETCH(QString, what);
    const QByteArray earlier = target == QLatin1String("notes") ? "Earlier" : "Earlier\r\n";
    QVERIFY(writeDataFile(fileOf(target), earlier));
    loadTarget(target);
    setShownText(target, QStringLiteral("Mine"));
    const QString path = dataFilePath(fileOf(target));
    if (what == QLatin1String("touched")) {
        struct timespec later[2] = {{0, UTIME_NOW}, {0, 0}};
        ::clock_gettime(CLOCK_REALTIME, &later[1]);
        later[1].tv_sec += 60;
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), later, 0), 0);
    } else {
        QVERIFY(writeDataFile(fileOf(target), "Theirs\r\n"));
        QVERIFY(writeDataFile(fileOf(target), earlier));
    }

    pressSave(target);
    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(readDataFile(fileOf(target)), target == QLatin1String("notes") ? QByteArray("Mine") : QByteArray("Mine\r\n"));
}

void TestOtherWriters::addAfterTheDataFolderWasDeleted_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("a page") << "list" << QByteArray("Metroid\r\nZelda\r\n");
    QTest::newRow("amiibo") << "amiibo" << QByteArray("Metroid | \r\nZelda | \r\n");
}

void TestOtherWriters::addAfterTheDataFolderWasDeleted()
{
    // The whole data folder goes while the program runs: an add makes it
    // again and writes what the window holds, the new line with it.
    QFETCH(QString, target);
    QFETCH(QByteArray, after);
    QVERIFY(writeDataFile(fileOf(target), target == QLatin1String("amiibo") ? "Metroid | \r\n" : "Metroid\r\n"));
    loadTarget(target);
    QVERIFY(QDir(dataFolder()).removeRecursively());

    pressAdd(target, QStringLiteral("Zelda"));
    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(readDataFile(fileOf(target)), after);
    QCOMPARE(shownText(target), QString::fromLatin1(after).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void TestOtherWriters::anOutsizedFileIsNamedAndLeftAlone_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("presses"); // each refused with a message naming the file
    QTest::addColumn<QString>("otherPage");   // a page of the same window that still adds
    QTest::newRow("list, one byte above") << "list" << kLargestFileRead + 1 << oneByteAbove()
                                          << QStringList{"add", "save", "restore"} << "SNES";
    QTest::newRow("list, 100 GiB") << "list" << k100GiB << hundredGiB()
                                   << QStringList{"add", "save", "restore"} << "SNES";
    QTest::newRow("notes, 100 GiB") << "notes" << k100GiB << hundredGiB()
                                    << QStringList{"save", "restore"} << "NES";
    QTest::newRow("amiibo, 100 GiB") << "amiibo" << k100GiB << hundredGiB()
                                     << QStringList{"add", "save", "restore"} << "";
}

void TestOtherWriters::anOutsizedFileIsNamedAndLeftAlone()
{
    // The window loads and names the file with its size; every press that
    // would read it or write over it says so again, and the file stays
    // exactly as it was.
    QFETCH(QString, target);
    QFETCH(qint64, size);
    QFETCH(QString, told);
    QFETCH(QStringList, presses);
    QFETCH(QString, otherPage);
    const bool amiibo = target == QLatin1String("amiibo");
    const QString name = fileOf(target);
    const QString path = dataFilePath(name);
    QVERIFY(writeDataFile("NES.txt", "Metroid\r\n"));
    QVERIFY(writeDataFile("NESbackup.txt", "Saved\r\n"));
    QVERIFY(writeDataFile("NESstuffbackup.txt", "Saved notes"));
    QVERIFY(writeDataFile("Amiibobackup.txt", "Saved | \r\n"));
    QVERIFY(writeDataFile(name, amiibo ? "Metroid | \r\n" : "Metroid\r\n"));
    QVERIFY(putInPlace(path, size));
    const QList<qint64> before = onDisk(path);
    const QStringList files = QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QString named = QDir::toNativeSeparators(path) + QLatin1Char('\n') + refusedReason(size, told);
    const QString cannotRead = QStringLiteral("The file could not be read:\n") + named;
    const QString cannotWrite = QStringLiteral("The file could not be written:\n") + named;

    loadTarget(target);
    QCOMPARE(m_boxes.shown.size(), 1);
    QVERIFY2(m_boxes.shown[0].text.contains(cannotRead), qPrintable(m_boxes.shown[0].text));

    for (const QString &press : presses) {
        m_boxes.shown.clear();
        if (press == QLatin1String("add")) {
            pressAdd(target, QStringLiteral("Zelda"));
            QCOMPARE(m_boxes.shown.size(), 1);
            QVERIFY2(m_boxes.shown[0].text.contains(cannotRead), qPrintable(m_boxes.shown[0].text));
        } else if (press == QLatin1String("save")) {
            setShownText(target, QStringLiteral("Typed"));
            pressSave(target);
            QCOMPARE(m_boxes.shown.size(), 1);
            QVERIFY2(m_boxes.shown[0].text.contains(cannotRead), qPrintable(m_boxes.shown[0].text));
        } else {
            pressRestore(target);
            QCOMPARE(m_boxes.shown.size(), 2); // the question, then why nothing was restored
            QCOMPARE(m_boxes.shown[1].text,
                     QStringLiteral("\"%1\" could not be written, so nothing has been restored; your lists are as "
                                    "they were.\n\n%2")
                         .arg(name, cannotWrite));
            QVERIFY(m_host.platformReloads.isEmpty());
            QCOMPARE(m_host.consoleAndAmiiboReloads, 0);
            if (target != QLatin1String("list")) // the list written first has its bytes back
                QCOMPARE(readDataFile("NES.txt"), QByteArray("Metroid\r\n"));
        }
        QCOMPARE(onDisk(path), before);
    }
    QCOMPARE(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System), files);

    // The rest of the window is unharmed.
    if (!otherPage.isEmpty()) {
        m_boxes.shown.clear();
        m_page = m_pages->page(otherPage);
        pressAdd(target, QStringLiteral("Zelda"));
        QVERIFY(m_boxes.shown.isEmpty());
        QCOMPARE(readDataFile(otherPage + QStringLiteral(".txt")),
                 otherPage == QLatin1String("NES") ? QByteArray("Metroid\r\nZelda\r\n") : QByteArray("Zelda\r\n"));
        QCOMPARE(onDisk(path), before);
    }
}

void TestOtherWriters::typedTextStaysWhenTheFileCannotBeRead_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("inPlace"); // what stands where the file should be
    QTest::addColumn<QString>("kept");    // what the message says of the typed text
    for (const char *inPlace : {"above the bound", "a folder"}) {
        QTest::addRow("list, %s", inPlace) << "list" << inPlace << "the view keeps";
        QTest::addRow("notes, %s", inPlace) << "notes" << inPlace << "the box keeps";
        QTest::addRow("amiibo, %s", inPlace) << "amiibo" << inPlace << "the view keeps";
    }
}

void TestOtherWriters::typedTextStaysWhenTheFileCannotBeRead()
{
    // Lines typed into a view whose file cannot be read: Save Changes (and
    // Add To Collection) write nothing, say so, and leave what was typed.
    QFETCH(QString, target);
    QFETCH(QString, inPlace);
    QFETCH(QString, kept);
    const QString path = dataFilePath(fileOf(target));
    QVERIFY(writeDataFile(fileOf(target), "Metroid\r\n"));
    if (inPlace == QLatin1String("a folder"))
        QVERIFY(QFile::remove(path) && QDir().mkpath(path + "/inside"));
    else
        QVERIFY(putInPlace(path, kLargestFileRead + 1));
    const QList<qint64> before = onDisk(path);
    loadTarget(target);
    QCOMPARE(m_boxes.shown.size(), 1);

    const QString typed = typeInto(target);
    QCOMPARE(shownText(target), typed);

    QStringList presses{"save", "save"};
    if (target != QLatin1String("notes"))
        presses << "add";
    for (const QString &button : presses) {
        m_boxes.shown.clear();
        press(target, button);
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY2(m_boxes.shown[0].text.contains(kept + (button == QLatin1String("add") ? " its text" : "")) &&
                     m_boxes.shown[0].text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(m_boxes.shown[0].text));
        QCOMPARE(shownText(target), typed);
        QCOMPARE(onDisk(path), before);
    }
    if (inPlace == QLatin1String("a folder"))
        QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"inside"});
}

void TestOtherWriters::typedTextGoesOnlyWhenTheUserSaysSo_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("answer");
    for (const char *target : {"list", "notes", "amiibo"}) {
        QTest::addRow("%s, write over it", target) << target << int(MessageAnswer::Yes);
        QTest::addRow("%s, show the file", target) << target << int(MessageAnswer::No);
        QTest::addRow("%s, change nothing", target) << target << int(MessageAnswer::Cancel);
    }
}

void TestOtherWriters::typedTextGoesOnlyWhenTheUserSaysSo()
{
    // Lines typed while the file was a folder; once it is a file again,
    // Save Changes asks before it writes the view over it or shows it.
    QFETCH(QString, target);
    QFETCH(int, answer);
    const QString name = fileOf(target);
    const QString path = dataFilePath(name);
    QVERIFY((!QFile::exists(path) || QFile::remove(path)) && QDir().mkpath(path + "/inside"));
    loadTarget(target);
    const QString typed = typeInto(target);
    m_boxes.shown.clear();
    pressSave(target);
    QCOMPARE(m_boxes.shown.size(), 1);
    QVERIFY(QDir(path).removeRecursively());
    const QByteArray file = target == QLatin1String("amiibo") ? "Metroid | \r\n" : "Metroid\r\n";
    QVERIFY(writeDataFile(name, file));

    for (int press = 0; press < 2; ++press) {
        m_boxes.shown.clear();
        m_boxes.answers = {MessageAnswer(answer)};
        pressSave(target);
        QCOMPARE(m_boxes.shown.size(), 1);
        QCOMPARE(m_boxes.shown[0].text,
                 name + QStringLiteral(" could not be read when it was to be shown here, so what is shown here is "
                                       "not the file: it may be text typed since. The file can be read now.\n\n") +
                     name + QStringLiteral(" holds 1 line that what is shown here does not:\n") +
                     QString::fromLatin1(file).chopped(2) +
                     QStringLiteral("\n\n"
                                    "Yes: save what is shown here over it (what the file holds now is lost).\n"
                                    "No: show the file as it is now (what is shown here is lost).\n"
                                    "Cancel: change nothing; what is shown here stays."));
        QCOMPARE(m_boxes.shown[0].style, int(kStyleExclamationYesNoCancel));
        if (answer == int(MessageAnswer::Yes)) {
            QCOMPARE(readDataFile(name), target == QLatin1String("notes") ? QByteArray("Typed one\r\nTyped two")
                                                                           : QByteArray("Typed one\r\nTyped two\r\n"));
            QCOMPARE(shownText(target), target == QLatin1String("notes") ? typed : typed + QLatin1Char('\n'));
            break;
        }
        QCOMPARE(readDataFile(name), file);
        if (answer == int(MessageAnswer::No)) {
            QCOMPARE(shownText(target), QString::fromLatin1(file).remove(QLatin1Char('\r')));
            break;
        }
        // Nothing changed: the next save asks again.
        QCOMPARE(shownText(target), typed);
    }
    // In step now: the next save asks nothing.
    if (answer != int(MessageAnswer::Cancel)) {
        m_boxes.shown.clear();
        pressSave(target);
        QCOMPARE(m_boxes.shown.size(), 0);
    }
}

void TestOtherWriters::anAddAsksBeforeTypedTextGoes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");        // the question's first paragraph
    QTest::addColumn<QString>("lacking");      // its second: the lines of the file a Yes drops
    QTest::addColumn<QByteArray>("fileAfter"); // the file after the add
    const struct {
        const char *answer;
        MessageAnswer value;
    } answers[] = {{"save it with the new entry", MessageAnswer::Yes},
                   {"drop it and add", MessageAnswer::No},
                   {"do nothing", MessageAnswer::Cancel}};
    for (const char *target : {"list", "amiibo"}) {
        const QString name = fileOf(target);
        // What the add puts in: Delta, with the box ticked.
        const QByteArray added = target == QLatin1String("amiibo") ? "Delta | * Sealed *\r\n" : "Delta | Cart Only\r\n";
        const QByteArray three = "Alpha\r\nBravo\r\nCharlie\r\n";
        const QByteArray edited = "Alpha\r\nBravo EDITED BY USER | Boxed\r\nCharlie\r\n" + added;
        const QString notSaved = QStringLiteral("What is shown here holds changes that are not saved in %1.").arg(name);
        const QString changed = QStringLiteral("What is shown here holds changes that are not saved, and %1 has been "
                                               "changed by another program since it was shown here.")
                                    .arg(name);
        const QString unreadable = QStringLiteral("%1 could not be read when it was to be shown here, so what is "
                                                  "shown here is not the file: it may be text typed since. The file "
                                                  "can be read now.")
                                       .arg(name);
        const QString bravo = QStringLiteral("%1 holds 1 line that what is shown here does not:\nBravo").arg(name);
        const QString three_lacking =
            QStringLiteral("%1 holds 3 lines that what is shown here does not:\nAlpha\nBravo\nCharlie").arg(name);
        const struct {
            const char *typed;
            QString asked;
            QString lacking;
            QByteArray yes, no, cancel;
        } cases[] = {
            {"a line edited", notSaved, bravo, edited, three + added, three},
            {"a line edited, and the file changed by another program", changed,
             QStringLiteral("%1 holds 2 lines that what is shown here does not:\nBravo\nEcho").arg(name), edited,
             three + added + "Echo\r\n", three + "Echo\r\n"},
            {"typed while the file could not be read", unreadable, three_lacking,
             added + "Typed one\r\nTyped two\r\n", three + added, three},
            {"typed while the file could not be read, Save Changes cancelled", unreadable, three_lacking,
             added + "Typed one\r\nTyped two\r\n", three + added, three},
        };
        for (const auto &c : cases) {
            for (const auto &a : answers) {
                const QByteArray after = a.value == MessageAnswer::Yes ? c.yes
                    : a.value == MessageAnswer::No                   ? c.no
                                                                     : c.cancel;
                QTest::addRow("%s, %s, %s", target, c.typed, a.answer)
                    << target << c.typed << int(a.value) << c.asked << c.lacking << after;
            }
        }
    }
}

void TestOtherWriters::anAddAsksBeforeTypedTextGoes()
{
    // Text in the view that its file does not hold: an add asks first, and
    // does what the user answers, in one write.
    QFETCH(QString, target);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(QString, lacking);
    QFETCH(QByteArray, fileAfter);
    const bool amiibo = target == QLatin1String("amiibo");
    const QString name = fileOf(target);
    const QString path = dataFilePath(name);
    const QByteArray three = "Alpha\r\nBravo\r\nCharlie\r\n";
    if (typed.startsWith(QLatin1String("a line edited"))) {
        QVERIFY(writeDataFile(name, three));
        loadTarget(target);
        typeAtEndOfLine(target, 1, QStringLiteral(" EDITED BY USER | Boxed"));
        if (typed.contains(QLatin1String("another program")))
            QVERIFY(writeDataFile(name, three + "Echo\r\n"));
    } else {
        QVERIFY((!QFile::exists(path) || QFile::remove(path)) && QDir().mkpath(path));
        loadTarget(target);
        QCOMPARE(m_boxes.shown.size(), 1); // the load told that the file cannot be read
        typeInto(target);
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(writeDataFile(name, three));
        if (typed.contains(QLatin1String("Save Changes"))) {
            m_boxes.answers = {MessageAnswer::Cancel};
            pressSave(target);
            QCOMPARE(m_boxes.shown.size(), 2);
            QVERIFY(m_boxes.shown[1].text.startsWith(asked));
        }
    }
    const QByteArray fileBefore = readDataFile(name);
    const QString shownBefore = shownText(target);
    boxOf(target)->setChecked(true);

    m_boxes.shown.clear();
    m_boxes.answers = {MessageAnswer(answer)};
    pressAdd(target, QStringLiteral("Delta"));

    QCOMPARE(m_boxes.shown.size(), 1);
    const QStringList question = m_boxes.shown[0].text.split(QStringLiteral("\n\n"));
    QCOMPARE(question.size(), 3);
    QCOMPARE(question[0], asked);
    QCOMPARE(question[1], lacking);
    const QString entry = amiibo ? QStringLiteral("the new amiibo") : QStringLiteral("the new game");
    const QStringList told = question[2].split(u'\n');
    QCOMPARE(told.size(), 3);
    QVERIFY2(told[0].startsWith(QStringLiteral("Yes: save what is shown here, with %1, ").arg(entry)),
             qPrintable(told[0]));
    QVERIFY2(told[1].startsWith(QStringLiteral("No: add %1 to the file as it is").arg(entry)), qPrintable(told[1]));
    QCOMPARE(told[2], QStringLiteral("Cancel: change nothing; what is shown here stays, and nothing is added."));
    QCOMPARE(m_boxes.shown[0].style, int(kStyleExclamationYesNoCancel));
    QCOMPARE(readDataFile(name), fileAfter);

    if (answer == int(MessageAnswer::Cancel)) {
        QCOMPARE(readDataFile(name), fileBefore);
        QCOMPARE(shownText(target), shownBefore);
        QVERIFY(boxOf(target)->isChecked());
        QCOMPARE(addButtonOf(target)->text(), QStringLiteral("Add To Collection"));
        if (!amiibo) {
            QCOMPARE(buttonColour(m_page->addButton()), buttonFaceColour());
            QVERIFY(!m_pages->feedbackTimer()->isRunning());
        }
        // Nothing changed: the next add asks the same again.
        m_boxes.shown.clear();
        m_boxes.answers = {MessageAnswer::Cancel};
        pressAdd(target, QStringLiteral("Delta"));
        QCOMPARE(m_boxes.shown.size(), 1);
        QVERIFY(m_boxes.shown[0].text.startsWith(asked + QStringLiteral("\n\n")));
        QCOMPARE(readDataFile(name), fileBefore);
        return;
    }
    // The view, the list and the count show the file as written.
    QCOMPARE(fileTextOf(viewOf(target)->document()), QString::fromLatin1(fileAfter));
    QVERIFY(!viewOf(target)->document()->isUndoAvailable());
    const QStringList lines = SplitCollectionLines(QString::fromLatin1(fileAfter));
    if (amiibo) {
        QCOMPARE(m_amiibo->listAmiibo().items(), lines);
        QCOMPARE(addButtonOf(target)->text(), QStringLiteral("Saved!!"));
    } else {
        QCOMPARE(m_page->sortedList().items(), lines);
        QCOMPARE(m_page->countBox()->text(), QStringLiteral("Total NES Games %1").arg(lines.size()));
        QCOMPARE(addButtonOf(target)->text(), QStringLiteral("Added and Saved!!"));
        QVERIFY(m_pages->feedbackTimer()->isRunning());
    }
    QVERIFY(!boxOf(target)->isChecked());
    // In step with the file: a save asks nothing and writes the same lines.
    m_boxes.shown.clear();
    pressSave(target);
    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(readDataFile(name), fileAfter);
}

void TestOtherWriters::nothingTypedAsksNothingAtAnAdd_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("what");
    for (const char *target : {"list", "amiibo"}) {
        for (const char *what : {"coloured, caret moved, all selected", "typed and taken back", "typed and undone",
                                 "typed and saved", "typed, then the file shown at Save Changes",
                                 "unreadable at the load, nothing typed"})
            QTest::addRow("%s, %s", target, what) << target << what;
    }
}

void TestOtherWriters::nothingTypedAsksNothingAtAnAdd()
{
    // The view holds what its file holds: its colours, the caret, a
    // selection, or an edit made and taken back are no unsaved text.
    QFETCH(QString, target);
    QFETCH(QString, what);
    const QString name = fileOf(target);
    const QString path = dataFilePath(name);
    const QByteArray file = "Alpha | Cart Only | * Sealed *\r\nBravo\r\n";
    if (what.startsWith(QLatin1String("unreadable"))) {
        QVERIFY((!QFile::exists(path) || QFile::remove(path)) && QDir().mkpath(path));
        loadTarget(target);
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(writeDataFile(name, file));
    } else {
        QVERIFY(writeDataFile(name, file));
        loadTarget(target);
    }
    QPlainTextEdit *view = viewOf(target);
    if (what.startsWith(QLatin1String("coloured"))) {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(view->textCursor().hasSelection());
    } else if (what == QLatin1String("typed and taken back")) {
        typeAtEndOfLine(target, 0, QStringLiteral("xy"));
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_Backspace);
    } else if (what == QLatin1String("typed and undone")) {
        typeAtEndOfLine(target, 0, QStringLiteral("xy"));
        while (view->document()->isUndoAvailable())
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    } else if (what == QLatin1String("typed and saved")) {
        typeAtEndOfLine(target, 1, QStringLiteral(" | boxed"));
        pressSave(target);
    } else if (what.contains(QLatin1String("shown at Save Changes"))) {
        typeAtEndOfLine(target, 1, QStringLiteral(" | boxed"));
        QVERIFY(writeDataFile(name, file + "Charlie\r\n"));
        m_boxes.answers = {MessageAnswer::No};
        pressSave(target);
        QCOMPARE(readDataFile(name), file + "Charlie\r\n");
    }
    const QByteArray before = readDataFile(name);

    m_boxes.shown.clear();
    m_boxes.answers.clear();
    pressAdd(target, QStringLiteral("Delta"));

    QVERIFY2(m_boxes.shown.isEmpty(), qPrintable(m_boxes.shown.value(0).text));
    const QByteArray after = readDataFile(name);
    QVERIFY(after.contains(target == QLatin1String("amiibo") ? "Delta | \r\n" : "Delta\r\n"));
    QCOMPARE(SplitCollectionLines(QString::fromLatin1(after)).size(),
             SplitCollectionLines(QString::fromLatin1(before)).size() + 1);
    QCOMPARE(fileTextOf(view->document()), QString::fromLatin1(after));
}

void TestOtherWriters::aChangedFileThatCannotBeShownLeavesTheView_data()
{
    QTest::addColumn<QString>("target");
    for (const char *target : {"list", "notes", "amiibo"})
        QTest::newRow(target) << target;
}

void TestOtherWriters::aChangedFileThatCannotBeShownLeavesTheView()
{
    // Another program leaves a file above the bound; asked, the user wants
    // the file shown, which cannot be: the view keeps its text.
    QFETCH(QString, target);
    const QString name = fileOf(target);
    QVERIFY(writeDataFile(name, "Earlier\r\n"));
    loadTarget(target);
    const QString typed = QStringLiteral("Mine");
    setShownText(target, typed);
    QVERIFY(putInPlace(dataFilePath(name), kLargestFileRead + 1));
    const QList<qint64> before = onDisk(dataFilePath(name));

    m_boxes.shown.clear();
    m_boxes.answers = {MessageAnswer::No};
    pressSave(target);
    QCOMPARE(m_boxes.shown.size(), 2);
    QVERIFY(m_boxes.shown[0].text.contains(QStringLiteral("has been changed by another program")));
    QVERIFY2(m_boxes.shown[1].text.contains(QStringLiteral("The file could not be read:")),
             qPrintable(m_boxes.shown[1].text));
    QCOMPARE(shownText(target), typed);
    QCOMPARE(onDisk(dataFilePath(name)), before);
}

void TestOtherWriters::aSaveNotYetSafeFromAPowerCutSaysSo_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("button");
    for (const char *target : {"list", "notes", "amiibo"})
        QTest::addRow("%s, save", target) << target << "save";
    QTest::newRow("list, add") << "list" << "add";
    QTest::newRow("amiibo, add") << "amiibo" << "add";
}

void TestOtherWriters::aSaveNotYetSafeFromAPowerCutSaysSo()
{
    // The data folder cannot be synced once the new file has the list's
    // name: the list holds the new text, and the user is told that a power
    // cut may yet undo it.
    QFETCH(QString, target);
    QFETCH(QString, button);
    const QString name = fileOf(target);
    QVERIFY(writeDataFile(name, target == QLatin1String("amiibo") ? "Earlier | \r\n" : "Earlier\r\n"));
    loadTarget(target);
    if (button == QLatin1String("save"))
        setShownText(target, QStringLiteral("Mine"));
    SetFolderSyncCallForTesting([](int) {
        errno = EIO;
        return -1;
    });
    const auto restore = qScopeGuard([] { SetFolderSyncCallForTesting(nullptr); });

    m_boxes.shown.clear();
    press(target, button);
    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_boxes.shown[0].text,
             QStringLiteral("The file was written, but it may not survive a power cut:\n%1\nIt holds the new text, "
                            "but its folder could not be put on the disk (%2), so a power cut soon may undo this "
                            "save.")
                 .arg(QDir::toNativeSeparators(dataFilePath(name)), qt_error_string(EIO)));
    QVERIFY(readDataFile(name).contains(button == QLatin1String("save") ? "Mine" : "Zelda"));
    // Written all the same: the next save finds the file in step.
    SetFolderSyncCallForTesting(nullptr);
    m_boxes.shown.clear();
    pressSave(target);
    QCOMPARE(m_boxes.shown.size(), 0);
}

void TestOtherWriters::anUnreadableBackupIsNotRestored_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("told");
    QTest::newRow("list backup, 100 GiB") << "list" << "NESbackup.txt" << k100GiB << hundredGiB();
    QTest::newRow("notes backup, one byte above")
        << "list" << "NESstuffbackup.txt" << kLargestFileRead + 1 << oneByteAbove();
    QTest::newRow("amiibo backup, 100 GiB") << "amiibo" << "Amiibobackup.txt" << k100GiB
                                            << hundredGiB();
    // Nothing writes into it: a restore that waited on it would never end.
    QTest::newRow("list backup, a pipe") << "list" << "NESbackup.txt" << kPipe << "";
}

void TestOtherWriters::anUnreadableBackupIsNotRestored()
{
    QFETCH(QString, target);
    QFETCH(QString, backup);
    QFETCH(qint64, size);
    QFETCH(QString, told);
    const QMap<QString, QByteArray> live = {
        {"NES.txt", "Metroid\r\n"}, {"NESstuff.txt", "Console"}, {"Amiibo.txt", "Metroid | \r\n"}};
    for (auto it = live.begin(); it != live.end(); ++it)
        QVERIFY(writeDataFile(it.key(), it.value()));
    for (const char *name : {"NESbackup.txt", "NESstuffbackup.txt", "Amiibobackup.txt"})
        QVERIFY(writeDataFile(name, "Saved\r\n"));
    const QString path = dataFilePath(backup);
    QVERIFY(putInPlace(path, size));
    const QList<qint64> before = onDisk(path);
    loadTarget(target);
    QVERIFY(m_boxes.shown.isEmpty());

    pressRestore(target);

    QCOMPARE(m_boxes.shown.size(), 2);
    QCOMPARE(m_boxes.shown[1].text,
             QStringLiteral("\"%1\" could not be read, so nothing has been restored; your lists are as they were.\n\n"
                            "The file could not be read:\n%2\n%3")
                 .arg(backup, QDir::toNativeSeparators(path), refusedReason(size, told)));
    for (auto it = live.begin(); it != live.end(); ++it)
        QCOMPARE(readDataFile(it.key()), it.value());
    QCOMPARE(onDisk(path), before);
    QVERIFY(m_host.platformReloads.isEmpty());
    QCOMPARE(m_host.consoleAndAmiiboReloads, 0);
    QCOMPARE(shownText(target), QStringLiteral("Metroid") + (target == QLatin1String("amiibo") ? " | \n" : "\n"));
}

namespace {

// A third program that renames its own version over the list once, in the
// moment a save's new version holds the name; whether that was so.
bool g_thirdRenamed = false;
bool g_thirdSawTheNewVersion = false;
void thirdRenamesOnce()
{
    if (g_thirdRenamed)
        return;
    g_thirdRenamed = true;
    const QString list = dataFilePath(QStringLiteral("NES.txt"));
    g_thirdSawTheNewVersion = test::readBytes(list).contains("mine");
    const QString theirs = dataFilePath(QStringLiteral("third's"));
    if (!test::writeBytes(theirs, "Third's line\r\n") ||
        ::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(list).constData()) != 0)
        qFatal("the third program could not rename its version");
}

} // namespace

void TestOtherWriters::aSaveNamesTheVersionATakeBackKept()
{
    // Another program appends a line right before a save's new version
    // takes the list's name, and a third renames its own version over the
    // list while the new one holds it: the new version is taken back, and
    // the third's version stays beside the list. Asked again, and answered
    // Yes, the save goes through; its words name that version, which holds
    // the third's line.
    QVERIFY(writeDataFile(QStringLiteral("NES.txt"), "a\r\nb\r\n"));
    loadTarget(QStringLiteral("list"));
    setShownText(QStringLiteral("list"), QStringLiteral("a\nb\nmine"));
    g_appended = false;
    g_thirdRenamed = false;
    g_thirdSawTheNewVersion = false;
    SetBeforeSwapCallForTesting(&appendOnce);
    SetAfterSwapCallForTesting(&thirdRenamesOnce);
    const auto seams = qScopeGuard([] {
        SetBeforeSwapCallForTesting(nullptr);
        SetAfterSwapCallForTesting(nullptr);
    });

    m_boxes.answers = {MessageAnswer::Yes};
    pressSave(QStringLiteral("list"));
    if (!g_thirdSawTheNewVersion)
        QSKIP("this file system does not swap two names in one step");

    const QStringList kept =
        QDir(dataFolder()).entryList({QStringLiteral(".NES.txt.saving-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readDataFile(kept[0]), QByteArray("Third's line\r\n"));
    QCOMPARE(readDataFile(QStringLiteral("NES.txt")), QByteArray("a\r\nb\r\nmine\r\n"));
    QVERIFY(!m_boxes.shown.isEmpty());
    QVERIFY2(m_boxes.shown.last().text.contains(kept[0]), qPrintable(m_boxes.shown.last().text));
}

QTEST_MAIN(TestOtherWriters)
#include "tst_otherwriters.moc"
