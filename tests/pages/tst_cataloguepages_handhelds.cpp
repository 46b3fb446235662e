// The Game Boy, Game Boy Color, Virtual Boy and Game & Watch catalogues on
// the pages of the handheld window: rows, picks and what Add stores.
#include <iterator>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "PageTestSupport.h"
#include "PictureFiles.h"
#include "catalogue/Catalogue.h"
#include "collection/PageSpec.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;
using namespace hoardlin::test;

// Tests the catalogue combos of the handheld window. combo() finds a combo by its object name, and
// pick() imitates a user's choice.
class TestCataloguePagesHandhelds : public PageTestCase {
    Q_OBJECT
private slots:
    // The install folder is saved once for the whole class, and cleanup restores it after each
    // test.
    void initTestCase() { m_installFolder = installFolder(); }
    void init();
    void cleanup();
    void combosCarryTheirRows();
    void pickShowsTheRowsOwnPicture_data();
    void pickShowsTheRowsOwnPicture();
    void everyVirtualBoyRowShowsItsPicture_data();
    void everyVirtualBoyRowShowsItsPicture();
    void noRowAndTypedTextLeaveThePicture();
    void oddRowsAreStoredAndReadBackExactly_data();
    void oddRowsAreStoredAndReadBackExactly();

private:
    // Searches m_window for a combo with this object name and returns null when there is none,
    // which combosCarryTheirRows checks with QVERIFY2.
    QComboBox *combo(const char *name) const { return m_window->findChild<QComboBox *>(QLatin1String(name)); }
    // Sets the index and then emits activated, because setCurrentIndex alone does not emit it. A
    // position of -1 clears the selection.
    static void pick(QComboBox *combo, int position)
    {
        combo->setCurrentIndex(position);
        emit combo->activated(position);
    }

    QString m_installFolder;
};

void TestCataloguePagesHandhelds::init()
{
    QVERIFY(setUpPages());
}

void TestCataloguePagesHandhelds::cleanup()
{
    tearDownPages();
    setInstallFolder(m_installFolder);
}

void TestCataloguePagesHandhelds::combosCarryTheirRows()
{
    load(WindowKind::Handhelds);
    // Each entry gives the combo's object name, its row count and its edit text after load. VB's
    // text is the bullet without the trailing blank that the others have.
    const struct {
        const char *combo;
        int rows;
        const char *text;
    } expected[] = {{"ComboGB", 594, "\u2022 "},
                    {"ComboGBC", 569, "\u2022 "},
                    {"ComboVB", 23, "\u2022"},
                    {"ComboGW", 63, "\u2022 "},
                    {"ComboGBA", 834, "\u2022 "}};
    // Round 0 checks after the first load and round 1 after a second m_pages->load(). The counts
    // must be the same both times.
    for (int round = 0; round < 2; ++round) {
        for (const auto &e : expected) {
            QComboBox *c = combo(e.combo);
            QVERIFY2(c, e.combo);
            QCOMPARE(c->count(), e.rows);
            QCOMPARE(c->currentText(), QString::fromUtf8(e.text));
        }
        // A window load appends nothing to these lists.
        m_pages->load();
    }
}

void TestCataloguePagesHandhelds::pickShowsTheRowsOwnPicture_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("installed"); // the row's picture lies in its folder
    QTest::addColumn<QString>("shows");  // "own" or "no.png"
    // GB row 0 is marked installed, yet it shows no.png: boxArtFile names no file for it, so no
    // red picture is written.
    QTest::newRow("GB custom row") << "GB" << 0 << true << "no.png";
    QTest::newRow("GB 300") << "GB" << 300 << true << "own";
    QTest::newRow("GB 301") << "GB" << 301 << true << "own";
    QTest::newRow("GB last") << "GB" << 593 << true << "own";
    // The neighbours are written green but row 301 is not, so the expected result is the blue
    // no.png. Green would mean a neighbour's file was shown.
    QTest::newRow("GB picture missing") << "GB" << 301 << false << "no.png";
    QTest::newRow("GBC first") << "GBC" << 0 << true << "own";
    QTest::newRow("GBC 300") << "GBC" << 300 << true << "own";
    QTest::newRow("GBC 301") << "GBC" << 301 << true << "own";
    QTest::newRow("GBC last") << "GBC" << 568 << true << "own";
    // According to kVirtualBoy, the heading row at 14 maps to no.png itself.
    QTest::newRow("VB heading") << "VB" << 14 << true << "no.png";
    QTest::newRow("VB after the heading") << "VB" << 15 << true << "own";
    QTest::newRow("VB last") << "VB" << 22 << true << "own";
    QTest::newRow("GW without art") << "GW" << 45 << true << "no.png";
    QTest::newRow("GW two fields") << "GW" << 57 << true << "own";
}

void TestCataloguePagesHandhelds::pickShowsTheRowsOwnPicture()
{
    QFETCH(QString, code);
    QFETCH(int, position);
    QFETCH(bool, installed);
    QFETCH(QString, shows);

    // The row's picture is red, its neighbours' green and the folder's
    // "no.png" blue: the colour shown tells which entry the pick found.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    setInstallFolder(install.path());
    const QString folder = install.path() + QStringLiteral("/Box-Art/") + code + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder));
    auto put = [&folder](const QString &file, QColor colour) {
        return test::writePicture(folder + file, QSize(40, 50), colour);
    };
    const Catalogue *catalogue = catalogueFor(code);
    QVERIFY(catalogue);
    // The row and its two neighbours are written. For the first and last rows p reaches -1 or the
    // row count, and a result with no value is treated as no.png and skipped.
    for (int p = position - 1; p <= position + 1; ++p) {
        const QString file = catalogue->boxArtFile(p).value_or(QStringLiteral("no.png"));
        // Entries that map to no.png are skipped, so the blue fallback is never overwritten with
        // green. The row itself is skipped when installed is false.
        if (file != QLatin1String("no.png") && (p != position || installed))
            QVERIFY(put(file, p == position ? Qt::red : Qt::green));
    }
    // no.png is written last, in blue, so a fallback is always there to show.
    QVERIFY(put(QStringLiteral("no.png"), Qt::blue));

    PlatformPage *page = load(WindowKind::Handhelds).page(code);
    QVERIFY(page);
    pick(page->catalogueCombo(), position);
    const QImage shown = page->pictureBox()->pixmap().toImage();
    // A null image would mean that no picture was shown at all.
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2),
             QColor(shows == QLatin1String("own") ? Qt::red : Qt::blue));
}

namespace {

// The Virtual Boy list as it must read, row by row, with the picture each row
// shows from "Box-Art/VB/".
const struct {
    // The exact combo text expected at this entry's index, tabs included.
    const char *row;
    // The exact file name that boxArtFile must return for this index, case included.
    const char *picture;
} kVirtualBoy[] = {
    {"• 3D Tetris | T & E Soft | 1996", "Tetris.png"},
    {"• Galactic Pinball | Dediredo | 1995", "Pinball.png"},
    {"• Golf | T & E Soft | 1995", "Golf.png"},
    {"• Jack Bros. | Atlus | 1995", "JackBros.png"},
    {"• Mario Clash | Dediredo | 1995", "Mario_Clash.png"},
    {"• Mario's Tennis | Dediredo | 1995", "Tennis.png"},
    {"• Nester's Funky Bowling | Dediredo | 1996", "NesterBowling.png"},
    {"• Panic Bomber | Hudson | 1995", "PanicBomber.png"},
    {"• Red Alarm | T & E Soft | 1995", "RedAlarm.png"},
    {"• TeleroBoxer | Dediredo | 1995", "TelerBoxer.png"},
    {"• Vertical Force | Hudson | 1995", "VForce.png"},
    {"• Virtual League Baseball | Kemco | 1995", "Baseball.png"},
    {"• Wario Land | Dediredo | 1995", "WarioLand.png"},
    {"• Waterworld | Ocean | 1995", "WaterWorld.png"},
    {"• JAPANESE ONLY RELEASES BELOW\t\t", "no.png"},
    {"• Insmouse No Yakata | I\u2019Max | 1995", "InnsmouthYakata.png"},
    {"• S.D. Gundam: Dimension War | BanDai | 1995", "Gundam_Dimension_War.png"},
    {"• Space Invaders: Virtual Collection | Taito | 1995", "SpaceInvadersJP.png"},
    {"• Space Squash | Coconuts | 1995", "SpaceSquash.png"},
    {"• V-Tetris | Bulletproof Software | 1995", "VTetris.png"},
    {"• Virtual Bowling | Athena | 1995", "VirtualBowling.png"},
    {"• Virtual Fishing | Pack In Video | 1995", "Virtual_fishing.png"},
    {"• Virtual Lab | J-Wing | 1995", "VirtualLab.png"},
};

} // namespace

void TestCataloguePagesHandhelds::everyVirtualBoyRowShowsItsPicture_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("picture");
    // Adds one data row for each kVirtualBoy entry, named "VB" followed by its index.
    for (int p = 0; p < int(std::size(kVirtualBoy)); ++p)
        QTest::addRow("VB %d", p) << p << QString::fromUtf8(kVirtualBoy[p].row)
                                  << QString::fromUtf8(kVirtualBoy[p].picture);
}

void TestCataloguePagesHandhelds::everyVirtualBoyRowShowsItsPicture()
{
    QFETCH(int, position);
    QFETCH(QString, row);
    QFETCH(QString, picture);

    // Every picture of the list lies in the folder: the row's own red, the
    // others green and "no.png", unless it is the row's own, blue. A picture
    // that went to the wrong row shows green.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    setInstallFolder(install.path());
    const QString folder = install.path() + QStringLiteral("/Box-Art/VB/");
    for (const auto &e : kVirtualBoy) {
        const QString file = QString::fromUtf8(e.picture);
        // The comparison with the row's own picture comes first, so for the heading, whose own
        // file is no.png, no.png is written red and not blue.
        const QColor colour = file == picture ? Qt::red : file == QLatin1String("no.png") ? Qt::blue : Qt::green;
        QVERIFY(test::writePicture(folder + file, QSize(40, 50), colour));
    }

    PlatformPage *page = load(WindowKind::Handhelds).page("VB");
    QVERIFY(page);
    QComboBox *vb = page->catalogueCombo();
    // The list has exactly 23 entries, the same count combosCarryTheirRows expects from ComboVB.
    QCOMPARE(vb->count(), int(std::size(kVirtualBoy)));
    QCOMPARE(vb->itemText(position), row);
    // Spelt exactly, case included: the lookup in the folder forgives case,
    // so the shown picture alone would not tell.
    QCOMPARE(catalogueFor(QStringLiteral("VB"))->boxArtFile(position).value_or(QString()), picture);
    // The pick happens only after the text and the file name have been checked, so a failure
    // points at the mapping, not at the loading.
    pick(vb, position);
    const QImage shown = page->pictureBox()->pixmap().toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::red));
}

void TestCataloguePagesHandhelds::noRowAndTypedTextLeaveThePicture()
{
    PlatformPage *page = load(WindowKind::Handhelds).page("GB");
    QComboBox *gb = combo("ComboGB");
    QVERIFY(gb);
    // The pixmap's cacheKey identifies the picture shown; an unchanged key means no new picture
    // was set.
    const qint64 picture = page->pictureBox()->pixmap().cacheKey();

    // A pick of -1 selects no row, and the picture must stay as it was.
    pick(gb, -1);
    QCOMPARE(page->pictureBox()->pixmap().cacheKey(), picture);

    gb->lineEdit()->selectAll();
    QTest::keyClicks(gb->lineEdit(), QStringLiteral("Tetris"));
    QTest::keyClick(gb->lineEdit(), Qt::Key_Return);
    QCOMPARE(page->pictureBox()->pixmap().cacheKey(), picture);
    // Typed text is not inserted as an item, so the count stays at 594, and the edit shows exactly
    // what was typed.
    QCOMPARE(gb->count(), 594);
    QCOMPARE(gb->currentText(), QStringLiteral("Tetris"));
}

void TestCataloguePagesHandhelds::oddRowsAreStoredAndReadBackExactly_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("box"); // -1: none
    QTest::addColumn<QByteArray>("file");
    // Each expected value holds the file's whole content: the encoded row, then the condition
    // field when box is 0 or more, then CR LF.
    QTest::newRow("VB heading, two tabs") << "VB" << 14 << -1
                                          << QByteArray("\x95 JAPANESE ONLY RELEASES BELOW\t\t\r\n");
    // With kOnly checked, VB stores "Cart Only" while GW stores "Game Only", so the condition word
    // depends on the page's spec.
    QTest::newRow("VB typographic apostrophe")
        << "VB" << 15 << int(kOnly) << QByteArray("\x95 Insmouse No Yakata | I\x92Max | 1995 | Cart Only\r\n");
    QTest::newRow("GW trailing blank")
        << "GW" << 27 << int(kOnly) << QByteArray("\x95 Judge | IP-05 | 10/4/80 | Silver Series  | Game Only\r\n");
    // GB row 333 has only two fields, and no condition box is checked.
    QTest::newRow("GB no company") << "GB" << 333 << -1 << QByteArray("\x95 Mortal Kombat II | September 1994\r\n");
}

void TestCataloguePagesHandhelds::oddRowsAreStoredAndReadBackExactly()
{
    QFETCH(QString, code);
    QFETCH(int, position);
    QFETCH(int, box);
    QFETCH(QByteArray, file);

    PlatformPage *page = load(WindowKind::Handhelds).page(code);
    QVERIFY(page);
    pick(page->catalogueCombo(), position);
    // With box at -1 every condition box stays unchecked, and no condition field is written.
    if (box >= 0)
        page->conditionBox(box)->setChecked(true);
    QTest::mouseClick(page->addButton(), Qt::LeftButton);
    // The file name comes from the page's own spec, so each platform is checked against its own
    // collection file.
    QCOMPARE(readDataFile(page->spec().collectionFile()), file);

    // A window loaded anew reads the line back as it was written.
    PlatformPage *again = load(WindowKind::Handhelds).page(code);
    // storedRows keeps tabs, trailing blanks and the apostrophe as they are, so comparing with it
    // checks that they survive the write and the read.
    QString line = catalogueFor(code)->storedRows.at(position);
    if (box >= 0)
        line += QStringLiteral(" | ") + again->spec().conditionWord(box);
    QCOMPARE(again->sortedList().items(), QStringList{line});
}

QTEST_MAIN(TestCataloguePagesHandhelds)
#include "tst_cataloguepages_handhelds.moc"
