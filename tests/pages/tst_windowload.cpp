// The pages' part of a window load: views, lists, counts, colouring, caret,
// the handheld amiibo list and the notes read after the load.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QPlainTextEdit>

#include "PageTestSupport.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/MessageBox.h"

using namespace hoardlin;
using namespace hoardlin::test;

// Each slot runs between init and cleanup, so every test starts from the pages and data files that
// setUpPages leaves and ends with tearDownPages undoing them.
class TestWindowLoad : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyFilesGiveZeroCounts();
    void unsortedFileShowsUnchangedAndListsSorted();
    void colouringPerPageKind_data();
    void colouringPerPageKind();
    void caretAtStartAfterLoad();
    void notesComeBackExactlyAfterTheLoad();
    void missingFilesLeaveEmptyPagesSilently();
    void amiibo3dsKeepsFileOrder();
};

void TestWindowLoad::init()
{
    // QVERIFY in init stops the test function from running when setUpPages returns false, so no
    // slot runs against a half-made setup.
    QVERIFY(setUpPages());
}

void TestWindowLoad::cleanup()
{
    tearDownPages();
}

void TestWindowLoad::emptyFilesGiveZeroCounts()
{
    // No data files are written here, so every page loads from nothing; the consoles window is
    // listed first, then the handhelds window, in the order the expected counts follow.
    QWidget consoles, handhelds;
    WindowPages hoardlin(WindowKind::Consoles, &consoles);
    WindowPages handheld(WindowKind::Handhelds, &handhelds);
    hoardlin.load();
    handheld.load();
    QStringList counts;
    for (PlatformPage *p : hoardlin.pages() + handheld.pages())
        counts << p->countBox()->text();
    // Fourteen counts: the seven console pages, then the seven handheld pages, because the two
    // page lists are joined in that order.
    QCOMPARE(counts, (QStringList{"Total NES Games 0", "Total SNES Games 0", "Total N64 Games 0",
                                  "Total NGC Games 0", "Total Wii Games 0", "Total Wii U Games 0",
                                  "Total NS Games 0", "Total GB Games 0", "Total GBC Games 0",
                                  "Total GBA Games 0", "Total DS Games 0", "Total 3DS Games 0",
                                  "Total VB Games 0", "Total GW Games 0"}));
    // No message box may be raised by a load of empty files.
    QVERIFY(m_boxes.shown.isEmpty());
}

void TestWindowLoad::unsortedFileShowsUnchangedAndListsSorted()
{
    // Out of order, a blank line, no line end after the last line.
    QVERIFY(writeDataFile("SNES.txt", "Zelda\r\nmario\r\n\r\nContra"));
    QWidget window;
    WindowPages pages(WindowKind::Consoles, &window);
    pages.load();
    PlatformPage *snes = pages.page("SNES");
    // The view shows the file as it is, with each CR LF becoming a line break and the blank third
    // line kept.
    QCOMPARE(snes->collectionView()->toPlainText(), QStringLiteral("Zelda\nmario\n\nContra"));
    // The sorted list ignores case: the blank line sorts first, then "Contra", "mario" and
    // "Zelda". A case-sensitive order would put "Zelda" before "mario".
    QCOMPARE(snes->sortedList().items(), (QStringList{"", "Contra", "mario", "Zelda"}));
    // The blank line counts as a game, so four lines give a count of 4.
    QCOMPARE(snes->countBox()->text(), QStringLiteral("Total SNES Games 4"));
    // The load never writes.
    QCOMPARE(readDataFile("SNES.txt"), QByteArray("Zelda\r\nmario\r\n\r\nContra"));
}

void TestWindowLoad::colouringPerPageKind_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("coloured"); // red, blue, yellow
    QTest::addColumn<QStringList>("plain");    // another kind's words
    // Each row names a page code, the three words that page colours red, blue and yellow, and
    // words from other kinds that must stay plain there; "Cart & Case" is coloured on the Switch
    // page but plain on the 3DS page.
    QTest::newRow("cartridge") << "NES" << QStringList{"Cart Only", "Cart & Manual", "Cart & Box"}
                               << QStringList{"Disc Only", "Cart & Case", "Game & Box"};
    QTest::newRow("disc") << "Wiiu" << QStringList{"Disc Only", "Disc & Manual", "Disc & Case"}
                          << QStringList{"Cart Only", "Cart & Box", "Game Only"};
    QTest::newRow("Switch") << "SW" << QStringList{"Cart Only", "Cart & Manual", "Cart & Case"}
                            << QStringList{"Cart & Box", "Disc & Case"};
    QTest::newRow("Game & Watch") << "GW" << QStringList{"Game Only", "Game & Manual", "Game & Box"}
                                  << QStringList{"Cart Only", "Cart & Box"};
    QTest::newRow("3DS") << "3DS" << QStringList{"Cart Only", "Cart & Manual", "Cart & Box"}
                         << QStringList{"Cart & Case"};
}

void TestWindowLoad::colouringPerPageKind()
{
    QFETCH(QString, code);
    QFETCH(QStringList, coloured);
    QFETCH(QStringList, plain);
    const PageSpec &spec = *pageSpec(code);
    QStringList lines;
    for (const QString &w : coloured + plain)
        lines << QStringLiteral("\u2022 Game | ") + w;
    // These three lines cover "Complete" between asterisks, "Sealed" both in a title and between
    // asterisks, and both words in lower case.
    lines << QStringLiteral("\u2022 Boxed | * Complete *") << QStringLiteral("\u2022 Sealed Fate | * Sealed *")
          << QStringLiteral("\u2022 lower | sealed complete");
    // The bullet's UTF-8 bytes are swapped for the single byte 0x95, the form the data file holds
    // and the load reads back as the bullet.
    QVERIFY(writeDataFile(spec.collectionFile(), lines.join("\r\n").toUtf8().replace("\xe2\x80\xa2", "\x95")));

    QWidget window;
    WindowPages pages(spec.window, &window);
    pages.load();
    QPlainTextEdit *view = pages.page(code)->collectionView();
    // Red, blue, yellow, green and orange, each in the shade of it that
    // reads on the list's silver.
    QCOMPARE(styleOfWord(view, coloured[0]), QStringLiteral("#a20000"));
    QCOMPARE(styleOfWord(view, coloured[1]), QStringLiteral("#0000ff"));
    QCOMPARE(styleOfWord(view, coloured[2]), QStringLiteral("#505000"));
    for (const QString &w : plain)
        QCOMPARE(styleOfWord(view, w), QStringLiteral("plain"));
    QCOMPARE(styleOfWord(view, "Complete"), QStringLiteral("#005c00"));
    QCOMPARE(styleOfWord(view, "|"), QStringLiteral("bold"));
    // " | " spans a plain blank, the bold bar and another plain blank, so the style over the whole
    // span is mixed.
    QCOMPARE(styleOfWord(view, " | "), QStringLiteral("mixed")); // blanks around the bar stay plain
    // "Sealed" in a title is coloured too; the asterisks are not.
    QCOMPARE(styleOfWord(view, "Sealed"), QStringLiteral("#7c3e00"));
    const QString text = view->toPlainText();
    // The index of "* Sealed *" is its first asterisk, which must stay plain even though the word
    // after it is coloured.
    QCOMPARE(styleAt(view, int(text.indexOf("* Sealed *"))), QStringLiteral("plain"));
    QCOMPARE(styleOfWord(view, "sealed"), QStringLiteral("plain"));
    QCOMPARE(styleOfWord(view, "complete"), QStringLiteral("plain"));
    QCOMPARE(styleOfWord(view, "Game"), QStringLiteral("plain"));
}

void TestWindowLoad::caretAtStartAfterLoad()
{
    QVERIFY(writeDataFile("GW.txt", "Ball | Game Only\r\nFire | * Sealed *\r\n"));
    QWidget window;
    WindowPages pages(WindowKind::Handhelds, &window);
    pages.load();
    const QTextCursor caret = pages.page("GW")->collectionView()->textCursor();
    QCOMPARE(caret.position(), 0);
    QVERIFY(!caret.hasSelection());
}

void TestWindowLoad::notesComeBackExactlyAfterTheLoad()
{
    // The notes hold CR LF line ends, markup-like text, a blank line, a ">" and a 0x95 byte, each
    // of which must come back as written.
    const QByteArray notes = "Console & cables <boxed>\r\n<PRE>as typed</PRE>\r\n\r\nAC adapter > 2\r\n\x95 spare";
    QVERIFY(writeDataFile("NESstuff.txt", notes));
    QVERIFY(writeDataFile("GWstuff.txt", "one line"));
    QWidget consoles, handhelds;
    WindowPages hoardlin(WindowKind::Consoles, &consoles);
    WindowPages handheld(WindowKind::Handhelds, &handhelds);
    hoardlin.load();
    handheld.load();
    // Not yet: the notes arrive once the load has returned.
    QCOMPARE(hoardlin.page("NES")->accessoriesText()->toPlainText(), QString());
    // QTRY_COMPARE lets the event loop run while it polls, up to QtTest's default timeout, so the
    // notes read after the load can arrive.
    QTRY_COMPARE(hoardlin.page("NES")->accessoriesText()->toPlainText(),
                 QStringLiteral("Console & cables <boxed>\n<PRE>as typed</PRE>\n\nAC adapter > 2\n\u2022 spare"));
    QTRY_COMPARE(handheld.page("GW")->accessoriesText()->toPlainText(), QStringLiteral("one line"));

    // Saved again unchanged, the file keeps its bytes.
    QTest::mouseClick(hoardlin.page("NES")->saveNotesButton(), Qt::LeftButton);
    // Saving reverses the load: line breaks become CR LF again and the bullet becomes 0x95, so the
    // bytes match the file as first written.
    QCOMPARE(readDataFile("NESstuff.txt"), notes);
}

void TestWindowLoad::missingFilesLeaveEmptyPagesSilently()
{
    // Both N64 files are removed so that the page has neither a collection file nor a notes file
    // to read.
    QFile::remove(dataFilePath("N64.txt"));
    QFile::remove(dataFilePath("N64stuff.txt"));
    QVERIFY(writeDataFile("NES.txt", "Contra\r\n"));
    QWidget window;
    WindowPages pages(WindowKind::Consoles, &window);
    pages.load();
    // Running the event loop lets any work queued after the load finish before the empty notes are
    // checked.
    QCoreApplication::processEvents();
    PlatformPage *n64 = pages.page("N64");
    QCOMPARE(n64->collectionView()->toPlainText(), QString());
    QCOMPARE(n64->countBox()->text(), QStringLiteral("Total N64 Games 0"));
    QCOMPARE(n64->accessoriesText()->toPlainText(), QString());
    QCOMPARE(pages.page("NES")->countBox()->text(), QStringLiteral("Total NES Games 1"));
    QVERIFY(m_boxes.shown.isEmpty());
    // The load does not create the missing collection file.
    QVERIFY(!QFile::exists(dataFilePath("N64.txt")));
}

void TestWindowLoad::amiibo3dsKeepsFileOrder()
{
    QVERIFY(writeDataFile("Amiibo3ds.txt", "\x95 Zelda - Link\r\n\x95 Mario - Mario\r\n"));
    QWidget window;
    WindowPages pages(WindowKind::Handhelds, &window);
    pages.load();
    // The list keeps file order, Zelda before Mario, rather than being sorted, and each 0x95 byte
    // is read as the bullet.
    QCOMPARE(pages.amiibo3dsList(), (QStringList{"\u2022 Zelda - Link", "\u2022 Mario - Mario"}));
    // A second load starts afresh.
    pages.load();
    // Two entries after the second load, not four: the list is cleared before it is read again
    // rather than added to.
    QCOMPARE(pages.amiibo3dsList().size(), 2);
}

QTEST_MAIN(TestWindowLoad)
#include "tst_windowload.moc"
