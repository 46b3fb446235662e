// The Wii combo on its page: the consoles window load appends the Wii rows
// once per load, after the stored ones, and a pick on an appended row shows
// its picture.
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "PageTestSupport.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"

using namespace hoardlin;
using namespace hoardlin::test;

// Each test builds the consoles window anew, between setUpPages and tearDownPages.
class TestCataloguePagesWii : public PageTestCase {
    Q_OBJECT
private slots:
    void init() { QVERIFY(setUpPages()); }
    void cleanup() { tearDownPages(); }
    void appendedOncePerLoadAfterTheStoredRows();
    void pickOnAnAppendedRowShowsItsPicture();
};

void TestCataloguePagesWii::appendedOncePerLoadAfterTheStoredRows()
{
    QWidget window;
    auto pages = std::make_unique<WindowPages>(WindowKind::Consoles, &window);
    QComboBox *combo = pages->page("Wii")->catalogueCombo();
    // The Wii page's combo is the one named Combo7.
    QCOMPARE(combo->objectName(), QStringLiteral("Combo7"));
    // Before load the combo holds 497 stored rows. Load appends 688 rows for 1185 in all, starting
    // at 497, right after the last stored row at 496.
    QCOMPARE(combo->count(), 497);

    pages->load();
    QCOMPARE(combo->count(), 1185);
    QCOMPARE(combo->itemText(496),
             QStringLiteral("\u2022 Karaoke Revolution Presents American Idol Encore 2 | Konami | November 18, 2008"));
    // The first appended row is a bare bullet with no trailing blank.
    QCOMPARE(combo->itemText(497), QStringLiteral("\u2022"));
    QCOMPARE(combo->itemText(1184), QStringLiteral("\u2022 Zumba Fitness Core | Majesco | October 15, 2012"));
    QCOMPARE(combo->currentText(), QStringLiteral("\u2022 "));

    // A second load leaves the count at 1185.
    pages->load();
    QCOMPARE(combo->count(), 1185);
    QCOMPARE(combo->itemText(497), QStringLiteral("\u2022"));

    // A window built anew starts again from the stored rows.
    pages.reset();
    WindowPages again(WindowKind::Consoles, &window);
    // A newly built instance starts again at 497 before its own load.
    QCOMPARE(again.page("Wii")->catalogueCombo()->count(), 497);
    again.load();
    QCOMPARE(again.page("Wii")->catalogueCombo()->count(), 1185);
}

void TestCataloguePagesWii::pickOnAnAppendedRowShowsItsPicture()
{
    WindowPages &pages = load(WindowKind::Consoles);
    PlatformPage *wii = pages.page("Wii");
    QComboBox *combo = wii->catalogueCombo();
    const qint64 before = wii->pictureBox()->pixmap().cacheKey();

    // Index 497 is the first appended row. The index is set and activated emitted, as a user's
    // pick would do.
    combo->setCurrentIndex(497);
    emit combo->activated(497);
    const qint64 after = wii->pictureBox()->pixmap().cacheKey();
    // The picture must change and not be null, and the pick adds no rows.
    QVERIFY(after != before);
    QVERIFY(!wii->pictureBox()->pixmap().isNull());
    QCOMPARE(combo->count(), 1185);
}

QTEST_MAIN(TestCataloguePagesWii)
#include "tst_cataloguepages_wii.moc"
