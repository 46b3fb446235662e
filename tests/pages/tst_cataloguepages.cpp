// The NES and SNES catalogues inside their pages: rows appended by the window
// load, picks, typed text and what Add stores.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "PageTestSupport.h"
#include "catalogue/Catalogue.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/Codec.h"
#include "platform/MessageBox.h"

using namespace hoardlin;
using namespace hoardlin::test;

// Each test builds its own WindowPages over a throwaway QWidget, and setUpPages and tearDownPages
// bracket every test through init and cleanup.
class TestCataloguePages : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void extraRowsAppendedOncePerLoad();
    void typedTextLoadsNothingAndIsStored();
    void pickedRowIsStoredWithItsTrailingBlanks();
};

void TestCataloguePages::init()
{
    // QVERIFY inside init makes the test fail before it starts if the pages cannot be set up.
    QVERIFY(setUpPages());
}

void TestCataloguePages::cleanup()
{
    tearDownPages();
}

void TestCataloguePages::extraRowsAppendedOncePerLoad()
{
    QWidget window;
    auto pages = std::make_unique<WindowPages>(WindowKind::Consoles, &window);
    // Before any load the combos hold only the rows the pages are built with. Load appends 81 NES
    // rows (672 to 753) and 70 SNES rows (641 to 711).
    QCOMPARE(pages->page("NES")->catalogueCombo()->count(), 672);
    QCOMPARE(pages->page("SNES")->catalogueCombo()->count(), 641);
    pages->load();
    QCOMPARE(pages->page("NES")->catalogueCombo()->count(), 753);
    QCOMPARE(pages->page("SNES")->catalogueCombo()->count(), 711);
    // The first appended NES row sits at index 672, right after the built-in rows, and equals the
    // catalogue's first extraRows entry.
    QCOMPARE(pages->page("NES")->catalogueCombo()->itemText(672), catalogueFor("NES")->extraRows.first());
    // After load the edit text is the bullet prefix, not any row's text.
    QCOMPARE(pages->page("NES")->catalogueCombo()->currentText(), QStringLiteral("\u2022 "));

    // The load running again never stands the rows twice.
    pages->load();
    QCOMPARE(pages->page("NES")->catalogueCombo()->count(), 753);
    QCOMPARE(pages->page("SNES")->catalogueCombo()->count(), 711);

    // Nor does a window built anew.
    pages.reset();
    // A new WindowPages on the same parent window also ends at 753 and 711, so rows appended by
    // the first instance do not carry over into a new one.
    WindowPages again(WindowKind::Consoles, &window);
    again.load();
    QCOMPARE(again.page("NES")->catalogueCombo()->count(), 753);
    QCOMPARE(again.page("SNES")->catalogueCombo()->count(), 711);
}

void TestCataloguePages::typedTextLoadsNothingAndIsStored()
{
    QWidget window;
    WindowPages pages(WindowKind::Consoles, &window);
    pages.load();
    PlatformPage *snes = pages.page("SNES");
    QComboBox *combo = snes->catalogueCombo();
    const qint64 picture = snes->pictureBox()->pixmap().cacheKey();

    // Selecting all first makes the typed text replace the prefix instead of adding to it.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("My Own Cart | Homebrew | 2020"));
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    // Return on typed text inserts no item, so the count stays at 711. The unchanged cacheKey
    // shows that no new picture was set.
    QCOMPARE(combo->count(), 711);
    QCOMPARE(snes->pictureBox()->pixmap().cacheKey(), picture);

    // Condition box 0 is checked, so its word is stored as the last field, seen as " | Cart Only"
    // in the expected bytes.
    snes->conditionBox(0)->setChecked(true);
    QTest::mouseClick(snes->addButton(), Qt::LeftButton);
    QCOMPARE(readDataFile("SNES.txt"), QByteArray("My Own Cart | Homebrew | 2020 | Cart Only\r\n"));
    // After Add the combo still shows the typed text.
    QCOMPARE(combo->currentText(), QStringLiteral("My Own Cart | Homebrew | 2020"));
}

void TestCataloguePages::pickedRowIsStoredWithItsTrailingBlanks()
{
    QWidget window;
    WindowPages pages(WindowKind::Consoles, &window);
    pages.load();
    PlatformPage *nes = pages.page("NES");
    QComboBox *combo = nes->catalogueCombo();
    // Row 727 lies past 672 among the appended NES rows and must end in a blank. QVERIFY2 prints
    // the row if it does not.
    const QString row = combo->itemText(727);
    QVERIFY2(row.endsWith(QLatin1Char(' ')), qPrintable(row));

    const qint64 picture = nes->pictureBox()->pixmap().cacheKey();
    combo->setCurrentIndex(727);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to act like a
    // user's pick.
    emit combo->activated(727);
    QVERIFY(nes->pictureBox()->pixmap().cacheKey() != picture);

    QTest::mouseClick(nes->addButton(), Qt::LeftButton);
    // The row keeps its trailing blanks, is encoded as Windows-1252 and ends in CR LF. No
    // condition box is checked, so no condition field follows it.
    const QByteArray expected = encodeWindows1252(row) + "\r\n";
    QCOMPARE(readDataFile("NES.txt"), expected);
}

QTEST_MAIN(TestCataloguePages)
#include "tst_cataloguepages.moc"
