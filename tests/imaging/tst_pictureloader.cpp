/*
 * Checks the scaled picture loader by writing small single-colour PNGs into a temporary folder and
 * loading them back at chosen sizes. Width and height are passed by reference, so each test also
 * checks what the loader writes back into them. A -1 side asks for the picture's own size, the
 * aspect flag chooses between stretching and a top-left fit, and any unreadable file gives the
 * same error record with a null image. Each data function feeds rows to the test of the same name.
 */
#include <QtTest>

#include <QPainter>

#include <sys/stat.h>

#include "imaging/PictureLoader.h"
#include "platform/AssetFolders.h"

using namespace hoardlin;

namespace {

// Paints a w by h picture in one colour and saves it under name in dir. ARGB32 keeps alpha, so
// Qt::transparent stays transparent, and the file format comes from the name's suffix. An empty
// path comes back when saving fails.
QString savePicture(const QTemporaryDir &dir, const QString &name, int w, int h, const QColor &colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

} // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT
private slots:
    void ownSizeIsHandedBack_data();
    void ownSizeIsHandedBack();
    void transparentPartsShowBackColour();
    void stretchWithoutAspect();
    void keepAspect_data();
    void keepAspect();
    void fileThatCannotLoadGivesError_data();
    void fileThatCannotLoadGivesError();
    void aPictureIsReadUpToTheBound_data();
    void aPictureIsReadUpToTheBound();
};

void TestPictureLoader::ownSizeIsHandedBack_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Every row has at least one side at -1, and the test expects both sides to be replaced by the
    // picture's own 300 by 400, even the side that was given.
    QTest::newRow("both -1") << -1 << -1;
    QTest::newRow("width -1, height 200") << -1 << 200;
    QTest::newRow("width 50, height -1") << 50 << -1;
}

void TestPictureLoader::ownSizeIsHandedBack()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QTemporaryDir dir;
    const QString path = savePicture(dir, "box.png", 300, 400, Qt::blue);
    const PictureLoadResult r = LoadPictureScaled(path, width, height, Qt::white, false);
    QVERIFY(r.ok());
    QCOMPARE(width, 300);
    QCOMPARE(height, 400);
    QCOMPARE(r.image.size(), QSize(300, 400));
}

void TestPictureLoader::transparentPartsShowBackColour()
{
    QTemporaryDir dir;
    const QString path = savePicture(dir, "clear.png", 20, 10, Qt::transparent);
    int w = -1;
    int h = -1;
    const PictureLoadResult r = LoadPictureScaled(path, w, h, Qt::white, false);
    QVERIFY(r.ok());
    // The picture is fully transparent, so its centre pixel can only be white if the loader paints
    // the back colour under the picture.
    QCOMPARE(r.image.pixelColor(10, 5), QColor(Qt::white));
}

void TestPictureLoader::stretchWithoutAspect()
{
    QTemporaryDir dir;
    const QString path = savePicture(dir, "wide.png", 400, 200, Qt::red);
    int w = 100;
    int h = 100;
    const PictureLoadResult r = LoadPictureScaled(path, w, h, Qt::white, false);
    // The pixel at y 95 is near the bottom edge and still red, so the 400 by 200 picture fills the
    // whole 100 by 100 height, and the requested width is left as given.
    QCOMPARE(r.image.size(), QSize(100, 100));
    QCOMPARE(r.image.pixelColor(50, 95), QColor(Qt::red));
    QCOMPARE(w, 100);
}

void TestPictureLoader::keepAspect_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("drawn");
    // The longer side sets the factor, so 400 by 200 scales by a quarter to 100 by 50 inside the
    // 100 by 100 result.
    QTest::newRow("wide") << QSize(400, 200) << QSize(100, 50);
    QTest::newRow("tall") << QSize(200, 400) << QSize(50, 100);
    QTest::newRow("square") << QSize(100, 100) << QSize(100, 100);
    QTest::newRow("half goes to even") << QSize(200, 101) << QSize(100, 50); // 50.5 -> 50
    QTest::newRow("half goes to even, upward") << QSize(200, 103) << QSize(100, 52); // 51.5 -> 52
}

void TestPictureLoader::keepAspect()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, drawn);
    QTemporaryDir dir;
    const QString path = savePicture(dir, "p.png", picture.width(), picture.height(), Qt::red);
    int w = 100;
    int h = 100;
    const PictureLoadResult r = LoadPictureScaled(path, w, h, Qt::white, true);
    QVERIFY(r.ok());
    QCOMPARE(r.image.size(), QSize(100, 100));
    // The picture sits at the top-left; the rest keeps the back colour.
    QCOMPARE(r.image.pixelColor(0, 0), QColor(Qt::red));
    // The last drawn pixel must be red, and the first pixel just past the drawn part must be
    // white, below it or to its right. Together these pin the drawn size exactly.
    QCOMPARE(r.image.pixelColor(drawn.width() - 1, drawn.height() - 1), QColor(Qt::red));
    if (drawn.height() < 100)
        QCOMPARE(r.image.pixelColor(0, drawn.height()), QColor(Qt::white));
    if (drawn.width() < 100)
        QCOMPARE(r.image.pixelColor(drawn.width(), 0), QColor(Qt::white));
}

void TestPictureLoader::fileThatCannotLoadGivesError_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("missing") << "missing" << QByteArray();
    QTest::newRow("not a picture") << "file" << QByteArray("this is text, not a picture");
    QTest::newRow("a pipe, not waited on") << "pipe" << QByteArray();
    QTest::newRow("a folder") << "folder" << QByteArray();
}

void TestPictureLoader::fileThatCannotLoadGivesError()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QTemporaryDir dir;
    // For "missing" not even the nested folders exist; every other kind makes the folders first.
    const QString path = dir.filePath("Box-Art/NES/Contra.png");
    if (kind != QLatin1String("missing"))
        QVERIFY(QDir().mkpath(dir.filePath("Box-Art/NES")));
    if (kind == QLatin1String("file")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contents);
    } else if (kind == QLatin1String("pipe")) {
        // Opening a FIFO for reading blocks until a writer opens it, and none ever does here. This
        // row therefore only finishes if the loader does not wait on the pipe.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    }
    int w = -1;
    int h = -1;
    const PictureLoadResult r = LoadPictureScaled(path, w, h, Qt::white, false);
    QVERIFY(!r.ok());
    QVERIFY(r.image.isNull());
    // Whatever the cause, the error record is the same: number 999, that source text, and a
    // description ending in the full path.
    QCOMPARE(r.error->number, 999);
    QCOMPARE(r.error->source, QStringLiteral("GDI+ Module"));
    QCOMPARE(r.error->description, QStringLiteral("Error loading picture ") + path);
}

void TestPictureLoader::aPictureIsReadUpToTheBound_data()
{
    // A picture padded after its end, which the reader would pass over: up to
    // the bound it loads, beyond it the file is not read at all.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("loads");
    // A file of exactly kLargestPictureRead bytes still loads; one byte more makes the load fail.
    QTest::newRow("as large as the bound") << kLargestPictureRead << true;
    QTest::newRow("a byte larger") << kLargestPictureRead + 1 << false;
}

void TestPictureLoader::aPictureIsReadUpToTheBound()
{
    QFETCH(qint64, size);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const QString path = savePicture(dir, "padded.png", 30, 20, Qt::red);
    QFile file(path);
    // Growing the file adds zero bytes after the PNG data, which changes the file's size but not
    // the picture.
    QVERIFY(file.resize(size));
    int w = -1;
    int h = -1;
    const PictureLoadResult r = LoadPictureScaled(path, w, h, Qt::white, false);
    QCOMPARE(r.ok(), loads);
    if (loads)
        QCOMPARE(r.image.pixelColor(15, 10), QColor(Qt::red));
    else
        QCOMPARE(r.error->description, QStringLiteral("Error loading picture ") + path);
}

QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
