// A look at a file against the stamp of what it held, before it is read:
// what the look alone tells for sure, and when the bytes must tell.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "disk/FileStamp.h"

using namespace hoardlin;
using hoardlin::test::statOf;
using hoardlin::test::writeBytes;

// Registering StampLook as a metatype lets it serve as a QTest column type and a QFETCH target.
Q_DECLARE_METATYPE(hoardlin::StampLook)

class TestStampLook : public QObject {
    Q_OBJECT
private slots:
    void aLookTellsOnlyWhatItCan_data();
    void aLookTellsOnlyWhatItCan();
    void aFileReadInPiecesHasTheStampOfItsBytes_data();
    void aFileReadInPiecesHasTheStampOfItsBytes();
};

// Each row here runs once through the test of the same name, with its columns fetched there.
void TestStampLook::aLookTellsOnlyWhatItCan_data()
{
    QTest::addColumn<QString>("stamped");  // "file", "nothing"
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QString>("since");    // "", "longer", "times moved", "removed", "folder"
    QTest::addColumn<StampLook>("look");

    QTest::newRow("settled, untouched") << "file" << true << "" << StampLook::Same;
    // Seen at the very instant of its last change, the look cannot rule out a write in that same
    // instant, so only the bytes can tell.
    QTest::newRow("too fresh to tell") << "file" << false << "" << StampLook::ToBeRead;
    // The size is unchanged and only the times differ, so the look cannot decide and the bytes
    // must tell.
    QTest::newRow("settled, its times moved") << "file" << true << "times moved" << StampLook::ToBeRead;
    QTest::newRow("another size") << "file" << true << "longer" << StampLook::Changed;
    // The stamp is left default-built, standing for no file, yet a file exists at the path.
    QTest::newRow("no file stamped, one there") << "nothing" << false << "" << StampLook::Changed;
    QTest::newRow("removed") << "file" << true << "removed" << StampLook::NoFile;
    QTest::newRow("a folder in its place") << "file" << true << "folder" << StampLook::NoFile;
}

void TestStampLook::aLookTellsOnlyWhatItCan()
{
    QFETCH(QString, stamped);
    QFETCH(bool, settled);
    QFETCH(QString, since);
    QFETCH(StampLook, look);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("NES.txt"));
    QVERIFY(writeBytes(path, "one\r\ntwo\r\n"));
    FileStamp stamp;
    if (stamped == QLatin1String("file")) {
        stamp = stampOfBytes("one\r\ntwo\r\n");
        // Seen long after its last change, or at that very moment.
        setWhereAndWhen(stamp, statOf(path), nowNs() + (settled ? qint64(60) * 1'000'000'000 : 0));
        // A 60-second gap (60 × 10⁹ ns) must yield a settled stamp, and a zero gap an unsettled
        // one.
        QCOMPARE(stamp.settled, settled);
    }

    const QByteArray native = QFile::encodeName(path);
    if (since == QLatin1String("longer")) {
        // The size grows from 10 bytes to 17, which the look sees without reading.
        QVERIFY(writeBytes(path, "one\r\ntwo\r\nthree\r\n"));
    } else if (since == QLatin1String("times moved")) {
        // UTIME_OMIT keeps the access time; the modification time is set to 1,000,000 s past the
        // epoch, and the bytes stay as they were.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    } else if (since == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else if (since == QLatin1String("folder")) {
        QVERIFY(QFile::remove(path));
        // A folder now holds the file's name, which counts as no file.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("NES.txt")));
    }

    QCOMPARE(lookAgainst(native, stamp), look);
}

void TestStampLook::aFileReadInPiecesHasTheStampOfItsBytes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("atMost");
    QTest::addColumn<bool>("read");

    QTest::newRow("empty") << 0 << 0 << true;
    QTest::newRow("a last block of one byte") << 17 << 17 << true;
    // A limit above the size is allowed: 64 bytes under a limit of 100.
    QTest::newRow("whole blocks") << 64 << 100 << true;
    QTest::newRow("a piece and a tail") << 64 * 1024 + 9 << 64 * 1024 + 9 << true;
    QTest::newRow("a list's length, several pieces") << 2'243'293 << 2'243'293 << true;
    // 65,545 bytes against a limit of 65,544 must give no stamp at all.
    QTest::newRow("a byte more than looked for") << 64 * 1024 + 9 << 64 * 1024 + 8 << false;
}

void TestStampLook::aFileReadInPiecesHasTheStampOfItsBytes()
{
    QFETCH(int, size);
    QFETCH(int, atMost);
    QFETCH(bool, read);

    QByteArray bytes(size, Qt::Uninitialized);
    // Worked out wide and unsigned: an int's product overflows past 271,182
    // bytes, well short of the longest row.
    for (int i = 0; i < size; ++i)
        bytes[i] = char(quint8((quint64(i) * 7919) >> 3));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("NES.txt"));
    QVERIFY(writeBytes(path, bytes));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));

    // The read works from the open descriptor and may take at most atMost bytes.
    const std::optional<FileStamp> stamp = stampOfContent(file.handle(), atMost);
    QCOMPARE(bool(stamp), read);
    if (read) {
        QCOMPARE(stamp->size, qint64(size));
        // A stamp built from the pieces must equal one built from the whole buffer.
        QVERIFY(stamp->digest == stampOfBytes(bytes).digest);
    }
}

QTEST_GUILESS_MAIN(TestStampLook)
#include "tst_stamplook.moc"
