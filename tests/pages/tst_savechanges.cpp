// Save Changes of the collection view and of the notes, on real pages.
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QPlainTextEdit>

#include "PageTestSupport.h"
#include "collection/CollectionFile.h"
#include "pages/CollectionView.h"
#include "pages/FeedbackTimer.h"
#include "platform/Codec.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"

using namespace hoardlin;
using namespace hoardlin::test;

// Each test runs on pages built fresh by init and torn down by cleanup; m_boxes records every
// message box shown and supplies queued answers, so a test can check what the user was told and
// answer for them.
class TestSaveChanges : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void viewText_data();
    void viewText();
    void lineFeedInsideAnEntrySurvives();
    void savedViewKeepsNoUndo();
    void countTextsOfSave();
    void missingFileIsWritten();
    void failedWriteKeepsTheEdit();
    void gameAndWatchSavesOncePerPress();
    void notes_data();
    void notes();
    void notesFailedWrite();
    void unreadableNotesAreNeverWrittenOver();

private:
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
};

// A failed QVERIFY inside init stops the test before its body runs, so no test works on half-built
// pages.
void TestSaveChanges::init()
{
    QVERIFY(setUpPages());
}

void TestSaveChanges::cleanup()
{
    tearDownPages();
}

// Each row gives the text put in the view, the bytes the save must leave on disk and the entry
// count. For example, "Zelda\nmario\nContra" is sorted without regard to case into Contra, mario,
// Zelda, and each entry is ended with CR LF.
void TestSaveChanges::viewText_data()
{
    QTest::addColumn<QString>("typed"); // as the view's plain text is set
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::newRow("reverse order") << "Zelda\nmario\nContra" << QByteArray("Contra\r\nmario\r\nZelda\r\n") << 3;
    // A blank line is an entry of its own: it sorts first, is written as a bare CR LF and is
    // counted, giving 3.
    QTest::newRow("blank line") << "b game\n\na game" << QByteArray("\r\na game\r\nb game\r\n") << 3;
    QTest::newRow("one final line end") << "b\na\n" << QByteArray("a\r\nb\r\n") << 2;
    // One final line end adds no entry, but a second one leaves an empty last entry, which sorts
    // first and is counted.
    QTest::newRow("two final line ends") << "b\na\n\n" << QByteArray("\r\na\r\nb\r\n") << 3;
    QTest::newRow("lone CR") << "b\ra" << QByteArray("a\r\nb\r\n") << 2;
    QTest::newRow("CR LF") << "b\r\na" << QByteArray("a\r\nb\r\n") << 2;
    // Entries equal but for case are all kept, in the order typed, rather than merged.
    QTest::newRow("equal lines") << "Mario\nmario\nMario" << QByteArray("Mario\r\nmario\r\nMario\r\n") << 3;
    QTest::newRow("trailing blanks and tabs") << "b \t\na" << QByteArray("a\r\nb \t\r\n") << 2;
    // The text is written in Windows-1252, so the bullet becomes byte 0x95 and the no-break space
    // byte 0xA0.
    QTest::newRow("bullet and no-break space") << "\u2022 caf\u00A0e" << QByteArray("\x95 caf\xA0" "e\r\n") << 1;
    QTest::newRow("outside the code page") << "\u65E5\u672C" << QByteArray("??\r\n") << 1;
    // In order and ended: the view shows the file already, but for what the
    // code page cannot hold.
    QTest::newRow("in order") << "a\nb\n" << QByteArray("a\r\nb\r\n") << 2;
    QTest::newRow("in order, outside the code page") << "a\nz\u65E5\n" << QByteArray("a\r\nz?\r\n") << 2;
    // An empty view writes an empty file and counts no games.
    QTest::newRow("empty view") << "" << QByteArray() << 0;
}

// Beyond the bytes written, the test checks that the list, the count box and the view are all
// refreshed from the file as written, and that the button shows its green "Saved!!" feedback with
// the timer running.
void TestSaveChanges::viewText()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    // The file starts with an entry the view no longer has, so the check on the bytes shows the
    // save replaces the file rather than adding to it.
    QVERIFY(writeDataFile("SNES.txt", "Old game\r\n"));
    PlatformPage *page = load(WindowKind::Consoles).page("SNES");
    page->collectionView()->setPlainText(typed);

    click(page->saveListButton());

    QCOMPARE(readDataFile("SNES.txt"), file);
    QCOMPARE(page->sortedList().count(), count);
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total SNES Games %1").arg(count));
    // The view shows the file as written, characters the code page cannot
    // hold as the "?" the file has; the list holds its lines.
    QCOMPARE(fileTextOf(page->collectionView()->document()), decodeWindows1252(file));
    QCOMPARE(page->sortedList().items(), SplitCollectionLines(decodeWindows1252(file)));
    // After the refresh the cursor is back at the start of the view.
    QCOMPARE(page->collectionView()->textCursor().position(), 0);
    QCOMPARE(page->saveListButton()->text(), QStringLiteral("Saved!!"));
    QCOMPARE(buttonColour(page->saveListButton()), QColor(0x00, 0xC0, 0x00));
    QVERIFY(m_pages->feedbackTimer()->isRunning());
}

// In "b first\nb second" the lone LF does not split the entry, so the file holds two entries, and
// that entry sorts after "a game" with its LF kept as it was.
void TestSaveChanges::lineFeedInsideAnEntrySurvives()
{
    // A lone LF stays inside its entry, through the view and back.
    QVERIFY(writeDataFile("N64.txt", "b first\nb second\r\na game\r\n"));
    PlatformPage *page = load(WindowKind::Consoles).page("N64");
    QCOMPARE(page->sortedList().count(), 2);
    click(page->saveListButton());
    QCOMPARE(readDataFile("N64.txt"), QByteArray("a game\r\nb first\nb second\r\n"));
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total N64 Games 2"));
}

void TestSaveChanges::savedViewKeepsNoUndo()
{
    // Typed in sorted order, so the file written reads back as the view
    // already shows it: the view is still refreshed from the file, and Undo
    // must not take it away from what the file holds.
    QVERIFY(writeDataFile("NES.txt", "Contra\r\n"));
    PlatformPage *page = load(WindowKind::Consoles).page("NES");
    QPlainTextEdit *view = page->collectionView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, "Zelda");
    QTest::keyClick(view, Qt::Key_Return);
    // This precondition shows the typing made Undo available, so the check after the save proves
    // the save is what cleared it.
    QVERIFY(view->document()->isUndoAvailable());

    click(page->saveListButton());
    const QByteArray saved("Contra\r\nZelda\r\n");
    QCOMPARE(readDataFile("NES.txt"), saved);
    QVERIFY(!view->document()->isUndoAvailable());
    // Ctrl+Z after the save must leave the view equal to the saved bytes.
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(encodeWindows1252(fileTextOf(view->document())), saved);
}

// The count box uses a display name that can differ from the page key: Wiiu shows as "Wii U" and
// SW as "NS".
void TestSaveChanges::countTextsOfSave()
{
    QVERIFY(writeDataFile("Wiiu.txt", "b\r\na\r\n"));
    WindowPages &pages = load(WindowKind::Consoles);
    click(pages.page("Wiiu")->saveListButton());
    QCOMPARE(pages.page("Wiiu")->countBox()->text(), QStringLiteral("Total Wii U Games 2"));
    click(pages.page("SW")->saveListButton());
    QCOMPARE(pages.page("SW")->countBox()->text(), QStringLiteral("Total NS Games 0"));
}

// The file is removed after the page has loaded, so the save must create it and must not report an
// error.
void TestSaveChanges::missingFileIsWritten()
{
    PlatformPage *page = load(WindowKind::Handhelds).page("DS");
    QVERIFY(QFile::remove(dataFilePath("DS.txt")));
    page->collectionView()->setPlainText("Nintendogs");
    click(page->saveListButton());
    QCOMPARE(readDataFile("DS.txt"), QByteArray("Nintendogs\r\n"));
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestSaveChanges::failedWriteKeepsTheEdit()
{
    QVERIFY(writeDataFile("GB.txt", "Tetris\r\n"));
    PlatformPage *page = load(WindowKind::Handhelds).page("GB");
    QVERIFY(QFile::remove(dataFilePath("GB.txt")));
    // A directory in the file's place makes the write fail.
    QVERIFY(QDir().mkpath(dataFilePath("GB.txt")));
    page->collectionView()->setPlainText("Tetris\nKirby");

    click(page->saveListButton());

    // Exactly one message box appears, and it names the file's path in native separators.
    QCOMPARE(m_boxes.shown.size(), 1);
    QVERIFY(m_boxes.shown[0].text.contains(QDir::toNativeSeparators(dataFilePath("GB.txt"))));
    QCOMPARE(page->collectionView()->toPlainText(), QStringLiteral("Tetris\nKirby"));
    // The list and the count keep the last saved state, while the view keeps the unsaved edit, so
    // nothing typed is lost.
    QCOMPARE(page->sortedList().items(), QStringList{"Tetris"});
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total GB Games 1"));
    QCOMPARE(page->saveListButton()->text(), QStringLiteral("Save Changes"));
    QVERIFY(!m_pages->feedbackTimer()->isRunning());
}

void TestSaveChanges::gameAndWatchSavesOncePerPress()
{
    PlatformPage *page = load(WindowKind::Handhelds).page("GW");
    // The Game & Watch button is checkable. After a press it must be unchecked again and still
    // save the sorted list, so each press saves once.
    QCOMPARE(page->saveListButton()->objectName(), QStringLiteral("chkSaveChangesGW"));
    page->collectionView()->setPlainText("Octopus\nBall");
    click(page->saveListButton());
    QCOMPARE(readDataFile("GW.txt"), QByteArray("Ball\r\nOctopus\r\n"));
    QVERIFY(!page->saveListButton()->isChecked());
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total GW Games 2"));
}

// Notes are written as typed: they are not sorted, LF becomes CR LF, no final line end is added,
// tags stay literal and the bullet becomes 0x95.
void TestSaveChanges::notes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("several lines") << "NES & cables\n<AV> adapter > RF\n\n\u2022 spare pad"
                                   << QByteArray("NES & cables\r\n<AV> adapter > RF\r\n\r\n\x95 spare pad");
    QTest::newRow("final line end") << "one\n" << QByteArray("one\r\n");
    QTest::newRow("tags as typed") << "<PRE>kept</PRE>" << QByteArray("<PRE>kept</PRE>");
    QTest::newRow("empty") << "" << QByteArray();
}

void TestSaveChanges::notes()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, file);
    // The notes file is removed first, so a save has to create it.
    QVERIFY(QFile::remove(dataFilePath("3DSstuff.txt"))); // saving makes it
    {
        PlatformPage *page = load(WindowKind::Handhelds).page("3DS");
        // Processing pending events lets the page finish loading its notes before the text is set.
        QCoreApplication::processEvents();
        page->accessoriesText()->setPlainText(typed);
        click(page->saveNotesButton());
        QCOMPARE(readDataFile("3DSstuff.txt"), file);
        QCOMPARE(page->saveNotesButton()->text(), QStringLiteral("Saved!!"));
        QVERIFY(m_pages->feedbackTimer()->isRunning());
        // A second press writes the same bytes again.
        click(page->saveNotesButton());
        QCOMPARE(readDataFile("3DSstuff.txt"), file);
    }
    // A new load gives the same text back.
    PlatformPage *page = load(WindowKind::Handhelds).page("3DS");
    // QTRY_COMPARE keeps processing events until the reloaded notes appear, since they arrive
    // after load returns.
    QTRY_COMPARE(page->accessoriesText()->toPlainText(), typed);
}

void TestSaveChanges::notesFailedWrite()
{
    QVERIFY(writeDataFile("SNESstuff.txt", "kept"));
    PlatformPage *page = load(WindowKind::Consoles).page("SNES");
    // The test waits for the notes to load before replacing the file with a directory, so the
    // failure comes from the write and not from the read.
    QTRY_COMPARE(page->accessoriesText()->toPlainText(), QStringLiteral("kept"));
    QVERIFY(QFile::remove(dataFilePath("SNESstuff.txt")));
    QVERIFY(QDir().mkpath(dataFilePath("SNESstuff.txt")));
    page->accessoriesText()->setPlainText("new notes");
    click(page->saveNotesButton());
    // The failed write shows one box, keeps the typed text and leaves the button label as it was.
    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(page->accessoriesText()->toPlainText(), QStringLiteral("new notes"));
    QCOMPARE(page->saveNotesButton()->text(), QStringLiteral("Save Changes"));
}

void TestSaveChanges::unreadableNotesAreNeverWrittenOver()
{
    // A folder in the notes file's place cannot be read.
    QVERIFY(QFile::remove(dataFilePath("GBstuff.txt")));
    QVERIFY(QDir().mkpath(dataFilePath("GBstuff.txt")));
    PlatformPage *page = load(WindowKind::Handhelds).page("GB");
    // The failed read shows its box while the notes load, so the test waits for it.
    QTRY_COMPARE(m_boxes.shown.size(), 1);
    page->accessoriesText()->setPlainText("typed while the file was away");

    // Readable again: asked, the user has the file shown, and nothing is
    // written.
    QVERIFY(QDir(dataFilePath("GBstuff.txt")).removeRecursively());
    QVERIFY(writeDataFile("GBstuff.txt", "Game Boy Pocket, yellow\r\nLink cable"));
    // The user answers No at the save's question. The file stays untouched, the box is refilled
    // from the file in place of the typed text, and a second message box has been shown.
    m_boxes.answers = {MessageAnswer::No};
    click(page->saveNotesButton());
    QCOMPARE(readDataFile("GBstuff.txt"), QByteArray("Game Boy Pocket, yellow\r\nLink cable"));
    QCOMPARE(page->accessoriesText()->toPlainText(), QStringLiteral("Game Boy Pocket, yellow\nLink cable"));
    QCOMPARE(m_boxes.shown.size(), 2);

    // From then on a save writes the box.
    page->accessoriesText()->appendPlainText("Carry case");
    // Once the notes have been read, a save writes the box as usual, joining the appended line
    // with CR LF.
    click(page->saveNotesButton());
    QCOMPARE(readDataFile("GBstuff.txt"), QByteArray("Game Boy Pocket, yellow\r\nLink cable\r\nCarry case"));
}

// QTEST_MAIN creates the application object the widgets need before the tests run.
QTEST_MAIN(TestSaveChanges)
#include "tst_savechanges.moc"
