// Copies of a file's old bytes: where they stand, that they are whole and on
// the disk before the file changes, and that their names fit.
#include <QtTest>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <QRandomGenerator>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "AccessList.h"
#include "disk/TestSeams.h"
#include "ChildProcess.h"
#include "FailingSync.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "collection/CollectionFile.h"
#include "ListFixtures.h"
#include "collection/ExportNotes.h"
#include "collection/InterruptedSaves.h"
#include "collection/SafetyCopies.h"
#include "platform/DataFolder.h"
#include "disk/Folder.h"
#include "disk/Sync.h"
#include "disk/Writer.h"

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
    void aLeftoverSwappedDuringTheSearchIsNeverOpened_data();
    void aLeftoverSwappedDuringTheSearchIsNeverOpened();
    void aCopyWhoseNameIsNotOnTheDiskIsNoCopy();
    void aStateFolderNotOnTheDiskTakesNoCopy_data();
    void aStateFolderNotOnTheDiskTakesNoCopy();
    void aLongNameGetsACopyThatFits_data();
    void aLongNameGetsACopyThatFits();
    void aRelativeHomeMakesNothingOutsideIt_data();
    void aRelativeHomeMakesNothingOutsideIt();
    void aRefusedStateFolderIsNeverMade_data();
    void aRefusedStateFolderIsNeverMade();
    void copiesOfOthersAreTrustedOnlyFromTheListsWriters_data();
    void copiesOfOthersAreTrustedOnlyFromTheListsWriters();
    void aLeftoverWorkingFileGoesOnlyWhereTheListHoldsAllOfIt_data();
    void aLeftoverWorkingFileGoesOnlyWhereTheListHoldsAllOfIt();
};

void TestSafetyCopies::copiesStandWhereNoOtherUserPutsFiles_data()
{
    QTest::addColumn<QString>("folderKind");
    QTest::addColumn<bool>("beside");
    QTest::addColumn<int>("stateHolderMode"); // 0: missing, made by the write
    QTest::addColumn<int>("umask"); // while the list is written
    QTest::newRow("the user's own folder") << "own" << true << 0 << 022;
    QTest::newRow("a folder other users may write") << "open" << false << 0 << 022;
    QTest::newRow("a folder only its group may write") << "group" << false << 0 << 022;
    QTest::newRow("a shared folder like /tmp") << "sticky" << false << 0 << 022;
    QTest::newRow("a full folder") << "full" << false << 0 << 022;
    // A home made under umask 002: folders 0775, of the user's own group.
    QTest::newRow("a home made under umask 002") << "group" << false << 0 << 002;
    QTest::newRow("a state folder in a group folder") << "group" << false << 0775 << 002;
    // Nobody may move another's folder out of a sticky folder.
    QTest::newRow("a state folder in a sticky folder open to all") << "group" << false << 01777 << 022;
    // Folders made 0500 by mkdir alone; root could still write in them.
    QTest::newRow("folders made under umask 277") << "open" << false << 0 << 0277;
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
    QFETCH(int, umask);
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
        const mode_t callerUmask = ::umask(mode_t(umask));
        const auto restore = qScopeGuard([callerUmask] { ::umask(callerUmask); });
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
    // Another user may empty a folder of theirs, sticky or not.
    QTest::newRow("a state folder in a sticky folder of another user")
        << 0777 << "held by another user" << open
        << "{holder}: it belongs to another user, who could move {state} aside";
    // Its owner decides, not its group.
    QTest::newRow("a state folder in a folder of another user, of the user's group")
        << 0777 << "held by another user of the group" << open
        << "{holder}: it belongs to another user, who could move {state} aside";
    QTest::newRow("a list's folder of another user, a file in the state folder's place")
        << -1 << "file" << "{folder} belongs to another user" << "{state}: " + qt_error_string(ENOTDIR);
}

void TestSafetyCopies::withNoPlaceForACopyNothingIsWritten()
{
    QFETCH(int, folderMode);
    QFETCH(QString, stateKind);
    QFETCH(QString, besideReason);
    QFETCH(QString, stateReason);
    const bool root = ::geteuid() == 0;
    if (!root && (folderMode < 0 || stateKind.contains(QLatin1String("another user"))))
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
    const QByteArray holder = QFile::encodeName(state.path());
    const QByteArray stateFolder = QFile::encodeName(state.copiesFolder());
    if (stateKind == QLatin1String("link")) {
        // A folder of the user's own, but not the state folder itself.
        QVERIFY(QFile::link(elsewhere, state.copiesFolder()));
    } else if (stateKind == QLatin1String("file")) {
        QVERIFY(test::writeBytes(state.copiesFolder(), "not a folder"));
    } else {
        QVERIFY(QDir().mkpath(state.copiesFolder()));
        if (stateKind == QLatin1String("open")) {
            QCOMPARE(::chmod(stateFolder.constData(), 0770), 0);
        } else if (stateKind == QLatin1String("movable")) {
            QCOMPARE(::chmod(holder.constData(), 0777), 0);
        } else if (stateKind == QLatin1String("another user's")) {
            QCOMPARE(::chown(stateFolder.constData(), 65534, 65534), 0);
        } else if (stateKind == QLatin1String("held by another user")) {
            QCOMPARE(::chown(holder.constData(), 65534, 65534), 0);
            QCOMPARE(::chmod(holder.constData(), 01777), 0);
        } else if (stateKind == QLatin1String("held by another user of the group")) {
            QCOMPARE(::chown(holder.constData(), 65534, ::getegid()), 0);
            QCOMPARE(::chmod(holder.constData(), 0755), 0);
        }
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

namespace {


// Gives the calling process mounts of its own, which nothing outside sees:
// why not, else empty.
QString ownMounts()
{
    if (::geteuid() != 0)
        return QStringLiteral("mounts of a process's own need root");
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("unshare(CLONE_NEWNS): ") + qt_error_string(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("making / private: ") + qt_error_string(errno);
    return {};
}

// As ownMounts, then /proc is gone (as in a container or a chroot that has
// none): why not, else empty.
QString ownMountsWithoutProc()
{
    QString why = ownMounts();
    if (why.isEmpty() && ::umount2("/proc", MNT_DETACH) != 0)
        why = QStringLiteral("unmounting /proc: ") + qt_error_string(errno);
    if (why.isEmpty() && ::access("/proc/self/fd", F_OK) == 0)
        why = QStringLiteral("/proc/self/fd is still there");
    return why;
}

// What searches for copies saw while another program kept swapping other
// files in and out under the copies' names.
struct SwappedSearch {
    QString unready; // why the scene could not be set, else empty
    bool swappedToTheEnd = false;
    bool aSearchWaitedOnAPipe = false;
    int searches = 0;
    bool onlyCopiesFound = true;
    QStringList touched; // files other than the copies that were opened or read
    int foundAfter = 0;  // copies found once the swapping had ended
};

QDataStream &operator<<(QDataStream &out, const SwappedSearch &seen)
{
    return out << seen.unready << seen.swappedToTheEnd << seen.aSearchWaitedOnAPipe << seen.searches
               << seen.onlyCopiesFound << seen.touched << seen.foundAfter;
}

QDataStream &operator>>(QDataStream &in, SwappedSearch &seen)
{
    return in >> seen.unready >> seen.swappedToTheEnd >> seen.aSearchWaitedOnAPipe >> seen.searches >>
        seen.onlyCopiesFound >> seen.touched >> seen.foundAfter;
}

constexpr int kSwappedNames = 8;
constexpr int kSwappingMs = 1500;
// Searches that end while the names are swapped, however slow the machine
// (a busy one, a sanitized build): the swapping goes on until they have.
constexpr int kLeastSearches = 2;

// Copies left in a folder, each of whose names another program keeps
// swapping with a link (to a private file), a named pipe and, as root,
// another user's file with lines of its own, while the start looks for
// copies again and again: what it saw. Each name holds its copy half of the
// time, so that a look that finds the copy is often followed by an open that
// meets what was swapped in. The swapping lasts kSwappingMs, and past that
// until kLeastSearches searches have ended. Without /proc (`throughProc`
// false), a leftover is opened by its name a second time: the pipe or the
// other user's file swapped in may be opened then (the pipe without waiting
// on it), but never read.
SwappedSearch searchWhileSwapping(bool throughProc)
{
    SwappedSearch seen;
    const auto unready = [&seen](const QString &why) {
        seen.unready = why + QStringLiteral(": ") + qt_error_string(errno);
        return seen;
    };
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    const QString privateFile = dir.filePath("private.txt");
    if (!QDir().mkpath(folder) || !test::writeBytes(folder + "/NES.txt", "\x95 Contra\r\n") ||
        !test::writeBytes(privateFile, "\x95 A private line\r\n"))
        return unready(QStringLiteral("making the files"));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0)
        return unready(QStringLiteral("inotify_init1"));
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    QHash<int, QString> watched;
    const auto watchFor = [&](const QByteArray &path, uint32_t events) {
        const int added = ::inotify_add_watch(watch, path.constData(), events);
        watched.insert(added, QFileInfo(QFile::decodeName(path)).fileName());
        return added >= 0;
    };
    // No link is followed, either way.
    if (!watchFor(QFile::encodeName(privateFile), IN_OPEN))
        return unready(QStringLiteral("watching the private file"));
    const uint32_t touching = throughProc ? IN_OPEN : IN_ACCESS;
    const bool root = ::geteuid() == 0;

    QList<QByteArray> names, pipes;
    QList<QList<QByteArray>> swappedIn; // for each name
    QList<QByteArray> copyBytes;
    for (int i = 0; i < kSwappedNames; ++i) {
        names << QFile::encodeName(folder + QStringLiteral("/.NES.txt.before-saving-race%1x").arg(i));
        const QByteArray link = QFile::encodeName(folder + QStringLiteral("/link%1").arg(i));
        pipes << QFile::encodeName(folder + QStringLiteral("/pipe%1").arg(i));
        swappedIn.append({link, pipes[i]});
        copyBytes << QStringLiteral("\x95 Copy %1\r\n").arg(i).toLatin1();
        if (!test::writeBytes(QFile::decodeName(names[i]), copyBytes[i]))
            return unready(QStringLiteral("writing a copy"));
        if (::symlink(QFile::encodeName(privateFile).constData(), link.constData()) != 0)
            return unready(QStringLiteral("symlink"));
        if (::mkfifo(pipes[i].constData(), 0600) != 0 || !watchFor(pipes[i], touching))
            return unready(QStringLiteral("making a pipe"));
        if (root) {
            const QByteArray theirs = QFile::encodeName(folder + QStringLiteral("/theirs%1").arg(i));
            if (!test::writeBytes(QFile::decodeName(theirs), QStringLiteral("\x95 Theirs %1\r\n").arg(i).toLatin1()) ||
                ::chown(theirs.constData(), 65534, 65534) != 0 || !watchFor(theirs, touching))
                return unready(QStringLiteral("making another user's file"));
            swappedIn.last().append(theirs);
        }
    }

    // How many searches have ended, where the swapper sees it.
    void *shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED)
        return unready(QStringLiteral("mmap"));
    const auto unmap = qScopeGuard([shared] { ::munmap(shared, sizeof(std::atomic<int>)); });
    auto *searchesEnded = new (shared) std::atomic<int>(0);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        // Never outlives the search, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const auto swap = [](const QByteArray &a, const QByteArray &b) {
            return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
        };
        // Once every copy is under its name again, a search that opened a
        // pipe without waiting has closed it within moments: a pipe still
        // open for reading is one a search waits on. A writer lets it go.
        bool waited = false;
        const auto letWaitingSearchesGo = [&] {
            ::usleep(300'000);
            for (const QByteArray &pipe : std::as_const(pipes)) {
                const int writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    waited = true;
                    ::close(writer);
                }
            }
        };
        QElapsedTimer running;
        running.start();
        bool swapped = true;
        int endedBefore = -1;
        while (swapped) {
            for (qsizetype kind = 0; kind < swappedIn[0].size(); ++kind) {
                for (int inThenBack = 0; inThenBack < 2; ++inThenBack) {
                    for (int i = 0; i < kSwappedNames; ++i)
                        swapped = swapped && swap(names[i], swappedIn[i][kind]);
                }
            }
            const int ended = searchesEnded->load();
            if (running.elapsed() < kSwappingMs)
                continue;
            if (ended >= kLeastSearches)
                break;
            // Too few searches yet: unless one is stuck on a pipe, which
            // would never end.
            if (ended == endedBefore) {
                letWaitingSearchesGo();
                if (waited)
                    break;
            }
            endedBefore = ended;
        }
        letWaitingSearchesGo();
        ::_exit(!swapped ? 1 : waited ? 2 : 0);
    }
    if (swapper < 0)
        return unready(QStringLiteral("fork"));
    int status = 0;
    while (::waitpid(swapper, &status, WNOHANG) == 0) {
        for (const InterruptedSave &save : FindInterruptedSaves(folder, {"NES.txt"}))
            seen.onlyCopiesFound = seen.onlyCopiesFound && copyBytes.contains(save.bytes);
        ++seen.searches;
        searchesEnded->store(seen.searches);
    }
    seen.swappedToTheEnd = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2);
    seen.aSearchWaitedOnAPipe = WIFEXITED(status) && WEXITSTATUS(status) == 2;
    alignas(struct inotify_event) char events[4096];
    ssize_t length = 0;
    while ((length = ::read(watch, events, sizeof events)) > 0) {
        for (const char *at = events; at < events + length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(at);
            if ((event->mask & (IN_OPEN | IN_ACCESS)) != 0 && !seen.touched.contains(watched.value(event->wd)))
                seen.touched.append(watched.value(event->wd));
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    seen.foundAfter = int(FindInterruptedSaves(folder, {"NES.txt"}).size());
    return seen;
}

} // namespace

void TestSafetyCopies::aLeftoverSwappedDuringTheSearchIsNeverOpened_data()
{
    QTest::addColumn<bool>("throughProc");
    QTest::newRow("through /proc") << true;
    QTest::newRow("without /proc") << false;
}

void TestSafetyCopies::aLeftoverSwappedDuringTheSearchIsNeverOpened()
{
    // Another program keeps swapping other files in and out under copies'
    // names while the start looks for copies, between its look at a name
    // and its open: what is swapped in is never read, no link is followed,
    // and the search never waits.
    QFETCH(bool, throughProc);
    SwappedSearch seen;
    if (throughProc) {
        seen = searchWhileSwapping(true);
    } else {
        QString failure;
        const QByteArray told = test::returnedByAChild(
            [] {
                QByteArray told;
                QDataStream out(&told, QIODevice::WriteOnly);
                const QString unable = ownMountsWithoutProc();
                out << unable;
                if (unable.isEmpty())
                    out << searchWhileSwapping(false);
                return told;
            },
            &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QDataStream in(told);
        QString unable;
        in >> unable;
        if (!unable.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no process without /proc: ") + unable));
        in >> seen;
        QCOMPARE(in.status(), QDataStream::Ok);
    }
    QVERIFY2(seen.unready.isEmpty(), qPrintable(seen.unready));
    QVERIFY(seen.swappedToTheEnd);
    QVERIFY2(!seen.aSearchWaitedOnAPipe, "a search waited on a pipe swapped in");
    QVERIFY(seen.searches > 1);
    QVERIFY2(seen.onlyCopiesFound, "a search read what was swapped in");
    QCOMPARE(seen.touched, QStringList());
    QCOMPARE(seen.foundAfter, kSwappedNames);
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
                                   "first:\n%2: %4\n%3: %4")
                        .arg(path, dir.path(), QFileInfo(state.path()).path(), qt_error_string(EIO)));
    QCOMPARE(test::readBytes(path), old);
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{"NES 2.txt", "NES.txt"}));
    QCOMPARE(test::everyFileIn(state.copiesFolder()), QStringList());
}

namespace {

// The folder whose syncs fail with EIO, as /proc names what a handle holds;
// every other folder syncs.
QByteArray g_unsyncedFolder;
int syncFailingInOneFolder(int handle)
{
    char held[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(handle);
    const ssize_t length = ::readlink(link.constData(), held, sizeof held);
    if (length >= 0 && QByteArray(held, length) == g_unsyncedFolder) {
        errno = EIO;
        return -1;
    }
    return ::fsync(handle);
}

} // namespace

void TestSafetyCopies::aStateFolderNotOnTheDiskTakesNoCopy_data()
{
    // The state folder is made by the write, in a folder that was there.
    QTest::addColumn<bool>("holderUnsynced");
    // Its name must be on the disk in its holder before a copy goes in it.
    QTest::newRow("the folder holding it cannot be synced") << true;
    // The copy's name must be on the disk in it.
    QTest::newRow("it cannot be synced") << false;
}

void TestSafetyCopies::aStateFolderNotOnTheDiskTakesNoCopy()
{
    QFETCH(bool, holderUnsynced);
    const test::TempStateHome state;
    QVERIFY(QDir().mkpath(state.path()));
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0); // the copy goes to the state folder
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);
    const QString holder = QFileInfo(state.path()).canonicalFilePath();
    g_unsyncedFolder = QFile::encodeName(holderUnsynced ? holder : holder + "/DediredoHoardlin");
    SetFolderSyncCallForTesting(&syncFailingInOneFolder);
    const auto restore = qScopeGuard([] { SetFolderSyncCallForTesting(nullptr); });

    QString error;
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error));
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nNo safe copy of its old content could be made "
                                   "first:\n%2: other users may put files in it\n%3: %4")
                        .arg(path, dir.path(), holderUnsynced ? state.path() : state.copiesFolder(),
                             qt_error_string(EIO)));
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

void TestSafetyCopies::aRelativeHomeMakesNothingOutsideIt_data()
{
    // HOME is relative to whatever folder the program was started in, as is
    // a relative XDG_STATE_HOME: neither names a folder of the user's.
    QTest::addColumn<bool>("knownUser");
    QTest::addColumn<QByteArray>("stateHome"); // null: not set
    QTest::newRow("no XDG_STATE_HOME") << true << QByteArray();
    QTest::newRow("an empty XDG_STATE_HOME") << true << QByteArray("");
    QTest::newRow("a relative XDG_STATE_HOME") << true << QByteArray("state");
    QTest::newRow("a user the system does not know") << false << QByteArray();
}

void TestSafetyCopies::aRelativeHomeMakesNothingOutsideIt()
{
    // The copy goes to the state folder under the home folder the system
    // names for the user (a small file system of the child's own over it);
    // where it names none, no copy is made, and the list is not written.
    QFETCH(bool, knownUser);
    QFETCH(QByteArray, stateHome);
    if (::geteuid() != 0)
        QSKIP("a home folder of the test's own, and another user, need root");
    constexpr uid_t kUnknownUser = 54321;
    if (::getpwuid(kUnknownUser))
        QSKIP("the system knows user 54321");
    const struct passwd *user = ::getpwuid(::geteuid());
    QVERIFY(user && user->pw_dir && user->pw_dir[0] == '/');
    const QString home = QFile::decodeName(user->pw_dir);
    if (!QFileInfo(home).isDir())
        QSKIP("the system's home folder for the user is not there");
    if (QFileInfo::exists("/rel"))
        QSKIP("/rel is there already");
    // Outside the home folder, which the child hides, and where that user
    // reaches it.
    test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0); // the copy goes to the state folder
    const QString path = folder + "/NES.txt";
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/NES 2.txt").constData()), 0);
    if (!knownUser)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), kUnknownUser, kUnknownUser), 0);
    // Where the program is started; anyone may make folders in it.
    test::SystemTempDir work;
    QCOMPARE(::chmod(QFile::encodeName(work.path()).constData(), 0777), 0);
    const QString copies = home + "/.local/state/DediredoHoardlin";

    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&] {
            QByteArray told;
            QDataStream out(&told, QIODevice::WriteOnly);
            QString unable = ownMounts();
            if (unable.isEmpty() &&
                ::mount("tmpfs", QFile::encodeName(home).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0)
                unable = QStringLiteral("mounting a tmpfs over the home folder: ") + qt_error_string(errno);
            if (unable.isEmpty() && ::chdir(QFile::encodeName(work.path()).constData()) != 0)
                unable = QStringLiteral("chdir: ") + qt_error_string(errno);
            if (unable.isEmpty() && !knownUser &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kUnknownUser) != 0 || ::setuid(kUnknownUser) != 0))
                unable = QStringLiteral("becoming user 54321: ") + qt_error_string(errno);
            out << unable;
            if (!unable.isEmpty())
                return told;
            qputenv("HOME", "rel");
            if (stateHome.isNull())
                qunsetenv("XDG_STATE_HOME");
            else
                qputenv("XDG_STATE_HOME", stateHome);
            QString error;
            bool written = false;
            {
                // Keeps the copy (see copiesStandWhereNoOtherUserPutsFiles).
                const test::FailingSync failing(knownUser ? 2 : 0, 2);
                written = WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error);
            }
            const QStringList kept = test::everyFileIn(copies);
            const QByteArray copyBytes = kept.size() == 1 ? test::readBytes(copies + '/' + kept[0]) : QByteArray();
            out << written << error << kept << copyBytes
                << QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                << QFileInfo::exists("/rel") << test::readBytes(path);
            return told;
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QDataStream in(told);
    QString unable;
    in >> unable;
    if (!unable.isEmpty())
        QSKIP(qPrintable(unable));
    bool written = true;
    QString error;
    QStringList kept, madeInWork;
    QByteArray copyBytes, listBytes;
    bool relMade = true;
    in >> written >> error >> kept >> copyBytes >> madeInWork >> relMade >> listBytes;
    QCOMPARE(in.status(), QDataStream::Ok);

    QVERIFY(!written);
    if (knownUser) {
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept[0].startsWith(".NES.txt.before-saving-"), qPrintable(kept[0]));
        QVERIFY2(error.endsWith(copies + '/' + kept[0]), qPrintable(error));
        QCOMPARE(copyBytes, old);
    } else {
        QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nNo safe copy of its old content could be "
                                       "made first:\n%2 belongs to another user\n%3")
                            .arg(path, folder, noHomeFolderReason()));
        QCOMPARE(listBytes, old);
    }
    // Neither in the folder it was started in nor, as the home folder named
    // from the root folder, in /rel.
    QCOMPARE(madeInWork, QStringList());
    QVERIFY(!relMade);
    QVERIFY(!QFileInfo::exists("/rel"));
}

void TestSafetyCopies::copiesOfOthersAreTrustedOnlyFromTheListsWriters_data()
{
    // A copy of NES.txt (the owner's, of the group) that another user left
    // in its folder, as the owner's start finds it. {group} and {other} stand
    // for the group the owner and a member share and one neither is in;
    // an outsider is a user outside that group.
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<int>("listMode");
    QTest::addColumn<QString>("copyOwner");
    QTest::addColumn<QString>("copyGroup");
    QTest::addColumn<int>("copyMode");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("found");
    QTest::newRow("a member's copy in the group's folder")
        << 02775 << "root" << 0660 << "member" << "group" << 0660 << "file" << true;
    QTest::newRow("a member's copy in the owner's folder")
        << 02775 << "owner" << 0660 << "member" << "group" << 0660 << "file" << true;
    QTest::newRow("an outsider's copy") << 02775 << "root" << 0660 << "outsider" << "group" << 0660 << "file" << false;
    QTest::newRow("a copy others may read") << 02775 << "root" << 0660 << "member" << "group" << 0664 << "file" << false;
    // A file of one of the list's writers, put there under a copy's name,
    // with a mode narrower than the list's: its bytes would reach more users.
    QTest::newRow("a copy narrower than the list")
        << 02775 << "root" << 0660 << "root" << "group" << 0640 << "file" << false;
    QTest::newRow("a copy of another group") << 02775 << "root" << 0664 << "member" << "other" << 0664 << "file" << false;
    QTest::newRow("a copy with a second name")
        << 02775 << "root" << 0660 << "member" << "group" << 0660 << "second name" << false;
    QTest::newRow("a link to a member's file") << 02775 << "root" << 0660 << "member" << "group" << 0660 << "link" << false;
    // An access list that lets the list's owner read the copy gives no one
    // more than the list does; one that lets anyone else read it would let
    // its bytes reach them.
    QTest::newRow("a copy its access list lets the list's owner read")
        << 02775 << "root" << 0660 << "member" << "group" << 0660 << "named: owner" << true;
    QTest::newRow("a copy its access list lets an outsider read")
        << 02775 << "root" << 0660 << "member" << "group" << 0660 << "named: outsider" << false;
    QTest::newRow("a list its group may not write")
        << 02775 << "root" << 0640 << "member" << "group" << 0640 << "file" << false;
    QTest::newRow("a folder of a user who may not write the list")
        << 02775 << "outsider" << 0660 << "member" << "group" << 0660 << "file" << false;
    QTest::newRow("a folder other groups may write in")
        << 0775 << "root:other" << 0660 << "member" << "group" << 0660 << "file" << false;
    // Every user may put files there, and every user may write the list: a
    // stranger's copy there is never offered all the same.
    QTest::newRow("a stranger's copy in a folder like /tmp")
        << 01777 << "root" << 0666 << "outsider" << "group" << 0666 << "file" << false;
    QTest::newRow("a member's copy in a folder like /tmp")
        << 01777 << "root" << 0660 << "member" << "group" << 0660 << "file" << false;
    // Only those who may write the list are asked: here the outsider, who
    // may read the copy and the list, finds nothing.
    QTest::newRow("a member's copy, for a user who may only read the list")
        << 02775 << "root" << 0664 << "member" << "group" << 0664 << "read by an outsider" << false;
}

void TestSafetyCopies::copiesOfOthersAreTrustedOnlyFromTheListsWriters()
{
    QFETCH(int, folderMode);
    QFETCH(QString, folderOwner);
    QFETCH(int, listMode);
    QFETCH(QString, copyOwner);
    QFETCH(QString, copyGroup);
    QFETCH(int, copyMode);
    QFETCH(QString, kind);
    QFETCH(bool, found);
    if (::geteuid() != 0)
        QSKIP("files of other users need root to set up");
    uid_t owner = 0, member = 0;
    gid_t group = 0;
    if (!test::twoUsersOfOneGroup(&owner, &member, &group))
        QSKIP("the user database has no two users of one group");
    constexpr uid_t kOutsider = 54321;
    constexpr gid_t kOther = 54321;
    if (::getpwuid(kOutsider) || ::getgrgid(kOther))
        QSKIP("the system knows user or group 54321");
    const QMap<QString, uid_t> users{{"root", 0}, {"owner", owner}, {"member", member}, {"outsider", kOutsider}};
    test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("shared");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const QStringList folderOwnerAndGroup = folderOwner.split(':');
    QCOMPARE(::chown(nativeFolder.constData(), users.value(folderOwnerAndGroup[0]),
                     folderOwnerAndGroup.size() > 1 ? kOther : group),
             0);
    QCOMPARE(::chmod(nativeFolder.constData(), mode_t(folderMode)), 0);
    const auto give = [&](const QString &path, uid_t user, gid_t fileGroup, int mode) {
        const QByteArray native = QFile::encodeName(path);
        return ::chown(native.constData(), user, fileGroup) == 0 && ::chmod(native.constData(), mode_t(mode)) == 0;
    };
    const QString list = folder + "/NES.txt";
    QVERIFY(test::writeBytes(list, "\x95 Contra\r\n\x95 Me"));
    QVERIFY(give(list, owner, group, listMode));
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    const QString copy = folder + "/.NES.txt.before-saving-a1B2c3";
    const QString copyFile = kind == QLatin1String("link") ? dir.filePath("member's file") : copy;
    QVERIFY(test::writeBytes(copyFile, old));
    QVERIFY(give(copyFile, users.value(copyOwner), copyGroup == QLatin1String("group") ? group : kOther, copyMode));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(copyFile, copy));
    else if (kind == QLatin1String("second name"))
        QCOMPARE(::link(QFile::encodeName(copy).constData(), QFile::encodeName(dir.filePath("second name")).constData()), 0);
    if (kind.startsWith(QLatin1String("named: "))) {
        if (!test::setAccessList(copy, test::accessList(mode_t(copyMode), {{users.value(kind.mid(7)), 4}})))
            QSKIP(qPrintable(QStringLiteral("no access list could be set: ") + qt_error_string(errno)));
        QCOMPARE(int(test::statOf(copy).st_mode & 07777), copyMode);
    }

    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&] {
            QByteArray told;
            QDataStream out(&told, QIODevice::WriteOnly);
            const bool becameReader = kind == QLatin1String("read by an outsider")
                ? ::setgroups(0, nullptr) == 0 && ::setgid(kOther) == 0 && ::setuid(kOutsider) == 0
                : test::becomeUser(owner);
            if (!becameReader)
                return told;
            const QList<InterruptedSave> saves = FindInterruptedSaves(folder, {"NES.txt"});
            out << qint32(saves.size()) << (saves.isEmpty() ? QByteArray() : saves[0].bytes)
                << (saves.isEmpty() ? QString() : saves[0].copy) << (saves.isEmpty() ? 0u : uint(saves[0].owner));
            return told;
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QDataStream in(told);
    qint32 count = -1;
    QByteArray bytes;
    QString foundCopy;
    uint foundOwner = 0;
    in >> count >> bytes >> foundCopy >> foundOwner;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(count, found ? 1 : 0);
    if (found) {
        QCOMPARE(bytes, old);
        QCOMPARE(foundCopy, copy);
        QCOMPARE(foundOwner, uint(users.value(copyOwner)));
    }
    // Found or not, the search leaves it where it is.
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(copy).constData(), &info), 0);
    QCOMPARE(test::readBytes(list), QByteArray("\x95 Contra\r\n\x95 Me"));
}

QTEST_GUILESS_MAIN(TestSafetyCopies)
void TestSafetyCopies::aRefusedStateFolderIsNeverMade_data()
{
    // A state home where the state folder, once made, would not be used:
    // decided before anything is made.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("a folder every user may write in") << "open" << "every user may write in it";
    QTest::newRow("another user's sticky folder") << "sticky" << "it belongs to another user";
}

void TestSafetyCopies::aRefusedStateFolderIsNeverMade()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    if (kind != QLatin1String("open") && ::geteuid() != 0)
        QSKIP("a folder of another user needs root");
    test::SystemTempDir dir;
    const QString holder = dir.filePath("shared");
    QVERIFY(QDir().mkpath(holder));
    const QByteArray native = QFile::encodeName(holder);
    if (kind == QLatin1String("open"))
        QCOMPARE(::chmod(native.constData(), 0777), 0);
    else
        QVERIFY(::chown(native.constData(), 65534, 65534) == 0 && ::chmod(native.constData(), 01777) == 0);
    const QString stateHome = holder;
    const test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const test::EnvironmentSetting state("XDG_STATE_HOME", QFile::encodeName(stateHome));
    const std::shared_ptr<const CopyPlace> files = OpenedCopyPlace(home.dataFolder());
    QVERIFY(files);

    QString reason;
    QVERIFY(!MadeStateCopyPlace(*files, &reason));
    QVERIFY2(reason.contains(why), qPrintable(reason));
    // An export's note is not kept there either.
    if (kind != QLatin1String("open"))
        QVERIFY(!NoteExport(home.path() + "/NES-export.txt"));
    QCOMPARE(QDir(holder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

#include "tst_safetycopies.moc"

namespace {

// An editor that appends a line to the list right before a save's new bytes
// take its name.
QString g_editedList;
void editorAppends()
{
    const int handle = ::open(QFile::encodeName(g_editedList).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const QByteArray line = "\x95 Editor's\r\n";
    if (handle < 0 || ::write(handle, line.constData(), size_t(line.size())) != line.size())
        ::_exit(4);
    ::close(handle);
}

void endHere()
{
    ::_exit(0);
}

} // namespace

void TestSafetyCopies::aLeftoverWorkingFileGoesOnlyWhereTheListHoldsAllOfIt_data()
{
    // What stands under a list's working name at a start: left by hand
    // (bearing the mark of a write's new file that never took its name, or
    // not), another list's second name, or left by a save killed right after
    // the names swapped once an editor had appended a line (its version of
    // the list stands there then), killed as its new file was synced (it
    // holds the typed line), or killed while the list stood aside (where
    // names cannot be swapped). It goes only where every entry of it stands
    // in the list, whatever it bears; else it is offered back as the copy of
    // a save cut off; a file with another name is left alone. A list moved
    // aside takes its name back where that stands empty or holds nothing.
    QTest::addColumn<QByteArray>("list");    // empty: not there
    QTest::addColumn<QByteArray>("working"); // by hand
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("offered"); // empty: nothing
    QTest::addColumn<QByteArray>("after");   // the list after the start
    QTest::addColumn<int>("kind");           // what the offered copy says it is
    const int replaced = int(CopyKind::ReplacedVersion);
    const int unfinished = int(CopyKind::UnfinishedSave);
    const QByteArray list = "\x95 Contra\r\n\x95 Metroid\r\n";
    const QByteArray typed = list + "\x95 Typed\r\n";
    const QByteArray zelda = "\x95 Zelda\r\n";
    QTest::newRow("its lines all in the list")
        << list << QByteArray("\x95 Metroid\r\n") << "by hand" << QByteArray() << list << replaced;
    QTest::newRow("empty") << list << QByteArray() << "by hand" << QByteArray() << list << replaced;
    QTest::newRow("a line the list lacks")
        << list << QByteArray("\x95 Metroid\r\n\x95 Zelda\r\n") << "by hand"
        << QByteArray("\x95 Metroid\r\n\x95 Zelda\r\n") << list << replaced;
    QTest::newRow("marked, its lines all in the list")
        << list << QByteArray("\x95 Metroid\r\n") << "marked" << QByteArray() << list << replaced;
    QTest::newRow("marked, a line the list lacks") << list << typed << "marked" << typed << list << unfinished;
    QTest::newRow("a second name of another list") << list << zelda << "second name" << QByteArray() << list << replaced;
    QTest::newRow("a second name of another list, under a copy's name")
        << list << zelda << "second name, as a copy" << QByteArray() << list << replaced;
    QTest::newRow("the list gone") << QByteArray() << zelda << "by hand" << QByteArray() << zelda << replaced;
    QTest::newRow("the list empty") << QByteArray() << zelda << "by hand, the list empty" << QByteArray() << zelda << replaced;
    QTest::newRow("killed after the swap")
        << list << QByteArray() << "killed after the swap" << QByteArray(list + "\x95 Editor's\r\n")
        << QByteArray("\x95 Contra\r\n\x95 Metroid\r\n\x95 Tetris\r\n") << replaced;
    QTest::newRow("killed as the new file was synced")
        << list << QByteArray() << "killed at the sync" << typed << list << unfinished;
    QTest::newRow("killed while the list stood aside")
        << list << QByteArray() << "killed aside" << typed << list << unfinished;
}

void TestSafetyCopies::aLeftoverWorkingFileGoesOnlyWhereTheListHoldsAllOfIt()
{
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, working);
    QFETCH(QString, how);
    QFETCH(QByteArray, offered);
    QFETCH(QByteArray, after);
    QFETCH(int, kind);
    const test::TempStateHome state;
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("NES.txt"));
    const QString workingPath = dir.filePath(QStringLiteral(".NES.txt.saving-Ab12Cd"));
    const QString leftPath = how.endsWith(QLatin1String("as a copy"))
        ? dir.filePath(QStringLiteral(".NES.txt.another-version-Ab12Cd"))
        : workingPath;
    const QString other = dir.filePath(QStringLiteral("SNES.txt"));
    if (!list.isEmpty() || how.endsWith(QLatin1String("the list empty")))
        QVERIFY(test::writeBytes(path, list));
    const QStringList lines{QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Metroid"),
                            QStringLiteral("\u2022 Typed")};
    if (how.startsWith(QLatin1String("killed"))) {
        QString failure;
        const QByteArray told = test::returnedByAChild([&] {
            g_editedList = path;
            if (how == QLatin1String("killed after the swap")) {
                SetBeforeReplacingCallForTesting(&editorAppends);
                SetAfterSwapCallForTesting(&endHere);
                WriteCollectionLinesOver(path, {QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Metroid"),
                                                QStringLiteral("\u2022 Tetris")},
                                         stampOfBytes(list));
            } else if (how == QLatin1String("killed aside")) {
                SetExchangeUnsupportedForTesting(true);
                SetAfterSwapCallForTesting(&endHere);
                WriteCollectionLinesOver(path, lines, stampOfBytes(list));
            } else {
                SetSyncCallForTesting([](int) -> int { ::_exit(0); });
                WriteCollectionLinesOver(path, lines, stampOfBytes(list));
            }
            return QByteArray("not killed");
        }, &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(told, QByteArray());
        if (test::everyFileIn(dir.path()).filter(QStringLiteral(".saving-")).isEmpty())
            QSKIP("this file system does not swap two names in one step");
    } else if (how.startsWith(QLatin1String("second name"))) {
        QVERIFY(test::writeBytes(other, working));
        QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(leftPath).constData()), 0);
    } else {
        QVERIFY(test::writeBytes(workingPath, working));
    }
    if (how == QLatin1String("marked")) {
        const QByteArray mark = ".NES.txt.saving-Ab12Cd";
        if (::setxattr(QFile::encodeName(workingPath).constData(), "user.hoardlin.unnamed", mark.constData(),
                       size_t(mark.size()), 0) != 0)
            QSKIP("this file system keeps no extended attributes");
    }
    // Where this file system keeps no marks, a list moved aside cannot be
    // told from the new file beside it: both are offered.
    if (how == QLatin1String("killed aside") &&
        ::getxattr(QFile::encodeName(dir.path()).constData(), "user.none", nullptr, 0) < 0 && errno == ENOTSUP)
        QSKIP("this file system keeps no extended attributes");

    RemoveUnfinishedSaves(dir.path(), {QStringLiteral("NES.txt")});
    const QList<InterruptedSave> saves = FindInterruptedSaves(dir.path(), {QStringLiteral("NES.txt")});

    QCOMPARE(test::everyFileIn(dir.path()).filter(QStringLiteral(".saving-")),
             how == QLatin1String("second name") ? QStringList{QStringLiteral(".NES.txt.saving-Ab12Cd")}
                                                 : QStringList());
    QCOMPARE(saves.size(), offered.isEmpty() ? 0 : 1);
    if (!offered.isEmpty()) {
        QCOMPARE(saves[0].bytes, offered);
        QCOMPARE(int(saves[0].kind), kind);
    }
    QCOMPARE(test::readBytes(path), after);
    if (how.startsWith(QLatin1String("second name"))) {
        QCOMPARE(test::readBytes(other), working);
        QVERIFY(QFileInfo::exists(leftPath));
    }
}
