// Add To Collection on real pages: the line built, the one-box test, the
// file, list, view and count kept in step, and a failed write.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QPlainTextEdit>

#include "PageTestSupport.h"
#include "collection/CollectionFile.h"
#include "pages/FeedbackTimer.h"
#include "collection/PageSpec.h"
#include "pages/CollectionView.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"

using namespace hoardlin;
using namespace hoardlin::test;

// Every test clicks the page's add button through add() and then checks the file bytes, the sorted
// list, the count box, the view and the button's feedback together, with m_boxes recording the
// message boxes shown.
class TestAddToCollection : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lineShapes_data();
    void lineShapes();
    void twoTickedBoxesAreRefused_data();
    void twoTickedBoxesAreRefused();
    void anAddThatDoesNotGoThroughNeverSaysAdded_data();
    void anAddThatDoesNotGoThroughNeverSaysAdded();
    void boxesOnAnotherPageDoNotCount();
    void countTextsOfAdd_data();
    void countTextsOfAdd();
    void outOfOrderFileIsWrittenSortedAndDroppedEditsVanish();
    void deletedFileIsWrittenAnew();
    void failedWriteKeepsEverything();
    void unreadableFileIsNeverWrittenOver();
    void pastedLineEndsKeepListAndFileInStep();
    void theViewShowsTheFileAfterEveryAdd_data();
    void theViewShowsTheFileAfterEveryAdd();

private:
    void add(PlatformPage *page) { QTest::mouseClick(page->addButton(), Qt::LeftButton); }
};

void TestAddToCollection::init()
{
    // Wrapped in QVERIFY so that a page setup failure fails at init rather than in the first check
    // that uses the pages.
    QVERIFY(setUpPages());
}

void TestAddToCollection::cleanup()
{
    tearDownPages();
}

void TestAddToCollection::lineShapes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("box"); // -1: none
    QTest::addColumn<QByteArray>("file");
    const QString row = QStringLiteral("\u2022 1942 | Capcom | Nov. 1986");
    QTest::newRow("box, no note") << "NES" << row << "" << int(kOnly)
                                  << QByteArray("\x95 1942 | Capcom | Nov. 1986 | Cart Only\r\n");
    QTest::newRow("box and note") << "NES" << row << "boxed, mint" << int(kSealed)
                                  << QByteArray("\x95 1942 | Capcom | Nov. 1986 | boxed, mint | * Sealed *\r\n");
    QTest::newRow("note, no box") << "NES" << row << "loose" << -1
                                  << QByteArray("\x95 1942 | Capcom | Nov. 1986 | loose\r\n");
    QTest::newRow("neither") << "NES" << row << "" << -1 << QByteArray("\x95 1942 | Capcom | Nov. 1986\r\n");
    QTest::newRow("note of blanks") << "NES" << row << "   " << int(kComplete)
                                    << QByteArray("\x95 1942 | Capcom | Nov. 1986 |     | * Complete *\r\n");
    // With the combo untouched, the NES row writes a space after the leading mark and the VB row
    // does not, so the two expected files differ by that space.
    QTest::newRow("untouched combo") << "NES" << QString() << "" << -1 << QByteArray("\x95 \r\n");
    QTest::newRow("untouched Virtual Boy combo") << "VB" << QString() << "" << -1 << QByteArray("\x95\r\n");
    // The trailing blank in the combo text is kept, so two spaces come before the separator.
    QTest::newRow("Switch trailing blank")
        << "SW" << QStringLiteral("\u2022 1 2 Switch | Dediredo | Mar. 3, 2017 | Launch Title ") << ""
        << int(kBoxOrCase)
        << QByteArray("\x95 1 2 Switch | Dediredo | Mar. 3, 2017 | Launch Title  | Cart & Case\r\n");
    // The same box index writes a different word per page: kBoxOrCase gives "Cart & Case" here and
    // "Cart & Box" on GBC, and kOnly gives "Cart Only" on NES and "Disc Only" on Wii.
    QTest::newRow("Game & Watch word") << "GW" << QStringLiteral("\u2022 Ball") << "" << int(kManual)
                                       << QByteArray("\x95 Ball | Game & Manual\r\n");
}

void TestAddToCollection::lineShapes()
{
    QFETCH(QString, code);
    QFETCH(QString, combo);
    QFETCH(QString, note);
    QFETCH(int, box);
    QFETCH(QByteArray, file);
    PlatformPage *page = load(pageSpec(code)->window).page(code);
    // A null combo text leaves the combo as loaded, which differs from setting it to an empty
    // string.
    if (!combo.isNull())
        page->catalogueCombo()->setEditText(combo);
    page->infoBox()->setText(note);
    if (box >= 0)
        page->conditionBox(box)->setChecked(true);
    const QString comboBefore = page->catalogueCombo()->currentText();

    add(page);

    // The expected file of one line and the list count of one mean each of these pages starts with
    // an empty list.
    QCOMPARE(readDataFile(pageSpec(code)->collectionFile()), file);
    QCOMPARE(page->sortedList().count(), 1);
    // A good add shows the green caption, clears every condition box, keeps the note and combo
    // texts, starts the feedback timer and puts the view's cursor at the start.
    QCOMPARE(page->addButton()->text(), QStringLiteral("Added and Saved!!"));
    QCOMPARE(buttonColour(page->addButton()), QColor(0x00, 0xC0, 0x00));
    for (int i = 0; i < kConditionCount; ++i)
        QVERIFY(!page->conditionBox(i)->isChecked());
    // The note and the combo keep their texts.
    QCOMPARE(page->infoBox()->text(), note);
    QCOMPARE(page->catalogueCombo()->currentText(), comboBefore);
    QVERIFY(m_pages->feedbackTimer()->isRunning());
    QCOMPARE(page->collectionView()->textCursor().position(), 0);
}

void TestAddToCollection::twoTickedBoxesAreRefused_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("Only and Sealed") << int(kOnly) << int(kSealed);
    QTest::newRow("Manual and Complete") << int(kManual) << int(kComplete);
}

// Two ticked boxes stop the add before any write. Exactly one warning box is shown, both boxes
// stay ticked, and the file, list, view, count, caption and timer are unchanged.
void TestAddToCollection::twoTickedBoxesAreRefused()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QVERIFY(writeDataFile("N64.txt", "Zelda\r\nMario\r\n"));
    PlatformPage *page = load(WindowKind::Consoles).page("N64");
    page->catalogueCombo()->setEditText("\u2022 Star Fox 64");
    page->conditionBox(first)->setChecked(true);
    page->conditionBox(second)->setChecked(true);
    const QString viewBefore = page->collectionView()->toPlainText();

    add(page);

    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(m_boxes.shown[0].text, QStringLiteral("Please Select Only One Check Box At A Time."));
    QCOMPARE(m_boxes.shown[0].style, 48);
    QCOMPARE(m_boxes.shown[0].title, QStringLiteral("Dediredo Hoardlin Alert"));
    QVERIFY(page->conditionBox(first)->isChecked());
    QVERIFY(page->conditionBox(second)->isChecked());
    QCOMPARE(readDataFile("N64.txt"), QByteArray("Zelda\r\nMario\r\n"));
    QCOMPARE(page->sortedList().count(), 2);
    QCOMPARE(page->collectionView()->toPlainText(), viewBefore);
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total N64 Games 2"));
    QCOMPARE(page->addButton()->text(), QStringLiteral("Add To Collection"));
    QCOMPARE(buttonColour(page->addButton()), buttonFaceColour());
    QVERIFY(!m_pages->feedbackTimer()->isRunning());
    // The feedback bar stays visible within the window even though no feedback is running.
    QVERIFY(page->feedbackBar()->isVisibleTo(m_window.get()));
}

void TestAddToCollection::anAddThatDoesNotGoThroughNeverSaysAdded_data()
{
    QTest::addColumn<bool>("addedJustBefore"); // an add went through a moment before
    QTest::addColumn<bool>("twoBoxes");         // else: the file cannot be written
    QTest::newRow("two boxes") << false << true;
    QTest::newRow("two boxes, just after an add") << true << true;
    QTest::newRow("the file cannot be written") << false << false;
    QTest::newRow("the file cannot be written, just after an add") << true << false;
}

// While the warning is open and after it, the button reads as it always does:
// "Added and Saved!!" on green is said of an add that went through alone.
void TestAddToCollection::anAddThatDoesNotGoThroughNeverSaysAdded()
{
    QFETCH(bool, addedJustBefore);
    QFETCH(bool, twoBoxes);
    PlatformPage *page = load(WindowKind::Handhelds).page("GBA");
    // For this test, the watching double replaces m_boxes and records the add button's caption and
    // colour each time a box is shown. It is swapped back before the checks.
    ButtonWatchingBoxes boxes;
    boxes.button = page->addButton();
    setMessageBox(&boxes);
    // The recorded look is the caption, " on ", then the colour name from QColor::name, for
    // example "Add To Collection on #rrggbb".
    const QString face = QStringLiteral("Add To Collection on ") + buttonFaceColour().name();
    page->catalogueCombo()->setEditText("Metroid Fusion");
    if (addedJustBefore) {
        add(page);
        QCOMPARE(page->addButton()->text(), QStringLiteral("Added and Saved!!"));
        QVERIFY(m_pages->feedbackTimer()->isRunning());
    }
    const QByteArray fileBefore = readDataFile("GBA.txt");
    if (twoBoxes) {
        page->conditionBox(kManual)->setChecked(true);
        page->conditionBox(kSealed)->setChecked(true);
    } else {
        // A folder put in the file's place makes the write fail.
        QVERIFY(QFile::remove(dataFilePath("GBA.txt")));
        QVERIFY(QDir().mkpath(dataFilePath("GBA.txt")));
    }

    add(page);

    setMessageBox(&m_boxes);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.looks, QStringList{face});
    QCOMPARE(page->addButton()->text(), QStringLiteral("Add To Collection"));
    QCOMPARE(buttonColour(page->addButton()), buttonFaceColour());
    // Only the two-box case still has a readable file to compare, since the other case leaves a
    // folder there.
    if (twoBoxes)
        QCOMPARE(readDataFile("GBA.txt"), fileBefore);
    // The list holds only adds that went through: one if the earlier add ran, none otherwise.
    QCOMPARE(page->sortedList().count(), addedJustBefore ? 1 : 0);
}

void TestAddToCollection::boxesOnAnotherPageDoNotCount()
{
    WindowPages &pages = load(WindowKind::Handhelds);
    // Boxes ticked on GB in the same window don't trip the one-box check on GBC, and GB's boxes
    // stay ticked afterwards.
    pages.page("GB")->conditionBox(kOnly)->setChecked(true);
    pages.page("GB")->conditionBox(kSealed)->setChecked(true);
    PlatformPage *gbc = pages.page("GBC");
    gbc->catalogueCombo()->setEditText("\u2022 Tetris DX");
    gbc->conditionBox(kBoxOrCase)->setChecked(true);
    add(gbc);
    QVERIFY(m_boxes.shown.isEmpty());
    QCOMPARE(readDataFile("GBC.txt"), QByteArray("\x95 Tetris DX | Cart & Box\r\n"));
    QVERIFY(pages.page("GB")->conditionBox(kOnly)->isChecked());
}

void TestAddToCollection::countTextsOfAdd_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("afterLoad");
    QTest::addColumn<QString>("afterAdd");
    // The count texts are pinned exactly as given: the Wii U page reads "Wii U" after load and
    // "Wiiu" after an add, and the Switch page reads "NS" both times.
    QTest::newRow("Wii U") << "Wiiu" << "Total Wii U Games 1" << "Total Wiiu Games 2";
    QTest::newRow("Switch") << "SW" << "Total NS Games 1" << "Total NS Games 2";
    QTest::newRow("SNES") << "SNES" << "Total SNES Games 1" << "Total SNES Games 2";
    QTest::newRow("DS") << "DS" << "Total DS Games 1" << "Total DS Games 2";
}

void TestAddToCollection::countTextsOfAdd()
{
    QFETCH(QString, code);
    QFETCH(QString, afterLoad);
    QFETCH(QString, afterAdd);
    QVERIFY(writeDataFile(pageSpec(code)->collectionFile(), "Same game\r\n"));
    PlatformPage *page = load(pageSpec(code)->window).page(code);
    QCOMPARE(page->countBox()->text(), afterLoad);
    // Adding a game equal to the only line keeps both copies, so the count goes from 1 to 2.
    page->catalogueCombo()->setEditText("Same game");
    add(page);
    // Equal lines are both kept.
    QCOMPARE(page->countBox()->text(), afterAdd);
    QCOMPARE(readDataFile(pageSpec(code)->collectionFile()), QByteArray("Same game\r\nSame game\r\n"));
}

void TestAddToCollection::outOfOrderFileIsWrittenSortedAndDroppedEditsVanish()
{
    // The file is out of order, holds a blank line and has no final line end, and the view first
    // shows it as read.
    QVERIFY(writeDataFile("NES.txt", "Zelda | Cart Only\r\nmario\r\n\r\nContra"));
    PlatformPage *page = load(WindowKind::Consoles).page("NES");
    QCOMPARE(page->collectionView()->toPlainText(), QStringLiteral("Zelda | Cart Only\nmario\n\nContra"));
    // A hand edit, not saved, which the user drops when asked.
    page->collectionView()->setPlainText("typed over everything");
    page->catalogueCombo()->setEditText("Mario");
    page->conditionBox(kComplete)->setChecked(true);
    // No answers the one question about the typed text, so the add rebuilds from the file and
    // drops the typing.
    m_boxes.answers = {MessageAnswer::No};

    add(page);
    QCOMPARE(m_boxes.shown.size(), 1);

    // Trace: the blank entry, Contra, mario, the new Mario and Zelda are sorted without regard to
    // case, with mario before "Mario | ..." as the shorter text. Each entry is written with CRLF,
    // five in all, the blank included.
    const QByteArray expected = "\r\nContra\r\nmario\r\nMario | * Complete *\r\nZelda | Cart Only\r\n";
    QCOMPARE(readDataFile("NES.txt"), expected);
    QCOMPARE(page->collectionView()->toPlainText(),
             QStringLiteral("\nContra\nmario\nMario | * Complete *\nZelda | Cart Only\n"));
    QCOMPARE(page->sortedList().items(),
             (QStringList{"", "Contra", "mario", "Mario | * Complete *", "Zelda | Cart Only"}));
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total NES Games 5"));
    // Coloured afresh: red and green in the shades that read on silver.
    QCOMPARE(styleOfWord(page->collectionView(), "Cart Only"), QStringLiteral("#a20000"));
    QCOMPARE(styleOfWord(page->collectionView(), "Complete"), QStringLiteral("#005c00"));
}

void TestAddToCollection::deletedFileIsWrittenAnew()
{
    QVERIFY(writeDataFile("GBA.txt", "Metroid\r\n"));
    PlatformPage *page = load(WindowKind::Handhelds).page("GBA");
    // The file is removed after the page has loaded it. The add writes a new file from the list
    // held in memory plus the new game, and shows no box.
    QVERIFY(QFile::remove(dataFilePath("GBA.txt")));
    page->catalogueCombo()->setEditText("Advance Wars");
    add(page);
    QCOMPARE(readDataFile("GBA.txt"), QByteArray("Advance Wars\r\nMetroid\r\n"));
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestAddToCollection::failedWriteKeepsEverything()
{
    QVERIFY(writeDataFile("Wii.txt", "Metroid\r\n"));
    PlatformPage *page = load(WindowKind::Consoles).page("Wii");
    // A folder where the file should be: nothing can be written there.
    QVERIFY(QFile::remove(dataFilePath("Wii.txt")));
    QVERIFY(QDir().mkpath(dataFilePath("Wii.txt")));
    page->catalogueCombo()->setEditText("Zelda");
    page->conditionBox(kOnly)->setChecked(true);

    add(page);

    // One error box is shown. Its text holds the file's native path, and its title lacks the word
    // Alert used by the two-box warning.
    QCOMPARE(m_boxes.shown.size(), 1);
    QVERIFY(m_boxes.shown[0].text.contains(QDir::toNativeSeparators(dataFilePath("Wii.txt"))));
    QCOMPARE(m_boxes.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    // The list, count, ticked box, caption and timer are all as they were before the click.
    QCOMPARE(page->sortedList().items(), QStringList{"Metroid"});
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total Wii Games 1"));
    QVERIFY(page->conditionBox(kOnly)->isChecked());
    QCOMPARE(page->addButton()->text(), QStringLiteral("Add To Collection"));
    QVERIFY(!m_pages->feedbackTimer()->isRunning());

    // Once the file can be written again the add works from the list as it was.
    QVERIFY(QDir(dataFilePath("Wii.txt")).removeRecursively());
    add(page);
    QCOMPARE(readDataFile("Wii.txt"), QByteArray("Metroid\r\nZelda | Disc Only\r\n"));
}

void TestAddToCollection::unreadableFileIsNeverWrittenOver()
{
    // A folder in the file's place cannot be read.
    QVERIFY(QFile::remove(dataFilePath("GB.txt")));
    QVERIFY(QDir().mkpath(dataFilePath("GB.txt")));
    PlatformPage *page = load(WindowKind::Handhelds).page("GB");
    // The folder in the file's place fails the load, which shows one box and a count of 0.
    QCOMPARE(m_boxes.shown.size(), 1);
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total GB Games 0"));

    page->catalogueCombo()->setEditText("Kirby");
    // Neither an add nor a save of the list writes over the path that couldn't be read. Each shows
    // one more box and leaves the folder in place.
    add(page);
    QCOMPARE(m_boxes.shown.size(), 2);
    QVERIFY(QFileInfo(dataFilePath("GB.txt")).isDir());
    QCOMPARE(page->addButton()->text(), QStringLiteral("Add To Collection"));
    QTest::mouseClick(page->saveListButton(), Qt::LeftButton);
    QCOMPARE(m_boxes.shown.size(), 3);
    QVERIFY(QFileInfo(dataFilePath("GB.txt")).isDir());

    // Readable again: a save asks first, and the user has the file shown;
    // an add keeps every line of it.
    QVERIFY(QDir(dataFilePath("GB.txt")).removeRecursively());
    QVERIFY(writeDataFile("GB.txt", "Tetris\r\nAlleyway\r\n"));
    // The save's one question, answered No, leaves the file as written, reloads the view and count
    // from it, and mentions that the file couldn't be read when it was to be shown.
    m_boxes.answers = {MessageAnswer::No};
    QTest::mouseClick(page->saveListButton(), Qt::LeftButton);
    QCOMPARE(readDataFile("GB.txt"), QByteArray("Tetris\r\nAlleyway\r\n"));
    QCOMPARE(page->collectionView()->toPlainText(), QStringLiteral("Tetris\nAlleyway\n"));
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total GB Games 2"));
    QCOMPARE(m_boxes.shown.size(), 4);
    QVERIFY(m_boxes.shown.last().text.contains(QStringLiteral("could not be read when it was to be shown here")));
    // The add now sorts every line of the file together with Kirby, and shows no further box.
    add(page);
    QCOMPARE(readDataFile("GB.txt"), QByteArray("Alleyway\r\nKirby\r\nTetris\r\n"));
    QCOMPARE(m_boxes.shown.size(), 4);
}

void TestAddToCollection::pastedLineEndsKeepListAndFileInStep()
{
    // A paste into the one-line note or combo keeps its line ends; each one
    // ends an entry in the file, so the list takes the same entries.
    QVERIFY(writeDataFile("N64.txt", "Mario 64\r\n"));
    PlatformPage *page = load(WindowKind::Consoles).page("N64");
    page->catalogueCombo()->setEditText("Zelda");
    // The clipboard text holds a CRLF, a lone CR and a lone LF.
    QApplication::clipboard()->setText(QStringLiteral("boxed\r\nAnother\rwith\nfeed"));
    page->infoBox()->paste();
    QCOMPARE(page->infoBox()->text(), QStringLiteral("boxed\r\nAnother\rwith\nfeed"));
    page->conditionBox(kOnly)->setChecked(true);

    add(page);

    // Trace: "Zelda | boxed\r\nAnother\rwith\nfeed | Cart Only" splits at the CRLF and at the lone
    // CR but not at the lone LF. With Mario 64 that makes four entries, and the LF stays inside
    // its entry in both the file and the list.
    QCOMPARE(readDataFile("N64.txt"), QByteArray("Another\r\nMario 64\r\nwith\nfeed | Cart Only\r\nZelda | boxed\r\n"));
    QCOMPARE(page->sortedList().items(),
             (QStringList{"Another", "Mario 64", "with\nfeed | Cart Only", "Zelda | boxed"}));
    QCOMPARE(page->countBox()->text(), QStringLiteral("Total N64 Games 4"));
    // fileTextOf renders the view's document in file form, so the view and the file must match
    // exactly.
    QCOMPARE(fileTextOf(page->collectionView()->document()), QString::fromLatin1(readDataFile("N64.txt")));
}

void TestAddToCollection::theViewShowsTheFileAfterEveryAdd_data()
{
    QTest::addColumn<QByteArray>("file"); // before the adds; null: no file
    QTest::addColumn<bool>("typed");      // text typed into the view after the load
    QTest::newRow("a sorted list") << QByteArray("Kirby\r\nMetroid\r\n") << false;
    QTest::newRow("a line feed inside a line") << QByteArray("Kirby\r\nMetroid\nII\r\n") << false;
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("an empty file") << QByteArray("") << false;
    QTest::newRow("out of order") << QByteArray("Metroid\r\nKirby\r\n") << false;
    QTest::newRow("no line end at the end") << QByteArray("Kirby\r\nMetroid") << false;
    QTest::newRow("a lone CR") << QByteArray("Kirby\rMetroid\r") << false;
    QTest::newRow("a line feed at the end") << QByteArray("Kirby\r\nMetroid\n") << false;
    QTest::newRow("a blank line") << QByteArray("\r\nKirby\r\n") << false;
    QTest::newRow("typed into") << QByteArray("Kirby\r\nMetroid\r\n") << true;
}

void TestAddToCollection::theViewShowsTheFileAfterEveryAdd()
{
    // Adds at the start, in the middle, at the end, two lines at once: each
    // time the view shows what the file holds, styled, with no undo step.
    QFETCH(QByteArray, file);
    QFETCH(bool, typed);
    // A null array means no file at all, so it is removed or must already be absent.
    if (file.isNull())
        QVERIFY(QFile::remove(dataFilePath("NES.txt")) || !QFileInfo::exists(dataFilePath("NES.txt")));
    else
        QVERIFY(writeDataFile("NES.txt", file));
    PlatformPage *page = load(WindowKind::Consoles).page("NES");
    QPlainTextEdit *view = page->collectionView();
    // Typing leaves an undo step. The first add asks about the typed text, and Yes saves it, so
    // "typed " ends up joined to the Kirby line.
    if (typed) {
        QTest::keyClicks(view, "typed ");
        QVERIFY(view->document()->isUndoAvailable());
        // Saved with the first add, when asked.
        m_boxes.answers = {MessageAnswer::Yes};
    }
    // The last text holds a CRLF, so that single add puts two lines into the file.
    const QString texts[] = {QStringLiteral("Contra"), QStringLiteral("Mario"), QStringLiteral("Zelda"),
                             QStringLiteral("Double\r\nDragon")};
    for (const QString &text : texts) {
        page->catalogueCombo()->setEditText(text);
        page->conditionBox(kComplete)->setChecked(true);
        add(page);
        // After each add the view matches the file, the document has no undo step and the cursor
        // is at the start.
        QCOMPARE(fileTextOf(view->document()), QString::fromLatin1(readDataFile("NES.txt")));
        QVERIFY(!view->document()->isUndoAvailable());
        QCOMPARE(view->textCursor().position(), 0);
    }
    // After the last add, the list holds as many entries as SplitCollectionLines finds in the
    // file.
    QCOMPARE(page->sortedList().count(), SplitCollectionLines(QString::fromLatin1(readDataFile("NES.txt"))).size());
    QCOMPARE(styleOfWord(view, "Complete"), QStringLiteral("#005c00"));
    // Only the typed row shows a box, the one question on its first add.
    QCOMPARE(m_boxes.shown.size(), typed ? 1 : 0);
    if (typed)
        QVERIFY(readDataFile("NES.txt").contains("typed Kirby\r\n"));
}

QTEST_MAIN(TestAddToCollection)
#include "tst_addtocollection.moc"
