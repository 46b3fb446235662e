// The Game Boy Advance page: its catalogue combo and the picture a pick shows.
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
#include "platform/InstallFolder.h"

using namespace hoardlin;
using namespace hoardlin::test;

class TestCataloguePagesGba : public PageTestCase {
    Q_OBJECT
private slots:
    void init()
    {
        m_installed = installFolder();
        QVERIFY(setUpPages());
    }
    void cleanup()
    {
        tearDownPages();
        setInstallFolder(m_installed);
    }
    void pickShowsTheRowsOwnPicture();

private:
    QString m_installed;
};

void TestCataloguePagesGba::pickShowsTheRowsOwnPicture()
{
    QTemporaryDir install;
    QVERIFY(install.isValid());
    setInstallFolder(install.path());
    const QString folder = install.path() + QStringLiteral("/Box-Art/GBA/");
    QVERIFY(QDir().mkpath(folder));
    auto picture = [&folder](const QString &file, QColor colour) {
        return test::writePicture(folder + file, QSize(60, 80), colour);
    };
    const Catalogue *gba = catalogueFor(QStringLiteral("GBA"));
    QVERIFY(gba);
    QVERIFY(picture(gba->boxArtFile(425).value(), Qt::red));
    QVERIFY(picture(gba->boxArtFile(426).value(), Qt::blue));
    QVERIFY(picture(QStringLiteral("no.png"), Qt::green));

    PlatformPage *page = load(WindowKind::Handhelds).page("GBA");
    QComboBox *combo = page->catalogueCombo();
    // The window load appends nothing to this list.
    QCOMPARE(combo->count(), 834);
    QCOMPARE(combo->currentText(), QStringLiteral("\u2022 "));

    auto pick = [combo, page](int position) {
        combo->setCurrentIndex(position);
        emit combo->activated(position);
        const QImage shown = page->pictureBox()->pixmap().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    // The last row of the first run and the first of the second each show
    // their own picture; a row whose picture is not installed shows no.png.
    QCOMPARE(pick(425), QColor(Qt::red));
    QCOMPARE(pick(426), QColor(Qt::blue));
    QCOMPARE(pick(0), QColor(Qt::green));
    QCOMPARE(pick(425), QColor(Qt::red));
}

QTEST_MAIN(TestCataloguePagesGba)
#include "tst_cataloguepages_gba.moc"
