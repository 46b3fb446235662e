// Box art of the user's own, in "hoardlin/Box-Art/" of the user's data home:
// a pick in a platform page shows it before anything the installation holds.
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "AssetPlaces.h"
#include "PageTestSupport.h"
#include "PictureFiles.h"
#include "catalogue/Catalogue.h"
#include "pages/PlatformPage.h"
#include "pages/WindowPages.h"
#include "platform/AssetFolders.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;
using namespace hoardlin::test;

class TestOwnBoxArt : public PageTestCase {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void aPickShowsTheUsersOwnPicture_data();
    void aPickShowsTheUsersOwnPicture();
    void aUsersPictureIsSharpOnAScaledScreen();

private:
    QString m_installFolder;
};

void TestOwnBoxArt::init()
{
    m_installFolder = installFolder();
    QVERIFY(setUpPages());
}

void TestOwnBoxArt::cleanup()
{
    tearDownPages();
    setInstallFolder(m_installFolder);
}

void TestOwnBoxArt::aPickShowsTheUsersOwnPicture_data()
{
    // The installation folder always holds a blue "no.png" for the platform.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("own");       // the user's picture: "row", "row in other case", "too large", "no.png"
    QTest::addColumn<bool>("installedRow"); // the installation folder has the row's picture, green
    QTest::addColumn<QColor>("shown");
    QTest::newRow("only the user has the picture") << "NES" << 1 << "row" << false << QColor(Qt::red);
    QTest::newRow("the user's picture before the installed one") << "SNES" << 3 << "row" << true << QColor(Qt::red);
    QTest::newRow("the user's picture and folder in other case")
        << "N64" << 1 << "row in other case" << false << QColor(Qt::red);
    QTest::newRow("the user's picture too large to be read")
        << "NES" << 1 << "too large" << false << QColor(Qt::blue);
    QTest::newRow("the user's no.png for a missing picture")
        << "NES" << 1 << "no.png" << false << QColor(Qt::yellow);
    QTest::newRow("the user's row picture before the installed row picture")
        << "GB" << 2 << "row" << true << QColor(Qt::red);
}

void TestOwnBoxArt::aPickShowsTheUsersOwnPicture()
{
    QFETCH(QString, code);
    QFETCH(int, position);
    QFETCH(QString, own);
    QFETCH(bool, installedRow);
    QFETCH(QColor, shown);
    // No system folder of the machine's own takes part.
    QTemporaryDir system;
    const EnvironmentSetting dataDirs("XDG_DATA_DIRS", QFile::encodeName(system.path()));
    QTemporaryDir install;
    setInstallFolder(install.path());
    const QString file = catalogueFor(code)->boxArtFile(position).value();
    QVERIFY(file != QLatin1String("no.png"));
    const QString installed = install.path() + QStringLiteral("/Box-Art/") + code + QLatin1Char('/');
    QVERIFY(writePicture(installed + QStringLiteral("no.png"), QSize(40, 40), Qt::blue));
    if (installedRow)
        QVERIFY(writePicture(installed + file, QSize(40, 40), Qt::green));

    const QString users = m_home->path() + QStringLiteral("/hoardlin/Box-Art/") + code + QLatin1Char('/');
    if (own == QLatin1String("row")) {
        QVERIFY(writePicture(users + file, QSize(40, 40), Qt::red));
    } else if (own == QLatin1String("row in other case")) {
        QVERIFY(writePicture(m_home->path() + QStringLiteral("/hoardlin/box-art/") + code.toLower() + QLatin1Char('/') +
                                 file.toUpper(),
                             QSize(40, 40), Qt::red));
    } else if (own == QLatin1String("too large")) {
        // A red picture that a reader would show, padded after its end.
        QVERIFY(writePicture(users + file, QSize(40, 40), Qt::red));
        QVERIFY(QFile(users + file).resize(kLargestPictureRead + 1));
    } else {
        QVERIFY(writePicture(users + QStringLiteral("no.png"), QSize(40, 40), Qt::yellow));
    }

    PlatformPage *page = load(code == QLatin1String("GB") ? WindowKind::Handhelds : WindowKind::Consoles).page(code);
    QComboBox *combo = page->catalogueCombo();
    combo->setCurrentIndex(position);
    emit combo->activated(position);
    const QImage picture = page->pictureBox()->pixmap().toImage();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.pixelColor(picture.width() / 2, picture.height() / 2), shown);
}

namespace {
// Set in a copy of this test started below: the file it saves what the box
// shows to.
const char kShownPictureFile[] = "HOARDLIN_TEST_SHOWN_PICTURE";
} // namespace

void TestOwnBoxArt::aUsersPictureIsSharpOnAScaledScreen()
{
    // The user's 630 x 600 scan, in vertical stripes three pixels wide: drawn
    // once from it into the NES box (105 x 100) at twice the pixels, each
    // device pixel column is one stripe; enlarged from a picture at the box's
    // own size, every column would be the same grey.
    QTemporaryDir system;
    const EnvironmentSetting dataDirs("XDG_DATA_DIRS", QFile::encodeName(system.path()));
    const QString shownFile = qEnvironmentVariable(kShownPictureFile);
    if (!shownFile.isEmpty()) {
        // In a copy of the test at the scale its environment sets.
        const int position = 3;
        QImage scan(630, 600, QImage::Format_RGB32);
        for (int x = 0; x < scan.width(); ++x) {
            for (int y = 0; y < scan.height(); ++y)
                scan.setPixelColor(x, y, (x / 3) % 2 ? Qt::white : Qt::black);
        }
        const QString file = m_home->path() + QStringLiteral("/hoardlin/Box-Art/NES/") +
                             catalogueFor(QStringLiteral("NES"))->boxArtFile(position).value();
        QVERIFY(QDir().mkpath(QFileInfo(file).path()) && scan.save(file, "PNG"));
        PlatformPage *page = load(WindowKind::Consoles).page(QStringLiteral("NES"));
        // The page's own drawn pictures (logos, condition words) are made at
        // the screen's pixels too.
        for (const QLabel *label : page->findChildren<QLabel *>()) {
            if (!label->pixmap().isNull())
                QCOMPARE(label->pixmap().devicePixelRatio(), label->devicePixelRatio());
        }
        QComboBox *combo = page->catalogueCombo();
        combo->setCurrentIndex(position);
        emit combo->activated(position);
        const QPixmap shown = page->pictureBox()->pixmap();
        QCOMPARE(page->pictureBox()->size(), QSize(105, 100));
        QCOMPARE(shown.deviceIndependentSize(), QSizeF(105, 100));
        QCOMPARE(shown.devicePixelRatio(), page->pictureBox()->devicePixelRatio());
        QVERIFY(shown.toImage().save(shownFile, "PNG"));
        return;
    }

    QTemporaryDir saved;
    QList<QImage> shown;
    for (const char *scale : {"1", "2"}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        const QString file = saved.filePath(QStringLiteral("shown-at-%1.png").arg(QLatin1String(scale)));
        environment.insert(QString::fromLatin1(kShownPictureFile), file);
        QProcess copy;
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(QTest::currentTestFunction())});
        QVERIFY(copy.waitForFinished(60000));
        const QByteArray said = copy.readAll();
        QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0, said.constData());
        shown << QImage(file);
    }
    QCOMPARE(shown[0].size(), QSize(105, 100));
    QCOMPARE(shown[1].size(), QSize(210, 200));
    const int middle = shown[1].height() / 2;
    for (int x = 0; x < shown[1].width(); ++x)
        QCOMPARE(shown[1].pixelColor(x, middle), x % 2 ? QColor(Qt::white) : QColor(Qt::black));
}

QTEST_MAIN(TestOwnBoxArt)
#include "tst_ownboxart.moc"
