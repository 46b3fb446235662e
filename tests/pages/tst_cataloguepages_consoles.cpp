// The N64, GameCube, Wii U and Switch catalogues inside their pages: the rows
// a loaded or rebuilt window holds, and a pick through the combo.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "PageTestSupport.h"
#include "PictureFiles.h"
#include "catalogue/Catalogue.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;
using namespace hoardlin::test;

namespace {

// The tests write pictures of a single colour, so the centre pixel of the shown pixmap tells which
// file the page loaded.
QColor centreOf(const QLabel *box)
{
    const QImage shown = box->pixmap().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
}

} // namespace

class TestCataloguePagesConsoles : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsAfterALoadAndARebuild();
    void pickShowsThePictureOfItsPosition_data();
    void pickShowsThePictureOfItsPosition();

private:
    // The install folder in effect before the test, restored in cleanup because the pick tests
    // point it at a temporary directory.
    QString m_installFolder;
};

void TestCataloguePagesConsoles::init()
{
    // This is read before setUpPages, so cleanup restores the folder that was in effect before the
    // test ran.
    m_installFolder = installFolder();
    QVERIFY(setUpPages());
}

void TestCataloguePagesConsoles::cleanup()
{
    tearDownPages();
    setInstallFolder(m_installFolder);
}

void TestCataloguePagesConsoles::rowsAfterALoadAndARebuild()
{
    // Each pair gives a page code and the row count expected after every load. The last row must
    // equal that catalogue's last stored row.
    const QList<std::pair<const char *, int>> expected{{"N64", 292}, {"NGC", 563}, {"Wiiu", 131}, {"SW", 150}};
    QWidget window;
    auto pages = std::make_unique<WindowPages>(WindowKind::Consoles, &window);
    // Rounds 0 and 1 load the same instance twice, and round 2 loads a freshly built one. The
    // counts must match in all three, so a load appends nothing to these four lists.
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            pages.reset();
            pages = std::make_unique<WindowPages>(WindowKind::Consoles, &window);
        }
        pages->load();
        for (const auto &[code, rows] : expected) {
            QComboBox *combo = pages->page(code)->catalogueCombo();
            QCOMPARE(combo->count(), rows);
            QCOMPARE(combo->itemText(rows - 1), catalogueFor(code)->storedRows.last());
            // In every round each combo's edit text is left at the bullet prefix.
            QCOMPARE(combo->currentText(), QStringLiteral("\u2022 "));
        }
    }
}

void TestCataloguePagesConsoles::pickShowsThePictureOfItsPosition_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("ownPicture"); // else the folder's no.png
    QTest::newRow("GameCube 275") << "NGC" << 275 << true;
    QTest::newRow("GameCube 276") << "NGC" << 276 << true;
    // No picture is written for row 285, so the page falls back to the folder's no.png and shows
    // blue.
    QTest::newRow("GameCube no.png row") << "NGC" << 285 << false;
    QTest::newRow("Wii U row ending in a tab") << "Wiiu" << 20 << true;
    QTest::newRow("Switch placeholder row with a picture") << "SW" << 98 << true;
    QTest::newRow("N64 last") << "N64" << 291 << true;
}

void TestCataloguePagesConsoles::pickShowsThePictureOfItsPosition()
{
    QFETCH(QString, code);
    QFETCH(int, position);
    QFETCH(bool, ownPicture);
    QTemporaryDir install;
    QVERIFY(install.isValid());
    setInstallFolder(install.path());
    const QString folder = install.path() + QStringLiteral("/Box-Art/") + code + QLatin1Char('/');
    QVERIFY(writePicture(folder + QStringLiteral("no.png"), QSize(40, 40), Qt::blue));
    if (ownPicture)
        QVERIFY(writePicture(folder + catalogueFor(code)->boxArtFile(position).value(), QSize(40, 40), Qt::red));

    // The page is loaded only after the install folder is set and the pictures are written.
    PlatformPage *page = load(WindowKind::Consoles).page(code);
    QComboBox *combo = page->catalogueCombo();
    combo->setCurrentIndex(position);
    // The index is set and activated is emitted, as a user's pick would do.
    emit combo->activated(position);
    // Red means the row's own file was shown, and blue means no.png was.
    QCOMPARE(centreOf(page->pictureBox()), QColor(ownPicture ? Qt::red : Qt::blue));
    // The combo shows the row as it stands, tab or trailing blanks included.
    QCOMPARE(combo->currentText(), catalogueFor(code)->storedRows.at(position));
}

QTEST_MAIN(TestCataloguePagesConsoles)
#include "tst_cataloguepages_consoles.moc"
