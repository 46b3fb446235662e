// The DS catalogue on the handheld window: rows appended by every load, and
// picks that show the picture of the picked position.
#include <QComboBox>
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

// The install folder is saved in init and restored in cleanup, because the picture test redirects
// it to a temporary directory.
class TestCataloguePagesDs : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void appendedRowsFollowTheCarriedOnesOncePerLoad();
    void rowsOfTheSameTextShowTheirOwnPictures();

private:
    QString m_installFolder;
};

void TestCataloguePagesDs::init()
{
    m_installFolder = installFolder();
    QVERIFY(setUpPages());
}

void TestCataloguePagesDs::cleanup()
{
    tearDownPages();
    setInstallFolder(m_installFolder);
}

void TestCataloguePagesDs::appendedRowsFollowTheCarriedOnesOncePerLoad()
{
    QWidget window;
    auto pages = std::make_unique<WindowPages>(WindowKind::Handhelds, &window);
    QComboBox *combo = pages->page("DS")->catalogueCombo();
    // Before load the DS combo holds 1017 rows. Load appends 691 rows for 1708 in all, and index
    // 1017 is the first appended row, right after the last built-in row at 1016.
    QCOMPARE(combo->count(), 1017);
    pages->load();
    QCOMPARE(combo->count(), 1708);
    QCOMPARE(combo->itemText(1016), QStringLiteral("• My Weight Loss Coach - Improve Your Health"));
    QCOMPARE(combo->itemText(1017), QStringLiteral("• My Word Coach - Improve Your Vocabulary"));
    QCOMPARE(combo->itemText(1707), QStringLiteral("• Zuma's Revenge"));
    // The edit text after load is the bullet prefix.
    QCOMPARE(combo->currentText(), QStringLiteral("• "));

    // A second load on the same instance leaves the count at 1708, with the same row still at
    // 1017.
    pages->load();
    QCOMPARE(combo->count(), 1708);
    QCOMPARE(combo->itemText(1017), QStringLiteral("• My Word Coach - Improve Your Vocabulary"));

    pages.reset();
    // A newly built instance also ends at 1708, not at twice the appended count.
    WindowPages again(WindowKind::Handhelds, &window);
    again.load();
    QCOMPARE(again.page("DS")->catalogueCombo()->count(), 1708);
}

void TestCataloguePagesDs::rowsOfTheSameTextShowTheirOwnPictures()
{
    // 174 and 175 read alike; each has a picture of its own. 1707 lies among
    // the appended rows.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    setInstallFolder(install.path());
    const Catalogue *ds = catalogueFor(QStringLiteral("DS"));
    // Each position gets its own colour, so the centre pixel shows which file a pick loaded. Rows
    // 174 and 175 share their text, yet they must still show red and green.
    const QList<QPair<int, QColor>> pictures{{174, Qt::red}, {175, Qt::green}, {1707, Qt::blue}};
    for (const auto &[position, colour] : pictures) {
        // boxArtFile is looked up by position, not by text. value() needs a file name for each of
        // these three positions.
        const QString path = install.path() + QStringLiteral("/Box-Art/DS/") + ds->boxArtFile(position).value();
        QVERIFY(test::writePicture(path, QSize(20, 30), colour));
    }

    PlatformPage *page = load(WindowKind::Handhelds).page("DS");
    QComboBox *combo = page->catalogueCombo();
    // This confirms that the two texts are identical, so only the position can tell the rows
    // apart.
    QCOMPARE(combo->itemText(174), combo->itemText(175));
    for (const auto &[position, colour] : pictures) {
        combo->setCurrentIndex(position);
        // activated is emitted by hand, because setCurrentIndex does not emit it.
        emit combo->activated(position);
        const QImage shown = page->pictureBox()->pixmap().toImage();
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), colour);
    }
}

QTEST_MAIN(TestCataloguePagesDs)
#include "tst_cataloguepages_ds.moc"
