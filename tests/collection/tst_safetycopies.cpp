// Copies of a file's old bytes: where they stand, that they are whole and on
// the disk before the file changes, and that their names fit.
#include <QtTest>

#include <optional>
#include <QRandomGenerator>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    void withNoPlaceForACopyNothingIsWritten_data();
    void withNoPlaceForACopyNothingIsWritten();
    void aStateFolderReplacedMidwayTakesNoCopy();
    void aCopyNeverTakesAnotherCopysName();
    void aLeftoverSwappedDuringTheSearchIsNeverOpened();
    void aCopyWhoseNameIsNotOnTheDiskIsNoCopy();
    void aLongNameGetsACopyThatFits_data();
    void aLongNameGetsACopyThatFits();
};

void TestSafetyCopies::copiesStandWhereNoOtherUserPutsFiles_data()
{
    QTest::addColumn<QString>("folderKind");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("stateHolderMode"); // 0: missing, made by the write
    QTest::addColumn<bool>("groupUmask");
    QTest::newRow("the user's own folder") << "own" << true << 0 << false;
    QTest::newRow("a folder other users may write") << "open" << false << 0 << false;
    QTest::newRow("a folder only its group may write") << "group" << false << 0 << false;
    QTest::newRow("a shared folder like /tmp") << "sticky" << false << 0 << false;
    QTest::newRow("a full folder") << "full" << false << 0 << false;
    // A home made under umask 002: folders 0775, of the user's own group.
    QTest::newRow("a home made under umask 002") << "group" << false << 0 << true;
    QTest::newRow("a state folder in a group folder") << "group" << false << 0775 << true;
    // Nobody may move another's folder out of a sticky folder.
    QTest::newRow("a state folder in a sticky folder open to all") << "group" << false << 01777 << false;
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
    QFETCH(int, stateHolderMode);
    QFETCH(bool, groupUmask);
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
        const QMap<QString, mode_t> modes{{"open", 0777}, {"group", 0775}, {"sticky", 01777}};
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), modes.value(folderKind)), 0);
    }
    if (stateHolderMode != 0) {
        QVERIFY(QDir().mkpath(state.path()));
        QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), mode_t(stateHolderMode)), 0);
    }
    const QString path = folder + "/NES.txt";
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/NES 2.txt").constData()), 0);
    if (disk)
        QVERIFY(disk->fill());

    bool written = true;
    QString error;
    {
        const mode_t umask = ::umask(groupUmask ? 002 : 022);
        const auto restore = qScopeGuard([umask] { ::umask(umask); });
        const test::FailingSync failing(2, 2);
        written = WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error);
    }
    QVERIFY(!written);
    const QString copies = beside ? folder : state.copiesFolder();
    const QStringList copyNames = QDir(copies).entryList({".NES.txt.before-saving-*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(copyNames.size(), 1);
    QVERIFY2(error.endsWith(copies + '/' + copyNames[0]), qPrintable(error));
    QCOMPARE(test::readBytes(copies + '/' + copyNames[0]), old);
    QCOMPARE(test::everyFileIn(beside ? state.copiesFolder() : folder).filter(".NES.txt."), QStringList());
    if (!beside) {
        // The folders made for copies are the user's alone, whatever the umask.
        QCOMPARE(int(test::statOf(state.copiesFolder()).st_mode & 07777), 0700);
        QCOMPARE(int(test::statOf(state.path()).st_mode & 07777), stateHolderMode == 0 ? 0700 : stateHolderMode);
    }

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

void TestSafetyCopies::withNoPlaceForACopyNothingIsWritten_data()
{
    // Where the list's folder is no place for a copy, and neither is the
    // state folder, the message says why of each ({folder}, {state} and the
    // folder holding it, {holder}, stand for their paths).
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("stateKind");
    QTest::addColumn<QString>("besideReason");
    QTest::addColumn<QString>("stateReason");
    const QString open = QStringLiteral("{folder}: other users may put files in it");
    QTest::newRow("a link in the state folder's place")
        << 0777 << "link" << open << "{state} is a link, not a folder of its own";
    QTest::newRow("a state folder others may write")
        << 0770 << "open" << "{folder}: other users may put files in it" << "{state}: other users may put files in it";
    QTest::newRow("a state folder that every user may move aside")
        << 0777 << "movable" << open
        << "{holder}: every user may write in it, so another user could move {state} aside";
    QTest::newRow("a state folder of another user") << 0777 << "another user's" << open << "{state} belongs to another user";
    QTest::newRow("a list's folder of another user, a file in the state folder's place")
        << -1 << "file" << "{folder} belongs to another user" << "{state}: Not a directory";
}

void TestSafetyCopies::withNoPlaceForACopyNothingIsWritten()
{
    QFETCH(int, folderMode);
    QFETCH(QString, stateKind);
    QFETCH(QString, besideReason);
    QFETCH(QString, stateReason);
    const bool root = ::geteuid() == 0;
    if (!root && (folderMode < 0 || stateKind == QLatin1String("another user's")))
        QSKIP("giving a folder to another user needs root");
    const test::TempStateHome state;
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    QCOMPARE(folderMode < 0 ? ::chown(nativeFolder.constData(), 65534, 65534) : ::chmod(nativeFolder.constData(), mode_t(folderMode)),
             0);
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir().mkpath(state.path()));
    const QByteArray stateFolder = QFile::encodeName(state.copiesFolder());
    if (stateKind == QLatin1String("link")) {
        // A folder of the user's own, but not the state folder itself.
        QVERIFY(QFile::link(elsewhere, state.copiesFolder()));
    } else if (stateKind == QLatin1String("file")) {
        QVERIFY(test::writeBytes(state.copiesFolder(), "not a folder"));
    } else {
        QVERIFY(QDir().mkpath(state.copiesFolder()));
        if (stateKind == QLatin1String("open"))
            QCOMPARE(::chmod(stateFolder.constData(), 0770), 0);
        else if (stateKind == QLatin1String("movable"))
            QCOMPARE(::chmod(QFile::encodeName(state.path()).constData(), 0777), 0);
        else if (stateKind == QLatin1String("another user's"))
            QCOMPARE(::chown(stateFolder.constData(), 65534, 65534), 0);
    }
    const QString path = folder + "/NES.txt";
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/NES 2.txt").constData()), 0);

    QString error;
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error));
    const auto placed = [&](QString reason) {
        return reason.replace("{folder}", folder).replace("{state}", state.copiesFolder()).replace("{holder}", state.path());
    };
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nNo safe copy of its old content could be made "
                                   "first:\n%2\n%3")
                        .arg(path, placed(besideReason), placed(stateReason)));
    QCOMPARE(test::readBytes(path), old);
    QCOMPARE(test::everyFileIn(folder), (QStringList{"NES 2.txt", "NES.txt"}));
    QCOMPARE(test::everyFileIn(elsewhere), QStringList());
    if (stateKind != QLatin1String("file"))
        QCOMPARE(test::everyFileIn(state.copiesFolder()), QStringList());
}

namespace {

// The state folder moved aside, and a new one put in its place, at the first
// name a copy asks for: after the folder was opened.
QString g_stateFolderToSwap;
QString swapStateFolderOnce()
{
    if (!g_stateFolderToSwap.isEmpty()) {
        const QByteArray folder = QFile::encodeName(g_stateFolderToSwap);
        g_stateFolderToSwap.clear();
        if (::rename(folder.constData(), (folder + ".moved").constData()) != 0 || ::mkdir(folder.constData(), 0700) != 0)
            return QStringLiteral("failed");
    }
    return QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(100000, 1000000));
}

} // namespace

void TestSafetyCopies::aStateFolderReplacedMidwayTakesNoCopy()
{
    // Whatever is put in the state folder's place once it was looked at
    // receives nothing: the copy stands in the folder that was checked.
    const test::TempStateHome state;
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    QVERIFY(QDir().mkpath(state.copiesFolder()));
    QCOMPARE(::chmod(QFile::encodeName(state.copiesFolder()).constData(), 0700), 0);
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);

    g_stateFolderToSwap = state.copiesFolder();
    SetUniqueEndingCallForTesting(&swapStateFolderOnce);
    const auto restore = qScopeGuard([] { SetUniqueEndingCallForTesting(nullptr); });
    const test::FailingSync failing(2, 2);
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}));
    QVERIFY(g_stateFolderToSwap.isEmpty());
    QCOMPARE(test::everyFileIn(state.copiesFolder()), QStringList());
    const QStringList kept = test::everyFileIn(state.copiesFolder() + ".moved");
    QCOMPARE(kept.size(), 1);
    QCOMPARE(test::readBytes(state.copiesFolder() + ".moved/" + kept[0]), old);
}

namespace {

// Names end in "AAAAAA" for the first `g_sameEndings` names asked for, then
// in "BBBBBB".
int g_sameEndings = 0;
QString sameEndingFirst()
{
    return g_sameEndings-- > 0 ? QStringLiteral("AAAAAA") : QStringLiteral("BBBBBB");
}

} // namespace

void TestSafetyCopies::aCopyNeverTakesAnotherCopysName()
{
    // A copy is left by a write that failed; the next write of the same
    // lines is given the same name at first, and must take another.
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);
    SetUniqueEndingCallForTesting(&sameEndingFirst);
    const auto restore = qScopeGuard([] { SetUniqueEndingCallForTesting(nullptr); });
    const QStringList lines{QStringLiteral("\u2022 Tetris")};
    {
        g_sameEndings = 2; // the working file's name, then the copy's
        const test::FailingSync failing(2, 2);
        QVERIFY(!WriteCollectionLines(path, lines));
    }
    const QStringList left = test::everyFileIn(dir.path()).filter(".before-saving-");
    QCOMPARE(left.size(), 1);
    QVERIFY2(left[0].endsWith("-AAAAAA"), qPrintable(left[0]));
    QVERIFY(test::writeBytes(dir.filePath(left[0]), "\x95 The copy left\r\n"));

    g_sameEndings = 3; // the working file's name, then twice the copy's
    QString error;
    QVERIFY2(WriteCollectionLines(path, lines, &error), qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("\x95 Tetris\r\n"));
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{left[0], "NES 2.txt", "NES.txt"}));
    QCOMPARE(test::readBytes(dir.filePath(left[0])), QByteArray("\x95 The copy left\r\n"));
}

void TestSafetyCopies::aLeftoverSwappedDuringTheSearchIsNeverOpened()
{
    // Another program keeps swapping a link (to a private file) and a named
    // pipe in and out under copies' names while the start looks for copies,
    // between its look at a name and its open: neither is ever opened, and
    // the search never waits.
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(test::writeBytes(folder + "/NES.txt", "\x95 Contra\r\n"));
    const QString privateFile = dir.filePath("private.txt");
    QVERIFY(test::writeBytes(privateFile, "\x95 A private line\r\n"));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(privateFile).constData(), IN_OPEN) >= 0);
    constexpr int kNames = 8;
    QList<QByteArray> names, links, pipes;
    QList<QByteArray> copyBytes;
    for (int i = 0; i < kNames; ++i) {
        names << QFile::encodeName(folder + QStringLiteral("/.NES.txt.before-saving-race%1x").arg(i));
        links << QFile::encodeName(folder + QStringLiteral("/link%1").arg(i));
        pipes << QFile::encodeName(folder + QStringLiteral("/pipe%1").arg(i));
        copyBytes << QStringLiteral("\x95 Copy %1\r\n").arg(i).toLatin1();
        QVERIFY(test::writeBytes(QFile::decodeName(names[i]), copyBytes[i]));
        QCOMPARE(::symlink(QFile::encodeName(privateFile).constData(), links[i].constData()), 0);
        QCOMPARE(::mkfifo(pipes[i].constData(), 0600), 0);
        QVERIFY(::inotify_add_watch(watch, pipes[i].constData(), IN_OPEN) >= 0);
    }

    const pid_t swapper = ::fork();
    if (swapper == 0) {
        const auto swap = [](const QByteArray &a, const QByteArray &b) {
            return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
        };
        QElapsedTimer running;
        running.start();
        bool swapped = true;
        while (swapped && running.elapsed() < 1500) {
            for (int i = 0; i < kNames; ++i) {
                swapped = swapped && swap(names[i], links[i]) && swap(names[i], links[i]) && swap(names[i], pipes[i]) &&
                    swap(names[i], pipes[i]);
            }
        }
        // A search that waits on a pipe is let go.
        for (const QByteArray &pipe : pipes) {
            const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        ::_exit(swapped ? 0 : 1);
    }
    QVERIFY(swapper > 0);
    int searches = 0;
    bool onlyCopiesFound = true;
    int status = 0;
    while (::waitpid(swapper, &status, WNOHANG) == 0) {
        for (const InterruptedSave &save : FindInterruptedSaves(folder, {"NES.txt"}))
            onlyCopiesFound = onlyCopiesFound && copyBytes.contains(save.bytes);
        ++searches;
    }
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QVERIFY(searches > 1);
    QVERIFY(onlyCopiesFound);
    struct inotify_event events[16];
    QCOMPARE(::read(watch, events, sizeof events), ssize_t(-1)); // nothing was opened
    QCOMPARE(errno, EAGAIN);
    QCOMPARE(FindInterruptedSaves(folder, {"NES.txt"}).size(), kNames);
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
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{"NES 2.txt", "NES.txt"}));
    QCOMPARE(test::everyFileIn(state.copiesFolder()), QStringList());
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
    QStringList left = test::everyFileIn(dir.path());
    left.sort();
    QCOMPARE(left, (QStringList{"NES 2.txt", name}));
    QCOMPARE(test::everyFileIn(state.copiesFolder()), QStringList());
}

QTEST_GUILESS_MAIN(TestSafetyCopies)
#include "tst_safetycopies.moc"
