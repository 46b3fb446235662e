// Copies of a file's old bytes: where they stand, that they are whole and on
// the disk before the file changes, and that their names fit.
#include <QtTest>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "FailingSync.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "collection/CollectionFile.h"
#include "collection/SafetyCopies.h"

using namespace hoardlin;

class TestSafetyCopies : public QObject {
    Q_OBJECT
private slots:
    void copiesStandWhereNoOtherUserPutsFiles_data();
    void copiesStandWhereNoOtherUserPutsFiles();
    void aCopyWhoseNameIsNotOnTheDiskIsNoCopy();
    void aLongNameGetsACopyThatFits_data();
    void aLongNameGetsACopyThatFits();
};

namespace {

struct stat statOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

QStringList everyFileIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

void TestSafetyCopies::copiesStandWhereNoOtherUserPutsFiles_data()
{
    QTest::addColumn<QString>("folderKind");
    QTest::addColumn<bool>("beside");
    QTest::newRow("the user's own folder") << "own" << true;
    QTest::newRow("a folder other users may write") << "open" << false;
    QTest::newRow("a shared folder like /tmp") << "sticky" << false;
    QTest::newRow("a full folder") << "full" << false;
}

void TestSafetyCopies::copiesStandWhereNoOtherUserPutsFiles()
{
    // A write in place that fails after the file was written, and whose old
    // bytes cannot be put back, keeps their copy: where it stands shows where
    // copies go. Beside the file only where no one else may put a file;
    // else in the state folder, which is the user's alone, where it is found
    // for its file's folder however that folder is named, and for no other.
    QFETCH(QString, folderKind);
    QFETCH(bool, beside);
    const test::TempStateHome state;
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    std::optional<test::SmallDisk> disk;
    if (folderKind == QLatin1String("full")) {
        disk.emplace(folder);
        if (!disk->ready())
            QSKIP(qPrintable(disk->skipReason()));
    } else if (folderKind != QLatin1String("own")) {
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folderKind == QLatin1String("open") ? 0777 : 01777),
                 0);
    }
    const QString path = folder + "/NES.txt";
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/NES 2.txt").constData()), 0);
    if (disk)
        QVERIFY(disk->fill());

    const test::FailingSync failing(2, 2);
    QString error;
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error));
    const QString copies = beside ? folder : state.copiesFolder();
    const QStringList copyNames = QDir(copies).entryList({".NES.txt.before-saving-*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(copyNames.size(), 1);
    QVERIFY2(error.endsWith(copies + '/' + copyNames[0]), qPrintable(error));
    QCOMPARE(test::readBytes(copies + '/' + copyNames[0]), old);
    QCOMPARE(everyFileIn(beside ? state.copiesFolder() : folder).filter(".NES.txt."), QStringList());
    if (!beside)
        QCOMPARE(int(statOf(state.copiesFolder()).st_mode & 0777), 0700);

    // What the list holds once the disk has lost the new bytes.
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n\x95 Metroix\r\n"));
    QVERIFY(QFile::link(dir.path(), dir.filePath("linked")));
    for (const QString &named : {folder, folder + '/', dir.filePath("linked/data")}) {
        const QList<InterruptedSave> left = FindInterruptedSaves(named, {"NES.txt"});
        QCOMPARE(left.size(), 1);
        QCOMPARE(QFileInfo(left[0].file).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(QFileInfo(left[0].copy).fileName(), copyNames[0]);
        QCOMPARE(left[0].bytes, old);
    }
    QTemporaryDir another;
    QCOMPARE(FindInterruptedSaves(another.path(), {"NES.txt"}).size(), 0);
}

void TestSafetyCopies::aCopyWhoseNameIsNotOnTheDiskIsNoCopy()
{
    // The copy's name must be on the disk before the file's first byte
    // changes: where its folder cannot be synced, nothing is written.
    const test::TempStateHome state;
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);
    SetFolderSyncCallForTesting([](int) {
        errno = EIO;
        return -1;
    });
    const auto restore = qScopeGuard([] { SetFolderSyncCallForTesting(nullptr); });

    QString error;
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error));
    // Neither beside it nor in the state folder, which is made and must be
    // on the disk first.
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nNo safe copy of its old content could be made "
                                   "first:\n%2: Input/output error\n%3: Input/output error")
                        .arg(path, dir.path(), QFileInfo(state.path()).path()));
    QCOMPARE(test::readBytes(path), old);
    QCOMPARE(everyFileIn(dir.path()), (QStringList{"NES 2.txt", "NES.txt"}));
    QCOMPARE(everyFileIn(state.copiesFolder()), QStringList());
}

void TestSafetyCopies::aLongNameGetsACopyThatFits_data()
{
    QTest::addColumn<bool>("beside");
    QTest::newRow("beside the file") << true;
    QTest::newRow("in the state folder") << false;
}

void TestSafetyCopies::aLongNameGetsACopyThatFits()
{
    // 80 characters of three bytes each: the copy's name, longer by its
    // marks, must still fit in the 255 bytes a name may take.
    QFETCH(bool, beside);
    const test::TempStateHome state;
    QTemporaryDir dir;
    if (!beside)
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString name = QString(80, QChar(0x3042)) + QStringLiteral(".txt");
    const QString path = dir.filePath(name);
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);

    QString error;
    QVERIFY2(WriteExportText(path, QStringLiteral("NES Games Collection\r\n"), &error), qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("NES Games Collection\r\n"));
    QCOMPARE(test::readBytes(dir.filePath("NES 2.txt")), QByteArray("NES Games Collection\r\n"));
    QStringList left = everyFileIn(dir.path());
    left.sort();
    QCOMPARE(left, (QStringList{"NES 2.txt", name}));
    QCOMPARE(everyFileIn(state.copiesFolder()), QStringList());
}

QTEST_GUILESS_MAIN(TestSafetyCopies)
#include "tst_safetycopies.moc"
