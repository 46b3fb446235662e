// One running copy per data folder: the real program holds its folder, a
// second start on it ends without touching a file, a copy that was killed or
// a guard file left with anything in it keeps no start out, and a guard that
// cannot be taken is told as what it is. A save that was cut off midway is
// offered back at the next start: only a whole copy, only the user's own, only
// of the program's own files; what needs no question goes without one.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <pwd.h>
#include <unistd.h>

#include "AccessList.h"
#include "disk/TestSeams.h"
#include "ChildProcess.h"
#include "FailingSync.h"
#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "collection/BackupStore.h"
#include "disk/RootsAlone.h"
#include "collection/CollectionFile.h"
#include "ListFixtures.h"
#include "collection/ExportNotes.h"
#include "collection/InterruptedSaves.h"
#include "collection/KeptTexts.h"
#include "collection/PageSpec.h"
#include "collection/SafetyCopies.h"
#include "frame/Frame.h"
#include "frame/Startup.h"
#include "platform/RootsEnvironment.h"
#include "platform/Codec.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "disk/Folder.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/Writer.h"

using namespace hoardlin;

namespace {

using Outcome = InstanceLock::Outcome;

// Every file under the folder with its bytes: what "touching" would change.
// Pipes and devices are not read, nor a file of more than a megabyte, which
// only its size, blocks and time stand for.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_size > 1024 * 1024)
            contents.insert(path, QByteArray::number(qint64(info.st_size)) + ' ' + QByteArray::number(qint64(info.st_blocks)) +
                                      ' ' + QByteArray::number(qint64(info.st_mtim.tv_nsec)));
        else
            contents.insert(path, test::readBytes(path));
    }
    return contents;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether the data files a first start makes are all there.
bool firstStartFilesMade()
{
    for (const QString &name : requiredDataFiles()) {
        if (!QFileInfo::exists(dataFilePath(name)))
            return false;
    }
    return true;
}

// Whether some open file holds a lock on the file, asked without taking
// one (a lock taken to ask would keep a starting copy out): the system's
// list of locks names the file by its device and number.
bool lockedByAnother(const QString &path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // "1: FLOCK  ADVISORY  WRITE 4711 08:02:1234567 0 EOF"
        for (const QByteArray &field : line.simplified().split(' ')) {
            unsigned major = 0;
            unsigned minor = 0;
            unsigned long long inode = 0;
            if (std::sscanf(field.constData(), "%x:%x:%llu", &major, &minor, &inode) == 3 &&
                major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino)
                return true;
        }
    }
    return false;
}


// Puts a copy back over what its list holds now, as a Yes to its question
// does when the list stood still meanwhile.
bool putBackOverWhatItHolds(const InterruptedSave &save)
{
    return PutBackAsAsked(save, SeenWhenAsked(save, readFile(save.file)), nullptr) == WriteOver::Written;
}

const QString kAlreadyRunning = QStringLiteral("Dediredo Hoardlin is already running with the collection in\n%1\n\n"
                                               "Use the window that is open. This copy ends without changing "
                                               "anything.");

// A start on a folder another copy holds: it says so, and only that (a
// question it asked would be answered Yes), and opens no window.
void startIsRefused(const test::TempDataHome &home)
{
    test::FrameWorld world;
    world.messages.answers = {MessageAnswer::Yes, MessageAnswer::Yes};
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(!startProgram(lock, frame));
    QCOMPARE(world.messages.shown.size(), 1);
    QCOMPARE(world.messages.shown[0].text, kAlreadyRunning.arg(home.dataFolder()));
    QCOMPARE(world.messages.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    QVERIFY(!frame.hoardlin() && !frame.handheld() && !frame.splash());
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void oneCopyPerDataFolder_data();
    void oneCopyPerDataFolder();
    void theRuntimeFolderDecidesNothing_data();
    void theRuntimeFolderDecidesNothing();
    void aRefusedStartMakesNoFile();
    void noHomeFolderNoStart();
    void aDataFolderThatCannotBeMadeEndsTheStart_data();
    void aDataFolderThatCannotBeMadeEndsTheStart();
    void aRelativeHomeMakesNothingWhereTheProgramStarts();
    void aKilledCopyLeavesTheFolderFree();
    void theProgramCatchesTheSignalsThatEndIt_data();
    void theProgramCatchesTheSignalsThatEndIt();
    void aStartSaysAtMostALine_data();
    void aStartSaysAtMostALine();
    void aMessageAtStartAnsweredLateLeavesTheProgramRunning_data();
    void aMessageAtStartAnsweredLateLeavesTheProgramRunning();
    void aLeftoverGuardFileKeepsNoStartOut_data();
    void aLeftoverGuardFileKeepsNoStartOut();
    void aGuardThatCannotBeTakenIsTold_data();
    void aGuardThatCannotBeTakenIsTold();
    void aLockTheSystemRefusesIsTold();
    void aFirstStartIsTheUsersAlone();
    void aFolderNamedInBytesThatAreNotUtf8EndsTheStart_data();
    void aFolderNamedInBytesThatAreNotUtf8EndsTheStart();
    void theGuardServesEveryUserOfTheFolder_data();
    void theGuardServesEveryUserOfTheFolder();
    void aCopyOfTheEarlierVersionIsKeptApart_data();
    void aCopyOfTheEarlierVersionIsKeptApart();
    void anImproperGuardIsReplaced_data();
    void anImproperGuardIsReplaced();
    void whatAFirstStartMakesIsNeverClosedToAMember_data();
    void whatAFirstStartMakesIsNeverClosedToAMember();
    void aStartWithoutTheGuardLeavesRunningSavesAlone_data();
    void aStartWithoutTheGuardLeavesRunningSavesAlone();
    void aHeldFolderKeepsItsInterruptedSaves();
    void anInterruptedSaveIsOfferedBack_data();
    void anInterruptedSaveIsOfferedBack();
    void aListsCopiesAreAskedFromTheLatestSave_data();
    void aListsCopiesAreAskedFromTheLatestSave();
    void eachFilesCopiesAreCountedApart();
    void sixtyCopiesOfOneListAreOneQuestion_data();
    void sixtyCopiesOfOneListAreOneQuestion();
    void aMembersCopiesAreOneQuestionToldAsHers();
    void aMembersKeptVersionIsOfferedAtTheOwnersStart_data();
    void aMembersKeptVersionIsOfferedAtTheOwnersStart();
    void copiesAreLookedAtAgainAndCountedExactly_data();
    void copiesAreLookedAtAgainAndCountedExactly();
    void aCopyGoesOnlyOnceItsListIsOnTheDisk_data();
    void aCopyGoesOnlyOnceItsListIsOnTheDisk();
    void aWriteCutOffBeforeItsRenameIsOfferedBack_data();
    void aWriteCutOffBeforeItsRenameIsOfferedBack();
    void aSaveKilledMidwayIsOfferedBack_data();
    void aSaveKilledMidwayIsOfferedBack();
    void aDataHomeThroughALinkAndUpIsWhereTheSystemGoes_data();
    void aDataHomeThroughALinkAndUpIsWhereTheSystemGoes();
    void aCopyAnEarlierVersionLeftInTheStateFolderIsFound_data();
    void aCopyAnEarlierVersionLeftInTheStateFolderIsFound();
    void aFinishedSaveIsNotOfferedBack_data();
    void aFinishedSaveIsNotOfferedBack();
    void aCopyCutOffUnfinishedAsksNothing();
    void aCopyStaysUntilTheUserDecides_data();
    void aCopyStaysUntilTheUserDecides();
    void aCopyWhoseBytesStoodInTheListGoesQuietly_data();
    void aCopyWhoseBytesStoodInTheListGoesQuietly();
    void aPutBackCutOffMidwayIsOfferedAgain();
    void aSaveKilledAfterTheSwapOffersTheOtherVersion_data();
    void aSaveKilledAfterTheSwapOffersTheOtherVersion();
    void aKeptWorkingFileIsOfferedAsWhatItIs_data();
    void aKeptWorkingFileIsOfferedAsWhatItIs();
    void aShellsAppendWhileTheListStoodAsideIsToldAsWhatItMayBe();
    void aKeptFileNoStartCanReadIsNamedOnce_data();
    void aKeptFileNoStartCanReadIsNamedOnce();
    void leftoversThatAreNoQuestion_data();
    void leftoversThatAreNoQuestion();
    void aLinkedListsNewFileGoesAtTheNextStart_data();
    void aLinkedListsNewFileGoesAtTheNextStart();
    void aLinkedListsKeptVersionIsOfferedAtTheNextStart_data();
    void aLinkedListsKeptVersionIsOfferedAtTheNextStart();
    void aListWrittenAfterACutOffSaveKeepsItsCopy();
    void aListWrittenAnyWayAfterACopyWasOfferedIsToldSo_data();
    void aListWrittenAnyWayAfterACopyWasOfferedIsToldSo();
    void aCopyWhoseRecordIsGoneStillNamesTheNewerLines_data();
    void aCopyWhoseRecordIsGoneStillNamesTheNewerLines();
    void aListChangedWhileTheCopyQuestionStandsIsAskedAgain_data();
    void aListChangedWhileTheCopyQuestionStandsIsAskedAgain();
    void aListChangedAtEveryCopyQuestionIsLeftToBeSeen();
    void aListReadableOnlyAfterTheCopyQuestionIsAskedAgain_data();
    void aListReadableOnlyAfterTheCopyQuestionIsAskedAgain();
    void aBackupCutOffMidwayIsOfferedBack_data();
    void aBackupCutOffMidwayIsOfferedBack();
    void aSharedListsHalfDoneSaveReachesItsWriters_data();
    void aSharedListsHalfDoneSaveReachesItsWriters();
    void aSharedListsHalfDoneSaveReachesItsOwnerOutsideItsGroup_data();
    void aSharedListsHalfDoneSaveReachesItsOwnerOutsideItsGroup();
    void anExportCutOffIsToldAtTheNextStart_data();
    void anExportCutOffIsToldAtTheNextStart();
    void aRunningExportIsLeftAlone();
    void anExportIsCleanedUpByItsOwnNames_data();
    void anExportIsCleanedUpByItsOwnNames();
    void aFailedExportKeepsItsNote();
    void anExportsLeftoverIsKnownByMoreThanItsNumber_data();
    void anExportsLeftoverIsKnownByMoreThanItsNumber();
    void anExportsNoteWaitsForItsFolder();
    void oddNotesAreLeftAlone_data();
    void oddNotesAreLeftAlone();
    void aFolderInTheGuardsPlaceIsMovedAside_data();
    void aFolderInTheGuardsPlaceIsMovedAside();
    void aListLinkedToNothingIsNamedAndTheRestWorks();
    void whatKeepsAFolderFromBeingRootsAlone_data();
    void whatKeepsAFolderFromBeingRootsAlone();
    void rootEndsWhereAFolderIsNotRootsAlone_data();
    void rootEndsWhereAFolderIsNotRootsAlone();
    void rootStartedOnAUsersHomeMakesNothingThere_data();
    void rootStartedOnAUsersHomeMakesNothingThere();
    void rootsLibrariesAreLedByNothingOfAUsers_data();
    void rootsLibrariesAreLedByNothingOfAUsers();
    void rootsOwnEarlierStartIsNoReasonToRefuse();
    void rootsRefusalNamesEveryPlaceAndAdvisesAsFits_data();
    void rootsRefusalNamesEveryPlaceAndAdvisesAsFits();
    void rootLooksAtItsFoldersWithoutProc_data();
    void rootLooksAtItsFoldersWithoutProc();
    void aShellsOwnVariablesAreNotNamedToRoot();
    void rootKeepsAndHandsOnEachNameOnce();
    void onlyRootsStartChangesTheUmask_data();
    void onlyRootsStartChangesTheUmask();
    void anAccessListNotReadIsNotRootsAlone_data();
    void anAccessListNotReadIsNotRootsAlone();
    void aChainOfLinksThroughASharedFolderLeadsNowhere_data();
    void aChainOfLinksThroughASharedFolderLeadsNowhere();
    void aRecordIsNeverWrittenThroughALink_data();
    void aRecordIsNeverWrittenThroughALink();

private:
    // Starts the real program on the test's data folder and waits until it
    // holds the folder; what it prints goes to the test's own output, unless
    // the program is set to keep it.
    // The program gets programEnvironment(), with what `beside` adds.
    bool startRealProgram(QProcess &program, const QString &runtimeFolder,
                          QProcess::ProcessChannelMode output = QProcess::ForwardedErrorChannel,
                          const QProcessEnvironment &beside = {});
};

bool TestStartup::startRealProgram(QProcess &program, const QString &runtimeFolder,
                                   QProcess::ProcessChannelMode output, const QProcessEnvironment &beside)
{
    QProcessEnvironment environment = test::programEnvironment();
    environment.insert(beside);
    if (runtimeFolder.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    program.setProcessEnvironment(environment);
    program.setProgram(test::realProgram());
    program.setProcessChannelMode(output);
    program.start();
    if (!program.waitForStarted(20000))
        return false;
    const QString guard = InstanceLock(dataFolder()).path();
    for (int i = 0; i < 400; ++i) {
        if (lockedByAnother(guard))
            return true;
        if (program.state() != QProcess::Running)
            return false;
        QTest::qWait(50);
    }
    return false;
}

void TestStartup::oneCopyPerDataFolder_data()
{
    QTest::addColumn<QString>("first");  // under the test's home
    QTest::addColumn<QString>("second"); // the same folder, named otherwise
    QTest::newRow("the same name") << "/DediredoHoardlin/" << "/DediredoHoardlin/";
    QTest::newRow("through a link") << "/DediredoHoardlin/" << "/linked/DediredoHoardlin";
    QTest::newRow("with .. in it") << "/DediredoHoardlin" << "/elsewhere/../DediredoHoardlin/";
    // Two levels below the nearest folder that exists: made by the first.
    QTest::newRow("folders still to be made") << "/a/b/DediredoHoardlin" << "/linked/a/b/DediredoHoardlin/";
}

void TestStartup::oneCopyPerDataFolder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    test::TempDataHome home;
    QVERIFY(QDir().mkpath(home.path() + "/elsewhere"));
    QVERIFY(QFile::link(home.path(), home.path() + "/linked"));

    InstanceLock holder(home.path() + first);
    QCOMPARE(holder.tryLock(), Outcome::Held);
    QVERIFY(QFileInfo(home.path() + first).isDir());
    QCOMPARE(QFileInfo(holder.path()).dir().canonicalPath(), QFileInfo(home.path() + first).canonicalFilePath());
    InstanceLock again(home.path() + second);
    QCOMPARE(again.tryLock(), Outcome::HeldByAnother);
    // Another folder is another collection.
    InstanceLock other(home.path() + "/elsewhere/DediredoHoardlin/");
    QCOMPARE(other.tryLock(), Outcome::Held);
}

void TestStartup::theRuntimeFolderDecidesNothing_data()
{
    QTest::addColumn<bool>("programHasOne");
    QTest::addColumn<bool>("testHasOne");
    QTest::newRow("each its own runtime folder") << true << true;
    QTest::newRow("only the running copy has one") << true << false;
    QTest::newRow("only the second start has one") << false << true;
}

void TestStartup::theRuntimeFolderDecidesNothing()
{
    // Copies started under su, sudo or ssh see other runtime folders, or
    // none: the data folder alone decides.
    QFETCH(bool, programHasOne);
    QFETCH(bool, testHasOne);
    test::TempDataHome home;
    QTemporaryDir programRuntime;
    QTemporaryDir testRuntime;
    QProcess running;
    const auto stop = qScopeGuard([&running] {
        running.kill();
        running.waitForFinished();
    });
    QVERIFY(startRealProgram(running, programHasOne ? programRuntime.path() : QString()));
    // The running copy makes the data files of a first start.
    QTRY_VERIFY_WITH_TIMEOUT(firstStartFilesMade(), 20000);
    const QMap<QString, QByteArray> before = contentsOf(home.path());

    const test::EnvironmentSetting runtime("XDG_RUNTIME_DIR", QFile::encodeName(testRuntime.path()), testHasOne);
    startIsRefused(home);
    QCOMPARE(contentsOf(home.path()), before);
    QCOMPARE(running.state(), QProcess::Running);
    // Nothing of the guard lies in a runtime folder.
    QCOMPARE(namesIn(testRuntime.path()), QStringList());
}

void TestStartup::aRefusedStartMakesNoFile()
{
    // The running copy has made nothing yet: a refused start does not make
    // the data files either.
    test::TempDataHome home;
    InstanceLock running(dataFolder());
    QCOMPARE(running.tryLock(), Outcome::Held);
    const QStringList before = namesIn(home.dataFolder());
    QCOMPARE(before, QStringList{".hoardlin.lock"});

    startIsRefused(home);
    QCOMPARE(namesIn(home.dataFolder()), before);
    QCOMPARE(test::readBytes(running.path()), QByteArray());
}

void TestStartup::noHomeFolderNoStart()
{
    // A user the user database does not know, with a home that is no
    // absolute path: there is no folder for the collection, and the start
    // says so and makes nothing, not even beside the folder it runs in.
    if (::geteuid() != 0)
        QSKIP("becoming a user the system does not know needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    test::FrameWorld world; // made here: that user could make no folder for it
    QString failure;
    const QString told = QString::fromUtf8(test::returnedByAChild(
        [&] {
            qputenv("HOME", "rel");
            qunsetenv("XDG_DATA_HOME");
            qunsetenv("XDG_STATE_HOME");
            if (::chdir(QFile::encodeName(dir.path()).constData()) != 0 || ::setgid(54321) != 0 ||
                ::setuid(54321) != 0)
                return QByteArray("could not become that user");
            Frame frame;
            InstanceLock lock(dataFolder());
            if (startProgram(lock, frame))
                return QByteArray("started");
            return world.messages.shown.isEmpty() ? QByteArray() : world.messages.shown[0].text.toUtf8();
        },
        &failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(told, QStringLiteral("Dediredo Hoardlin has no folder for your collection.\n\n") + noHomeFolderReason());
    QCOMPARE(namesIn(dir.path()), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/rel")));
}

void TestStartup::aDataFolderThatCannotBeMadeEndsTheStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("a file where the data folder would go") << "file" << ENOTDIR;
    QTest::newRow("a folder the user may not write in") << "closed" << EACCES;
}

void TestStartup::aDataFolderThatCannotBeMadeEndsTheStart()
{
    // One message: the folder, the system's reason, and that the program
    // ends; nothing is made.
    QFETCH(QString, kind);
    QFETCH(int, error);
    const bool closed = kind == QLatin1String("closed");
    if (closed && ::geteuid() != 0)
        QSKIP("a folder another user may not write in needs root to set up");
    test::SystemTempDir dir; // where that user reaches it
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString dataHome = closed ? dir.filePath("shared") : dir.filePath("data");
    if (closed)
        QVERIFY(QDir().mkpath(dataHome));
    else
        QVERIFY(test::writeBytes(dataHome, "not a folder"));
    test::FrameWorld world;
    QString failure;
    const QString told = QString::fromUtf8(test::returnedByAChild(
        [&] {
            qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
            if (closed && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                return QByteArray("could not become another user");
            Frame frame;
            InstanceLock lock(dataFolder());
            if (startProgram(lock, frame) || frame.splash())
                return QByteArray("started");
            QByteArray shown;
            for (const auto &message : world.messages.shown)
                shown += message.text.toUtf8() + "\n--\n";
            return shown;
        },
        &failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(told, QStringLiteral("Dediredo Hoardlin has no folder for your collection.\n\nThe data folder could not "
                                  "be made:\n%1/DediredoHoardlin/\n%2\n\nThe program ends.\n--\n")
                       .arg(dataHome, qt_error_string(error)));
    QCOMPARE(namesIn(dir.path()), QStringList{closed ? "shared" : "data"});
    if (closed)
        QCOMPARE(namesIn(dataHome), QStringList());
}

void TestStartup::aRelativeHomeMakesNothingWhereTheProgramStarts()
{
    // Started from a folder with a HOME that is no absolute path, neither the
    // program nor the libraries beneath it (the media back end keeps a cache
    // under the home folder) make anything there: the home folder the user
    // database names stands in for HOME. That folder is hidden behind an
    // empty one of the test's, so that the user's own is left alone.
    if (::geteuid() != 0)
        QSKIP("hiding the home folder behind another needs root");
    const struct passwd *user = ::getpwuid(::geteuid());
    QVERIFY(user && user->pw_dir[0] == '/');
    // Mounts of the program's own: where / is no mount point (a plain
    // chroot), its mounts cannot be made private, and nothing is hidden.
    QProcess mounts;
    mounts.setProcessChannelMode(QProcess::MergedChannels);
    mounts.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                             QStringLiteral("private"), QStringLiteral("true")});
    QVERIFY(mounts.waitForFinished(20000));
    if (mounts.exitStatus() != QProcess::NormalExit || mounts.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("hiding the home folder needs mounts of the program's own: ") +
                         QString::fromLocal8Bit(mounts.readAll()).trimmed()));
    // The home folder may hold the build and this test's folders: the data
    // folder stands outside it, and so does the program's own folder, bound
    // there before the home folder is hidden.
    const test::SystemTempDir outside;
    test::TempDataHome home(outside.path());
    const QString programFolder = outside.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkdir(programFolder));
    QTemporaryDir working;
    QProcessEnvironment environment = test::programEnvironment();
    environment.insert(QStringLiteral("HOME"), QStringLiteral("rel"));
    for (const char *folder : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(folder));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(working.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral("unshare"),
                  {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                   QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("mount --bind \"$1\" \"$2\" && mount -t tmpfs -o mode=0700 tmpfs \"$0\" && exec \"$2/hoardlin\""),
                   QFile::decodeName(user->pw_dir), QCoreApplication::applicationDirPath(), programFolder});
    const auto stop = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished();
    });
    QVERIFY(program.waitForStarted(20000));
    // Up and running: the data files of a first start are there, and the
    // windows (and their music player) had a moment to start.
    QTRY_VERIFY_WITH_TIMEOUT(firstStartFilesMade() || program.state() != QProcess::Running, 20000);
    QCOMPARE(program.state(), QProcess::Running);
    QTest::qWait(2000);
    QCOMPARE(namesIn(working.path()), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/rel")));
}

void TestStartup::aStartSaysAtMostALine_data()
{
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("locale"); // LANG names one, else it is empty (as good as not set)
    QTest::newRow("no display") << false << true;
    // Qt wants UTF-8, and says so at length where the locale is the plain
    // C one.
    QTest::newRow("no locale") << false << false;
    // The one the tests run beside, where there is one (a desktop terminal):
    // the media back end finds it, and must not probe its video hardware,
    // whose libraries tell what they do not find. The program's own windows
    // stay offscreen.
    QTest::newRow("an X display") << true << true;
}

void TestStartup::aStartSaysAtMostALine()
{
    // Here, as on many machines, with no audio device: the music players
    // are made, but nothing is played, and the start prints a line at most
    // (the sound system's own, where it finds no server).
    QFETCH(bool, display);
    QFETCH(bool, locale);
    QProcessEnvironment beside;
    if (!locale)
        beside.insert(QStringLiteral("LANG"), QString());
    if (display) {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("the tests run with no X display (DISPLAY is not set)");
        for (const char *name : {"DISPLAY", "XAUTHORITY"}) {
            if (qEnvironmentVariableIsSet(name))
                beside.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
    }
    test::TempDataHome home;
    const QTemporaryDir runtime;
    QProcess running;
    QVERIFY(startRealProgram(running, runtime.path(), QProcess::SeparateChannels, beside));
    QTest::qWait(3000); // the players' back end at work
    QCOMPARE(running.state(), QProcess::Running);
    running.kill();
    running.waitForFinished();
    const QList<QByteArray> lines = running.readAllStandardError().trimmed().split('\n');
    QVERIFY2(lines.size() <= 1, lines.join('\n').constData());
}

void TestStartup::aMessageAtStartAnsweredLateLeavesTheProgramRunning_data()
{
    QTest::addColumn<QStringList>("tooLarge");
    QTest::addColumn<int>("answerAfter"); // ms
    // Read, as a person does, past the splash's two seconds.
    QTest::newRow("one notes file, a slow answer") << QStringList{QStringLiteral("SNESstuff.txt")} << 3000;
    QStringList every;
    for (const PageSpec &spec : pageSpecs())
        every << spec.notesFile();
    QTest::newRow("every notes file, quick answers") << every << 250;
}

void TestStartup::aMessageAtStartAnsweredLateLeavesTheProgramRunning()
{
    // The real message box, answered by a timer that waits before it
    // presses the button, as a person reading it does.
    QFETCH(QStringList, tooLarge);
    QFETCH(int, answerAfter);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    for (const QString &name : tooLarge) {
        QFile notes(dataFilePath(name));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.resize(kLargestFileRead + 1));
    }
    test::FrameWorld world;
    setMessageBox(nullptr);
    QStringList answered;
    QPointer<QMessageBox> waiting;
    QElapsedTimer upFor;
    QTimer person;
    connect(&person, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box != waiting) {
            waiting = box;
            upFor.start();
        } else if (box && upFor.elapsed() >= answerAfter) {
            answered << box->text();
            waiting = nullptr;
            box->defaultButton()->click();
        }
    });
    person.start(50);

    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(startProgram(lock, frame));
    QTRY_VERIFY_WITH_TIMEOUT(frame.hoardlin() && frame.hoardlin()->isVisible(), 60000);
    QVERIFY(!frame.splash());
    QCOMPARE(answered.size(), tooLarge.size());
    for (const QString &name : tooLarge)
        QCOMPARE(answered.filter(dataFilePath(name)).size(), 1);
    // Running on: the splash's place is taken, and nothing waits.
    QTest::qWait(500);
    QVERIFY(frame.hoardlin()->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestStartup::aKilledCopyLeavesTheFolderFree()
{
    test::TempDataHome home;
    QProcess killed;
    QVERIFY(startRealProgram(killed, QString()));
    InstanceLock lock(dataFolder());
    QCOMPARE(lock.tryLock(), Outcome::HeldByAnother);
    killed.kill();
    QVERIFY(killed.waitForFinished(20000));
    QVERIFY(QFileInfo::exists(lock.path()));

    test::FrameWorld world;
    Frame frame;
    QVERIFY(startProgram(lock, frame));
    QVERIFY(world.messages.shown.isEmpty());
    QVERIFY(frame.splash());
    // One small file is all the guard leaves in the folder.
    QCOMPARE(namesIn(home.dataFolder()).filter(QStringLiteral("lock")), QStringList{".hoardlin.lock"});
}

void TestStartup::theProgramCatchesTheSignalsThatEndIt_data()
{
    // The program keeps the typing before SIGTERM, SIGHUP and SIGINT end it
    // (what it keeps is tested with the typing): it catches them, but for
    // one it was started with ignored, as under nohup, and it still ends by
    // the signal it was sent.
    QTest::addColumn<bool>("hangUpIgnored");
    QTest::newRow("started as usual") << false;
    QTest::newRow("started with SIGHUP ignored") << true;
}

void TestStartup::theProgramCatchesTheSignalsThatEndIt()
{
    QFETCH(bool, hangUpIgnored);
    test::TempDataHome home;
    QProcess running;
    const auto stop = qScopeGuard([&running] {
        running.kill();
        running.waitForFinished();
    });
    if (hangUpIgnored)
        running.setChildProcessModifier([] { std::signal(SIGHUP, SIG_IGN); });
    QVERIFY(startRealProgram(running, QString()));
    QFile status(QStringLiteral("/proc/%1/status").arg(running.processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    quint64 caught = 0;
    quint64 ignored = 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            caught = line.mid(7).trimmed().toULongLong(nullptr, 16);
        if (line.startsWith("SigIgn:"))
            ignored = line.mid(7).trimmed().toULongLong(nullptr, 16);
    }
    const auto bit = [](int signal) { return quint64(1) << (signal - 1); };
    QVERIFY(caught & bit(SIGTERM));
    QVERIFY(caught & bit(SIGINT));
    QCOMPARE(bool(caught & bit(SIGHUP)), !hangUpIgnored);
    QCOMPARE(bool(ignored & bit(SIGHUP)), hangUpIgnored);

    QCOMPARE(::kill(pid_t(running.processId()), SIGTERM), 0);
    // It ends within moments; the bound is only for a program that never
    // would, and leaves room for a busy machine and a sanitized build.
    QVERIFY(running.waitForFinished(120000));
    QCOMPARE(running.exitStatus(), QProcess::CrashExit);
    QCOMPARE(running.exitCode(), SIGTERM);
}

void TestStartup::aLeftoverGuardFileKeepsNoStartOut_data()
{
    QTest::addColumn<QByteArray>("left");
    // Cut short by a crash while it was written.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x00\xff\x13garbage\n\n\x95", 13);
    // As a lock file that names its holder would: this very process, which
    // is alive, and a program name like ours.
    QTest::newRow("the number of a live process")
        << (QByteArray::number(QCoreApplication::applicationPid()) + "\nhoardlin\n" + QSysInfo::machineHostName().toUtf8() +
            "\n");
}

void TestStartup::aLeftoverGuardFileKeepsNoStartOut()
{
    QFETCH(QByteArray, left);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    InstanceLock lock(dataFolder());
    QVERIFY(test::writeBytes(lock.path(), left));

    test::FrameWorld world;
    Frame frame;
    QVERIFY(startProgram(lock, frame));
    QVERIFY(world.messages.shown.isEmpty());
    QVERIFY(frame.splash());
    QVERIFY(lockedByAnother(lock.path()));
}

void TestStartup::aGuardThatCannotBeTakenIsTold_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("starts");
    // The program goes on; only the data files it cannot make end it. (A
    // folder where the guard file goes is renamed, see
    // aFolderInTheGuardsPlaceIsMovedAside: one that cannot be is told.)
    QTest::newRow("a guard the user cannot open or move") << "blocked" << "made or opened"
                                                          << (::geteuid() == 0 ? EBUSY : EACCES) << true;
    if (::geteuid() == 0)
        QTest::newRow("a read-only file system") << "read-only" << "made or opened" << EROFS << false;
    else
        QTest::newRow("a folder the user may not write") << "read-only" << "made or opened" << EACCES << false;
}

void TestStartup::aGuardThatCannotBeTakenIsTold()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(int, error);
    QFETCH(bool, starts);
    const QString reason = qt_error_string(error);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString guard = InstanceLock(dataFolder()).path();
    bool mounted = false;
    const auto undo = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {kind == QLatin1String("blocked") ? guard : home.dataFolder()});
        QFile::setPermissions(home.dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (kind == QLatin1String("blocked")) {
        QVERIFY(test::blockGuard(guard, &mounted));
    } else if (::geteuid() == 0) {
        mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                              QStringLiteral("-o"), QStringLiteral("ro,size=64k"),
                                                              QStringLiteral("tmpfs"), home.dataFolder()}) == 0;
        if (!mounted)
            QSKIP("mounting a read-only file system failed");
    } else {
        QVERIFY(QFile::setPermissions(home.dataFolder(), QFile::ReadOwner | QFile::ExeOwner));
    }

    test::FrameWorld world;
    Frame frame;
    InstanceLock lock(dataFolder());
    QCOMPARE(startProgram(lock, frame), starts);
    // Only a start that goes on says that it does.
    QCOMPARE(world.messages.shown.size(), 1);
    if (starts)
        QCOMPARE(world.messages.shown[0].text,
                 QStringLiteral("Dediredo Hoardlin could not make sure that no other copy of it is running with the "
                                "collection in\n%1\n\nIts guard file could not be %2:\n%3\n%4\n\nThe program starts "
                                "all the same. Before it adds to a list or saves one, it still checks whether another "
                                "program has changed it. What a save that did not end may have left is neither asked "
                                "about nor touched at this start, as another copy may be saving this very moment.")
                     .arg(home.dataFolder(), step, guard, reason));
    else
        QCOMPARE(world.messages.shown[0].text,
                 QStringLiteral("The data file could not be created:\n%1NES.txt\n%2\n\nThe program ends.")
                     .arg(home.dataFolder(), reason));
    QCOMPARE(world.messages.shown[0].style, int(kStyleExclamation));
    QCOMPARE(bool(frame.splash()), starts);
    // The guard's failure is no other copy's doing.
    for (const auto &shown : world.messages.shown)
        QVERIFY(!shown.text.contains(QStringLiteral("already running")));
}

namespace {

// From now on, every lock call of this process fails as on a file system
// that keeps no locks. False where the system takes no such filter.
bool refuseLocks()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_flock, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fcntl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, F_OFD_SETLK, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOLCK),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program {};
    program.len = sizeof filter / sizeof filter[0];
    program.filter = filter;
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace

void TestStartup::aLockTheSystemRefusesIsTold()
{
    // A file system without locks (NFS without its lock service) refuses
    // every lock: the guard failed, and no other copy holds the folder.
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (!refuseLocks())
            ::_exit(2);
        InstanceLock lock(dataFolder());
        const int outcome = int(lock.tryLock());
        const QByteArray told =
            QByteArray::number(outcome) + '\n' + lock.failedStep().toUtf8() + '\n' + lock.failureReason().toUtf8();
        const bool sent = ::write(report[1], told.constData(), size_t(told.size())) == told.size();
        ::_exit(sent ? 0 : 1);
    }
    QVERIFY(child > 0);
    ::close(report[1]);
    QFile reader;
    QVERIFY(reader.open(report[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QByteArray told = reader.readAll();
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("this system takes no system call filter");
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(told, QByteArray::number(int(Outcome::Failed)) + "\nlocked\n" + qt_error_string(ENOLCK).toUtf8());
}

void TestStartup::aFirstStartIsTheUsersAlone()
{
    // Under the usual umask, a first start makes the data folder, the
    // folder on the way to it, its files and its guard for the user alone;
    // the folder the user made keeps its mode.
    test::TempDataHome home;
    QCOMPARE(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    const QString dataHome = home.path() + "/share";
    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(dataHome), true);
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([before] { ::umask(before); });

    test::FrameWorld world;
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(startProgram(lock, frame));
    QCOMPARE(world.messages.shown.size(), 0);
    const auto modeOf = [](const QString &path) { return test::statOf(path).st_mode & 07777; };
    QCOMPARE(modeOf(home.path()), mode_t(0755));
    QCOMPARE(modeOf(dataHome), mode_t(0700));
    QCOMPARE(modeOf(dataFolder()), mode_t(0700));
    const QStringList made = test::everyFileIn(dataFolder());
    QVERIFY(made.contains(".hoardlin.lock") && made.contains("NES.txt"));
    for (const QString &name : made)
        QVERIFY2(modeOf(dataFilePath(name)) == 0600, qPrintable(name));
}

void TestStartup::aFolderNamedInBytesThatAreNotUtf8EndsTheStart_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("XDG_DATA_HOME") << QByteArray("XDG_DATA_HOME");
    QTest::newRow("XDG_STATE_HOME") << QByteArray("XDG_STATE_HOME");
    QTest::newRow("HOME") << QByteArray("HOME");
}

void TestStartup::aFolderNamedInBytesThatAreNotUtf8EndsTheStart()
{
    // Read as UTF-8, the name would be another folder's: the start says
    // why it ends, and nothing is made under either name.
    QFETCH(QByteArray, variable);
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const bool underHome = variable == "HOME";
    const test::EnvironmentSetting data("XDG_DATA_HOME", base + "/data", !underHome);
    const test::EnvironmentSetting state("XDG_STATE_HOME", base + "/state", !underHome);
    const test::EnvironmentSetting named(variable.constData(), base + "/caf\xe9", true);
    const QString reason = undecodableFolderReason();
    QVERIFY(reason.contains(QString::fromLatin1(variable) + " names the folder\n" + dir.path() + "/caf\\xE9\n"));

    test::FrameWorld world;
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(!startProgram(lock, frame));
    QCOMPARE(world.messages.shown.size(), 1);
    QCOMPARE(world.messages.shown[0].text,
             QStringLiteral("Dediredo Hoardlin has no folder for your collection.\n\n") + reason);
    QVERIFY(!frame.splash());
    QCOMPARE(namesIn(dir.path()), QStringList());
}

namespace {

// Someone who starts the program on a shared data folder.
struct User {
    uid_t uid;
    gid_t gid;
    QList<gid_t> groups; // beside gid
    mode_t mask;
};

// In a child: becomes the user, with their groups and umask.
bool become(const User &user)
{
    const std::vector<gid_t> groups(user.groups.cbegin(), user.groups.cend());
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
        return false;
    ::umask(user.mask);
    return true;
}

// What a start of the program does with the data folder XDG_DATA_HOME
// names, up to its windows: it makes the folder where it is missing, takes
// the guard, and makes the data files. Tells "held", "held by another", or
// the step that failed and why; told to `whileHeld` too, where given, before
// the guard goes.
QByteArray takeGuard(const std::function<void(const QByteArray &)> &whileHeld = {})
{
    QString error;
    if (!makeDataFolder(&error))
        return error.toUtf8();
    InstanceLock lock(dataFolder());
    QByteArray told;
    switch (lock.tryLock()) {
    case Outcome::Held:
        told = "held";
        break;
    case Outcome::HeldByAnother:
        told = "held by another";
        break;
    case Outcome::Failed:
        told = "could not be " + lock.failedStep().toUtf8() + ": " + lock.failureReason().toUtf8();
        break;
    }
    if (told == "held" && !ensureDataFiles(requiredDataFiles(), &error))
        told = error.toUtf8();
    if (whileHeld)
        whileHeld(told);
    return told;
}

// The same, in a child that is that user.
QByteArray takeGuardAs(const User &user, const std::function<void(const QByteArray &)> &whileHeld = {})
{
    if (!become(user))
        return "could not become that user";
    return takeGuard(whileHeld);
}

// The guard taken as a user, in a child that holds it until the object goes.
class HeldAs {
public:
    explicit HeldAs(const User &user)
    {
        int report[2];
        int hold[2];
        if (::pipe(report) != 0 || ::pipe(hold) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(report[0]);
            ::close(hold[1]);
            ::alarm(60);
            bool reported = false;
            bool sent = false;
            const auto sendReport = [&](const QByteArray &told) {
                reported = true;
                sent = ::write(report[1], told.constData(), size_t(told.size())) == told.size();
                ::close(report[1]);
            };
            const QByteArray told = takeGuardAs(user, [&](const QByteArray &held) {
                sendReport(held);
                char end;
                while (::read(hold[0], &end, 1) > 0) {
                }
            });
            if (!reported)
                sendReport(told); // it never got that far
            ::_exit(sent ? 0 : 1);
        }
        ::close(report[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        QFile reader;
        reader.open(report[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        if (m_child > 0)
            m_told = reader.readAll();
    }
    ~HeldAs()
    {
        if (m_hold >= 0)
            ::close(m_hold);
        int status = 0;
        if (m_child > 0)
            ::waitpid(m_child, &status, 0);
    }
    HeldAs(const HeldAs &) = delete;
    HeldAs &operator=(const HeldAs &) = delete;

    QByteArray told() const { return m_told; }

private:
    pid_t m_child = -1;
    int m_hold = -1;
    QByteArray m_told;
};

} // namespace

void TestStartup::theGuardServesEveryUserOfTheFolder_data()
{
    QTest::addColumn<bool>("groupFolder"); // else the owner's own
    QTest::addColumn<bool>("guardLeftByRoot"); // root:root 0644, as earlier versions made it: replaced
    QTest::addColumn<bool>("firstStarts"); // in a group folder, a member
    QTest::addColumn<bool>("atOnce");      // the first still running at the second start
    // A guard file root left in a user's data folder (an earlier version,
    // started with sudo keeping HOME): the owner's start replaces it.
    QTest::newRow("a guard file root left, then the owner") << false << true << false << false;
    // A folder a group shares (2775, files 0660); the members keep their
    // files to themselves elsewhere (umask 077).
    QTest::newRow("one member, then another") << true << false << true << false;
    QTest::newRow("one member running, another starts") << true << false << true << true;
}

void TestStartup::theGuardServesEveryUserOfTheFolder()
{
    // Each user of a folder takes the guard in turn, so that their start says
    // nothing of it, and two copies running at once are kept apart, whoever
    // started them.
    QFETCH(bool, groupFolder);
    QFETCH(bool, guardLeftByRoot);
    QFETCH(bool, firstStarts);
    QFETCH(bool, atOnce);
    if (::geteuid() != 0)
        QSKIP("starting as other users needs root");
    const gid_t shared = 54320;
    const User owner{54321, 54321, {}, 022};
    const User member{54322, 54322, {shared}, 077};
    const User another{54323, 54323, {shared}, 077};
    const User &first = member;
    const User &second = groupFolder ? another : owner;

    test::SystemTempDir dir; // where those users reach it
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString dataHome = dir.filePath("data");
    const QString folder = dataHome + "/DediredoHoardlin/";
    QVERIFY(QDir().mkpath(folder));
    for (const QString &made : {dataHome, folder}) {
        const QByteArray native = QFile::encodeName(made);
        QCOMPARE(::chown(native.constData(), owner.uid, groupFolder ? shared : owner.gid), 0);
        QCOMPARE(::chmod(native.constData(), groupFolder ? 02775 : 0700), 0);
    }
    const QString guard = folder + ".hoardlin.lock";
    if (guardLeftByRoot) {
        QVERIFY(test::writeBytes(guard, QByteArray()));
        QCOMPARE(::chmod(QFile::encodeName(guard).constData(), 0644), 0);
    }
    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(dataHome), true);

    QByteArray secondTold;
    QString failure;
    if (firstStarts && atOnce) {
        const HeldAs running(first);
        QCOMPARE(running.told(), QByteArray("held"));
        secondTold = test::returnedByAChild([&] { return takeGuardAs(second); }, &failure);
    } else {
        if (firstStarts) {
            QCOMPARE(test::returnedByAChild([&] { return takeGuardAs(first); }, &failure), QByteArray("held"));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        secondTold = test::returnedByAChild([&] { return takeGuardAs(second); }, &failure);
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(secondTold, atOnce ? QByteArray("held by another") : QByteArray("held"));

    // The guard and the data files are served to the folder's users, and
    // open to no one else; root's guard in the owner's folder became the
    // owner's.
    const struct stat made = test::statOf(guard);
    QCOMPARE(made.st_mode & 07777, mode_t(groupFolder ? 0660 : 0600));
    QCOMPARE(made.st_uid, groupFolder ? member.uid : owner.uid);
    QCOMPARE(made.st_gid, groupFolder ? shared : owner.gid);
    const struct stat list = test::statOf(folder + "NES.txt");
    QCOMPARE(list.st_mode & 07777, mode_t(groupFolder ? 0660 : 0600));
    QCOMPARE(list.st_uid, groupFolder ? member.uid : owner.uid);
    QCOMPARE(list.st_gid, groupFolder ? shared : owner.gid);
}

void TestStartup::aHeldFolderKeepsItsInterruptedSaves()
{
    // The running copy may be writing the list this very moment: a second
    // start asks nothing about it and touches nothing.
    test::TempDataHome home;
    InstanceLock running(dataFolder());
    QCOMPARE(running.tryLock(), Outcome::Held);
    QVERIFY(test::writeBytes(dataFilePath("NES.txt"), "\x95 Contra\r\n\x95 Metro"));
    QVERIFY(test::writeBytes(home.dataFolder() + ".NES.txt.before-saving-a1B2c3", "\x95 Contra\r\n\x95 Zelda\r\n"));
    QVERIFY(test::writeBytes(home.dataFolder() + ".SNES.txt.copying-a1B2c3", "\x95 F-Zero\r\n"));
    const QMap<QString, QByteArray> before = contentsOf(home.path());

    startIsRefused(home);
    QCOMPARE(contentsOf(home.path()), before);
}

namespace {

QString linesCount(qsizetype lines)
{
    return lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines);
}

QString linesIn(const QByteArray &bytes)
{
    return linesCount(SplitCollectionLines(decodeWindows1252(bytes)).size());
}

// The lines of `list` that `other` lacks, as a question names them (each
// line once for each time the other lacks it; at most three shown, blank
// ones after the others): "NES.txt holds … that this copy does not".
QString lackingText(const QString &name, const QByteArray &list, const QByteArray &other,
                    const QString &otherName = QStringLiteral("this copy"))
{
    QStringList inOther = SplitCollectionLines(decodeWindows1252(other));
    QStringList lacking;
    QStringList blanks;
    for (const QString &line : SplitCollectionLines(decodeWindows1252(list))) {
        if (!inOther.removeOne(line))
            (line.trimmed().isEmpty() ? blanks : lacking) << line;
    }
    const qsizetype count = lacking.size() + blanks.size();
    if (count == 0)
        return {};
    QString text = QStringLiteral("%1 holds %2 that %3 does not%4\n")
                       .arg(name, linesCount(count), otherName,
                            count > 3 ? QStringLiteral(", among them:") : QStringLiteral(":"));
    for (const QString &line : (lacking + blanks).mid(0, 3))
        text += (line.isEmpty() ? QStringLiteral("(a blank line)") : line) + QLatin1Char('\n');
    if (count > 3)
        text += QStringLiteral("\u2026and %1 more.\n").arg(count - 3);
    return text + QLatin1Char('\n');
}

// How many lines of `list` `other` lacks.
qsizetype lackingCount(const QByteArray &list, const QByteArray &other)
{
    QStringList inOther = SplitCollectionLines(decodeWindows1252(other));
    qsizetype count = 0;
    for (const QString &line : SplitCollectionLines(decodeWindows1252(list)))
        count += inOther.removeOne(line) ? 0 : 1;
    return count;
}

// Where the list and the copy each hold lines the other lacks, the question
// about a copy of a list names the copy's too, and offers Keep Both: its
// answers, after the lines each drops.
QString answersText(const QString &name, const QByteArray &now, const QByteArray &copy, bool mayKeepBoth,
                    const QString &yes = {})
{
    const qsizetype onlyInList = lackingCount(now, copy);
    const qsizetype onlyInCopy = lackingCount(copy, now);
    if (!mayKeepBoth || onlyInList == 0 || onlyInCopy == 0)
        return (yes.isEmpty() ? QStringLiteral("Yes: put that copy back in place of %1.\n").arg(name) : yes) +
            QStringLiteral("No: keep %1 as it is now and delete the copy.\n").arg(name);
    return lackingText(QStringLiteral("The copy"), copy, now, name) +
        (yes.isEmpty() ? QStringLiteral("Yes: put that copy back in place of %1, and lose the %2 that only %1 holds.\n")
                             .arg(name, linesCount(onlyInList))
                       : yes) +
        QStringLiteral("Keep Both: add the %1 that only the copy holds to %2 and sort all its lines anew, in the "
                       "order the program keeps a list in, then delete the copy: every line of both stays.\n")
            .arg(linesCount(onlyInCopy), name) +
        QStringLiteral("No: keep %1 as it is now and delete the copy, and with it the %2 that only the copy holds.\n")
            .arg(name, linesCount(onlyInCopy));
}

// How the start opens its question about what a write left under NES.txt's
// working name and the start kept as a copy, by what the copy's name tells.
const QString kAnotherVersionOpening = QStringLiteral(
    "A file stood beside NES.txt under the working name that an add or a save gives the new version while it "
    "writes it, and it bears no mark of such a new version. It may be what an add or a save cut off left there: "
    "the list as it stood before, or another program's version of it, taken out of its place by the new version; "
    "or the list moved aside by a save while another program (a shell's >>, say) made NES.txt anew; or a file that "
    "another program or you made under that name. It holds lines the list lacks, so it was kept.\n\n");
const QString kUnfinishedSaveOpening = QStringLiteral(
    "An add or a save of NES.txt was cut off: the program or the computer stopped before its new version could "
    "take the place of the list, or after it had to give that place back. The new version holds lines the list "
    "lacks (lines typed for that save, or lines another program wrote into it), so it was kept.\n\n");
const QString kKeptBesideOpening = QStringLiteral(
    "An add or a save of NES.txt could not write it: it has a second name, so it is written in place, and other "
    "programs could not be kept from it while it was written. Its new version was kept beside it instead. The new "
    "version holds lines the list lacks, so it is offered here.\n\n");
const QString kMovedAsideOpening = QStringLiteral(
    "An add or a save of NES.txt was cut off: the program or the computer stopped while the list was moved aside "
    "to make room for its new version (the file system cannot swap two names in one step).\n\n");

// The question about a list's one copy still to be asked about; the list
// holds `listNow` when it is asked (as it is now where not given). A page's
// notes, and an export, are texts: no Keep Both.
QString offerText(const QString &name, const QString &copy, const std::optional<QByteArray> &listNow = std::nullopt,
                  bool mayKeepBoth = true)
{
    const QDateTime made = QFileInfo(copy).lastModified();
    const QByteArray now = listNow ? *listNow : test::readBytes(dataFilePath(name));
    const bool notes = name.endsWith(QLatin1String("stuff.txt"));
    const QString what = notes ? QStringLiteral("text") : QStringLiteral("list");
    // A page's notes are named as that page's.
    const QString saved = notes ? QStringLiteral("%1, the notes of the %2 page,").arg(name, name.chopped(9)) : name;
    return QStringLiteral("A save of %1 that began on %2 at %3 did not end: the program or the computer stopped "
                          "while the file was being written, so it may hold part of the new %4 and part of the old "
                          "one.\n\n")
               .arg(saved, made.toString(QStringLiteral("yyyy-MM-dd")), made.toString(QStringLiteral("HH:mm:ss")),
                    what) +
        QStringLiteral("A copy of %1 as it was before that save, with %2, is kept in\n%3\n%1 now holds %4.\n\n")
            .arg(name, linesIn(test::readBytes(copy)), copy, linesIn(now)) +
        lackingText(name, now, test::readBytes(copy)) +
        answersText(name, now, test::readBytes(copy), mayKeepBoth && !notes) +
        QStringLiteral("Cancel: leave both as they are; you will be asked again at the next start.");
}

// How the one question about several copies of a list begins: the copies
// of a write in place (paths, latest first), each with when its save began
// and its lines.
QString copiesOfferStart(const QString &name, const QStringList &copies)
{
    QString text = QStringLiteral("%1 has %2 copies left by writes that did not end, the latest first:\n")
                       .arg(name)
                       .arg(copies.size());
    for (qsizetype i = 0; i < copies.size() && i < 5; ++i) {
        const QDateTime made = QFileInfo(copies[i]).lastModified();
        text += QStringLiteral("%1: the list as it was before a save that began on %2 at %3, with %4\n")
                    .arg(copies[i], made.toString(QStringLiteral("yyyy-MM-dd")),
                         made.toString(QStringLiteral("HH:mm:ss")), linesIn(test::readBytes(copies[i])));
    }
    if (copies.size() > 5)
        text += QStringLiteral("\u2026and %1 more.\n").arg(copies.size() - 5);
    return text;
}

// The question about a copy whose list was written since its save was cut
// off (see offerText).
QString writtenSinceOfferText(const QString &name, const QString &copy)
{
    const QString lines = linesIn(test::readBytes(dataFilePath(name)));
    return offerText(name, copy)
        .replace(QStringLiteral("%1 now holds %2.").arg(name, lines),
                 QStringLiteral("%1 now holds %2, and it was written after that save was cut off (by this program "
                                "or another), so it may hold lines that the copy has not.")
                     .arg(name, lines))
        .replace(QRegularExpression(QStringLiteral("Yes: put that copy back in place of [^\n]*\n")),
                 QStringLiteral("Yes: put that copy back in place of %1: its %2 replace the %3 that %1 holds now, "
                                "newer lines among them.\n")
                     .arg(name, linesIn(test::readBytes(copy)), lines))
        .replace(QStringLiteral("Cancel: leave both as they are;"),
                 QStringLiteral("Cancel: leave both as they are, %1 as it is now and the copy;").arg(name));
}

// Sets when a copy was made (its save began).
bool madeAt(const QString &copy, const QTime &time)
{
    QFile file(copy);
    return file.open(QIODevice::ReadWrite) &&
        file.setFileTime(QDateTime(QDate(2026, 3, 5), time), QFileDevice::FileModificationTime);
}

// Every copy and working file of a list, wherever copies go.
// Where the record of what a list held when its copy was first offered
// stands: beside the copy, named by a digest of the copy's name.
QString besideRecordOf(const QString &copy)
{
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(copy).fileName()), QCryptographicHash::Sha256);
    return QFileInfo(copy).path() + "/.offered-" + QString::fromLatin1(digest.toHex().left(32));
}

QStringList copiesOf(const test::TempDataHome &home, const QString &name)
{
    QStringList found;
    for (const QString &folder : {home.dataFolder(), home.copiesFolder() + '/'}) {
        for (const QString &left : QDir(folder).entryList({'.' + name + ".*"}, QDir::AllEntries | QDir::Hidden | QDir::System))
            found << folder + left;
    }
    return found;
}

// Runs `work` in a child process that is killed where a write would take a
// file past `limit` bytes, as a kill or a power cut would at that point.
// True when the child was killed there.
template <typename Work>
bool killedAtFileSize(qint64 limit, Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        work();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A member's save of NES.txt in a shared folder (its old bytes `old`, mode
// 0660 of `group`), killed while it writes the list in place: the list holds
// the new bytes' start over the old ones, and the copy of its old bytes
// stands beside it, the member's, with the list's group and mode. Gives the
// copy's path and the mixed list; a check that fails ends the test.
void memberSaveKilledInPlace(const QString &folder, const QByteArray &old, uid_t member, gid_t group, QString *copy,
                             QByteArray *mixed)
{
    const QString list = folder + "/NES.txt";
    QStringList newList;
    for (int i = 1; i <= 80; ++i)
        newList << QStringLiteral("\u2022 Metroid %1").arg(i);
    QVERIFY(killedAtFileSize(old.size() + 4, [&] {
        if (test::becomeUser(member))
            WriteCollectionLines(list, newList);
    }));
    *mixed = test::readBytes(list);
    QCOMPARE(mixed->size(), old.size() + 4);
    const QStringList copies = namesIn(folder).filter(QRegularExpression("^\\.NES\\.txt\\.before-saving-"));
    QCOMPARE(copies.size(), 1);
    *copy = folder + '/' + copies[0];
    QCOMPARE(test::readBytes(*copy), old);
    const struct stat copyInfo = test::statOf(*copy);
    QCOMPARE(copyInfo.st_uid, member);
    QCOMPARE(copyInfo.st_gid, group);
    QCOMPARE(int(copyInfo.st_mode & 07777), 0660);
}

// Starts the program on the test's data folder, which must go through,
// answering its questions in turn; the texts of every message it showed go
// to *shown.
void startAnswering(const QList<MessageAnswer> &answers, QStringList *shown)
{
    test::FrameWorld world;
    world.messages.answers = answers;
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(startProgram(lock, frame));
    for (const auto &message : world.messages.shown)
        shown->append(message.text);
}

// The next start offers exactly this copy of NES.txt, and Yes gives its
// bytes back under every name of the list and leaves no copy.
void yesPutsTheCopyBack(const test::TempDataHome &home, const QString &copy, const QStringList &names)
{
    const QByteArray old = test::readBytes(copy);
    const QString offered = offerText("NES.txt", copy);
    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList{offered});
    for (const QString &name : names)
        QCOMPARE(test::readBytes(name), old);
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
}

// Makes NES.txt, holding these bytes, a file with a second name (say in a
// sync folder), which is written in place: "synced NES.txt" in the home.
bool listWithSecondName(const test::TempDataHome &home, const QByteArray &bytes)
{
    return home.makeDataFolder() && test::writeBytes(dataFilePath("NES.txt"), bytes) &&
        ::link(QFile::encodeName(dataFilePath("NES.txt")).constData(),
               QFile::encodeName(home.path() + "/synced NES.txt").constData()) == 0;
}

} // namespace

void TestStartup::anInterruptedSaveIsOfferedBack_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QByteArray>("listAfter");
    QTest::addColumn<bool>("copyStays");
    QTest::addColumn<QString>("told");
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n");
    const QByteArray cut("\x95 Contra\r\n\x95 Metro");
    QTest::newRow("put back") << int(MessageAnswer::Yes) << false << old << false << QString();
    QTest::newRow("kept as it is") << int(MessageAnswer::No) << false << cut << false << QString();
    QTest::newRow("asked again") << int(MessageAnswer::Cancel) << false << cut << true << QString();
    QTest::newRow("put back into a read-only list")
        << int(MessageAnswer::Yes) << true << cut << true
        << QStringLiteral("NES.txt could not be put back from its copy. The copy is kept in\n%2\nand you will be "
                          "asked again at the next start.\n\nThe file could not be written:\n%1\nThe file is "
                          "read-only: its permissions do not allow it to be written.");
    // The list's cut-off line and the copy's lines, each where the list's
    // order puts it.
    QTest::newRow("both kept") << int(MessageAnswer::KeepBoth) << false
                               << QByteArray("\x95 Contra\r\n\x95 Metro\r\n\x95 Metroid\r\n\x95 Zelda\r\n")
                               << false << QString();
    QTest::newRow("both kept into a read-only list")
        << int(MessageAnswer::KeepBoth) << true << cut << true
        << QStringLiteral("The copy's lines could not be added to NES.txt. The copy is kept in\n%2\nand you will be "
                          "asked again at the next start.\n\nThe file could not be written:\n%1\nThe file is "
                          "read-only: its permissions do not allow it to be written.");
}

void TestStartup::anInterruptedSaveIsOfferedBack()
{
    QFETCH(int, answer);
    QFETCH(bool, readOnly);
    QFETCH(QByteArray, listAfter);
    QFETCH(bool, copyStays);
    QFETCH(QString, told);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n");
    const QString list = dataFilePath("NES.txt");
    QVERIFY(test::writeBytes(list, "\x95 Contra\r\n\x95 Metro"));
    if (readOnly)
        QVERIFY(QFile::setPermissions(list, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    QVERIFY(madeAt(copy, QTime(13, 30, 15)));

    const QString offered = offerText("NES.txt", copy);
    test::FrameWorld world;
    world.messages.answers = {MessageAnswer(answer)};
    {
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    QCOMPARE(world.messages.shown.size(), told.isEmpty() ? 1 : 2);
    QCOMPARE(world.messages.shown[0].text, offered);
    QVERIFY(world.messages.shown[0].text.startsWith(
        QStringLiteral("A save of NES.txt that began on 2026-03-05 at 13:30:15 did not end: ")));
    QVERIFY(world.messages.shown[0].text.contains(
        QStringLiteral(", with 3 lines, is kept in\n%1\nNES.txt now holds 2 lines.\n\n").arg(copy)));
    // The list and the copy each hold a line the other lacks.
    QCOMPARE(world.messages.shown[0].style, int(kStyleExclamationYesKeepBothNoCancel));
    QCOMPARE(world.messages.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    if (!told.isEmpty())
        QCOMPARE(world.messages.shown[1].text, told.arg(list, copy));
    QCOMPARE(test::readBytes(list), listAfter);
    QCOMPARE(QFileInfo::exists(copy), copyStays);
    if (copyStays)
        QCOMPARE(test::readBytes(copy), old);

    // The next start asks again only about a copy still there.
    const qsizetype shownBefore = world.messages.shown.size();
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(startProgram(lock, frame));
    QCOMPARE(world.messages.shown.size(), shownBefore + (copyStays ? 1 : 0));
}

void TestStartup::aListsCopiesAreAskedFromTheLatestSave_data()
{
    // A save cut off (its copy holds the old list), Cancel at the next start,
    // then the next save cut off too (its copy holds the half-written list
    // the first one left).
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("laterHolds"); // what the later copy holds
    QTest::addColumn<QByteArray>("listAfter");
    QTest::addColumn<QStringList>("copiesLeft");
    const int yes = int(MessageAnswer::Yes);
    const int keepBoth = int(MessageAnswer::KeepBoth);
    const int no = int(MessageAnswer::No);
    const int cancel = int(MessageAnswer::Cancel);
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n");
    const QByteArray firstCut("\x95 Castlevania\r\n\x95 Con");
    const QByteArray secondCut("\x95 Castlevania\r\n\x95 Contra\r\n\x95 Dr");
    // Both are asked about in one question, the later first, and each
    // answer covers both: Yes puts the later back, Keep Both adds every
    // line of both that the list lacks, No keeps the list; each deletes
    // both. Cancel leaves both, and the next start asks about them again,
    // once.
    QTest::newRow("Yes: the later put back") << QList<int>{yes} << "cut" << firstCut << QStringList();
    QTest::newRow("Keep Both: every line of each")
        << QList<int>{keepBoth} << "cut"
        << QByteArray("\x95 Castlevania\r\n\x95 Con\r\n\x95 Contra\r\n\x95 Dr\r\n\x95 Metroid\r\n\x95 Zelda\r\n")
        << QStringList();
    QTest::newRow("No") << QList<int>{no} << "cut" << secondCut << QStringList();
    QTest::newRow("Cancel") << QList<int>{cancel} << "cut" << secondCut << QStringList{"earlier", "later"};
    // The later copy stands for the earlier one: it holds the same list, or
    // all that the earlier save wrote (which therefore ended). Only the later
    // one is asked about, as the only copy, whatever the answer.
    QTest::newRow("the same list, Yes") << QList<int>{yes} << "old" << old << QStringList();
    QTest::newRow("the same list, Cancel") << QList<int>{cancel} << "old" << secondCut << QStringList{"later"};
    QTest::newRow("what the earlier save wrote, Yes") << QList<int>{yes} << "written" << firstCut << QStringList();
    QTest::newRow("what the earlier save wrote, No") << QList<int>{no} << "written" << secondCut << QStringList();
}

void TestStartup::aListsCopiesAreAskedFromTheLatestSave()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, laterHolds);
    QFETCH(QByteArray, listAfter);
    QFETCH(QStringList, copiesLeft);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n");
    const QByteArray firstCut("\x95 Castlevania\r\n\x95 Con");
    const QByteArray secondCut("\x95 Castlevania\r\n\x95 Contra\r\n\x95 Dr");
    const QString list = dataFilePath("NES.txt");
    QVERIFY(test::writeBytes(list, secondCut));
    // What the earlier save was writing, as its copy's name records it: the
    // whole of firstCut for "written", else a longer list that it cut off.
    const QByteArray wrote = laterHolds == QLatin1String("written") ? firstCut : firstCut + "tra\r\n";
    const QString digest = QCryptographicHash::hash(wrote, QCryptographicHash::Sha256).toHex().left(32);
    const QMap<QString, QString> copies{{"earlier", home.dataFolder() + ".NES.txt.before-saving-" + digest + "-zzzzz1"},
                                        {"later", home.dataFolder() + ".NES.txt.before-saving-aaaaa2"}};
    QVERIFY(test::writeBytes(copies["earlier"], old));
    QVERIFY(test::writeBytes(copies["later"], laterHolds == QLatin1String("old") ? old : firstCut));
    QVERIFY(madeAt(copies["earlier"], QTime(13, 30, 15)));
    QVERIFY(madeAt(copies["later"], QTime(14, 2, 7)));
    const bool bothAsked = laterHolds == QLatin1String("cut");
    const QString together = copiesOfferStart("NES.txt", {copies["later"], copies["earlier"]});
    const QString alone = offerText("NES.txt", copies["later"]);

    QList<MessageAnswer> given;
    for (const int answer : answers)
        given.append(MessageAnswer(answer));
    QStringList asked;
    startAnswering(given, &asked);
    QCOMPARE(asked.size(), 1);
    if (bothAsked) {
        QVERIFY2(asked[0].startsWith(together + QStringLiteral("NES.txt now holds 3 lines.\n\n")), qPrintable(asked[0]));
        QVERIFY2(asked[0].endsWith(QStringLiteral(
                     "Yes: put the latest copy back in place of NES.txt and delete all 2 copies, and lose the lines "
                     "named above that the latest copy lacks.\n"
                     "Keep Both: add the 3 lines that only the copies hold to NES.txt and sort all its lines anew, "
                     "in the order the program keeps a list in, then delete all 2 copies: every line of each "
                     "stays.\n"
                     "No: keep NES.txt as it is now and delete all 2 copies, and with them the 3 lines that only "
                     "the copies hold.\n"
                     "Cancel: leave them all as they are; you will be asked about them again, in one question, at "
                     "the next start.")),
                 qPrintable(asked[0]));
    } else {
        QCOMPARE(asked[0], alone);
    }
    QVERIFY(asked[0].contains(QStringLiteral("on 2026-03-05 at 14:02:07")));
    QCOMPARE(test::readBytes(list), listAfter);
    QStringList left;
    for (auto it = copies.cbegin(); it != copies.cend(); ++it) {
        if (QFileInfo::exists(it.value()))
            left << it.key();
    }
    QCOMPARE(left, copiesLeft);
    // Put off together, they are asked about together again.
    if (bothAsked && given == QList<MessageAnswer>{MessageAnswer::Cancel}) {
        QStringList again;
        startAnswering({MessageAnswer::Cancel, MessageAnswer::Cancel}, &again);
        QCOMPARE(again, asked);
    }
}

void TestStartup::aSaveKilledMidwayIsOfferedBack_data()
{
    QTest::addColumn<qint64>("cutAt"); // bytes past the old list's end
    QTest::addColumn<bool>("linked");  // the list a link to a file elsewhere
    // Killed with the new bytes half in the file, or with only as many of
    // them as the old list had.
    QTest::newRow("cut off halfway") << qint64(4) << false;
    QTest::newRow("cut off at the old list's end") << qint64(0) << false;
    // The copy stands for the list as the data folder names it, where the
    // start looks for it.
    QTest::newRow("a link to a file elsewhere, cut off halfway") << qint64(4) << true;
}

void TestStartup::aSaveKilledMidwayIsOfferedBack()
{
    // The list holds neither the old list nor the new one: the old list
    // stands whole in its copy, and the next start offers exactly that copy.
    QFETCH(qint64, cutAt);
    QFETCH(bool, linked);
    test::TempDataHome home;
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(listWithSecondName(home, old));
    const QString list = dataFilePath("NES.txt");
    const QString secondName = home.path() + "/synced NES.txt";
    if (linked) {
        // The list and its second name stand elsewhere; the data folder
        // holds a link to it.
        const QString elsewhere = home.path() + "/elsewhere.txt";
        QVERIFY(QFile::rename(list, elsewhere));
        QVERIFY(QFile::link(elsewhere, list));
    }
    const QStringList newList{"\u2022 Castlevania", "\u2022 Contra", "\u2022 Metroid", "\u2022 Zelda"};

    QVERIFY(killedAtFileSize(old.size() + cutAt, [&] { WriteCollectionLines(list, newList); }));
    QCOMPARE(test::readBytes(list).size(), old.size() + cutAt);
    QVERIFY(test::readBytes(list) != old);
    const QStringList copies = copiesOf(home, "NES.txt");
    QCOMPARE(copies.size(), 1);
    const QString copy = copies[0];
    QVERIFY2(copy.startsWith(home.dataFolder() + ".NES.txt.before-saving-"), qPrintable(copy));
    QCOMPARE(test::readBytes(copy), old);

    yesPutsTheCopyBack(home, copy, {list, secondName});
}

void TestStartup::aDataHomeThroughALinkAndUpIsWhereTheSystemGoes_data()
{
    QTest::addColumn<bool>("inStateFolder"); // the data folder takes no copy (other users may put files in it)
    QTest::newRow("the copy beside the list") << false;
    QTest::newRow("the copy in the state folder") << true;
}

void TestStartup::aDataHomeThroughALinkAndUpIsWhereTheSystemGoes()
{
    // XDG_DATA_HOME is "<dir>/lnk/..", lnk a link to real/sub: the system
    // goes up from real/sub, to real, where the lists are. A save of a list
    // written in place is cut off midway: its copy stands where the start on
    // that data home looks for it, and nowhere the path cleaned as text
    // names ("<dir>", which holds another collection, whose start asks
    // nothing).
    QFETCH(bool, inStateFolder);
    const test::TempStateHome state;
    QTemporaryDir dir;
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir().mkpath(top + "/real/sub/DediredoHoardlin") && QDir().mkpath(top + "/real/DediredoHoardlin"));
    QVERIFY(QFile::link(top + "/real/sub", top + "/lnk"));
    const QString other = top + "/DediredoHoardlin/NES.txt";
    QVERIFY(QDir().mkpath(top + "/DediredoHoardlin") && test::writeBytes(other, "\x95 Another collection\r\n"));
    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(top + "/lnk/.."));
    QCOMPARE(dataFolder(), top + "/lnk/../DediredoHoardlin/");
    const QString folder = top + "/real/DediredoHoardlin";
    const QString list = dataFilePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(folder + "/NES.txt", old));
    QCOMPARE(::link(QFile::encodeName(folder + "/NES.txt").constData(), QFile::encodeName(top + "/NES 2.txt").constData()),
             0);
    if (inStateFolder)
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0770), 0);

    QVERIFY(killedAtFileSize(old.size() + 4, [&] {
        WriteCollectionLines(list, {"\u2022 Castlevania", "\u2022 Contra", "\u2022 Metroid", "\u2022 Zelda"});
    }));
    QCOMPARE(test::readBytes(folder + "/NES.txt").size(), old.size() + 4);
    const QString copiesIn = inStateFolder ? state.copiesFolder() : folder;
    const QStringList copies = namesIn(copiesIn).filter(QRegularExpression("^\\.NES\\.txt\\.before-saving-"));
    QCOMPARE(copies.size(), 1);
    const QString copy = copiesIn + '/' + copies[0];
    QCOMPARE(test::readBytes(copy), old);
    QCOMPARE(namesIn(top + "/DediredoHoardlin"), QStringList{"NES.txt"});

    // The other collection's start: nothing to ask.
    {
        const test::EnvironmentSetting cleaned("XDG_DATA_HOME", QFile::encodeName(top));
        QStringList shown;
        startAnswering({MessageAnswer::Yes}, &shown);
        QCOMPARE(shown, QStringList());
        QCOMPARE(test::readBytes(other), QByteArray("\x95 Another collection\r\n"));
    }
    QVERIFY(QFileInfo::exists(copy));
    const QString offered = offerText("NES.txt", copy);
    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(folder + "/NES.txt"), old);
    QCOMPARE(test::readBytes(top + "/NES 2.txt"), old);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(test::readBytes(other), QByteArray("\x95 Another collection\r\n"));
}

void TestStartup::aCopyAnEarlierVersionLeftInTheStateFolderIsFound_data()
{
    QTest::addColumn<bool>("throughALink"); // the data home is a link to a folder elsewhere
    QTest::newRow("the data home as it is") << false;
    QTest::newRow("the data home through a link") << true;
}

void TestStartup::aCopyAnEarlierVersionLeftInTheStateFolderIsFound()
{
    // Earlier versions tagged a copy in the state folder by the canonical
    // path of its list's folder: such a copy is asked about as any other.
    QFETCH(bool, throughALink);
    test::TempDataHome home;
    const QTemporaryDir elsewhere;
    std::optional<test::EnvironmentSetting> linked;
    if (throughALink) {
        QVERIFY(QFile::link(elsewhere.path(), home.path() + "/link"));
        linked.emplace("XDG_DATA_HOME", QFile::encodeName(home.path() + "/link"));
    }
    QVERIFY(QDir().mkpath(dataFolder()) && QDir().mkpath(home.copiesFolder()));
    const QString list = dataFilePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(list, "\x95 Contra\r\n\x95 Me"));
    const QByteArray tag = QCryptographicHash::hash(QFileInfo(dataFolder()).canonicalFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    const QString copy = home.copiesFolder() + "/.NES.txt.before-saving-" + QString::fromLatin1(tag) + "-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    const QString offered = offerText("NES.txt", copy);

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(list), old);
    QVERIFY(!QFileInfo::exists(copy));
}

void TestStartup::aFinishedSaveIsNotOfferedBack_data()
{
    QTest::addColumn<bool>("synced");
    // The new bytes are all in the list; the kill comes as they are synced,
    // or once they are on the disk, before the copy is removed (as a power
    // cut would leave it when the removal had not reached the disk yet).
    QTest::newRow("killed at the list's sync") << false;
    QTest::newRow("killed after the list's sync") << true;
}

void TestStartup::aFinishedSaveIsNotOfferedBack()
{
    // Yes would have undone a save that ended: nothing is asked, the new
    // list stands under both names, and its copy goes.
    QFETCH(bool, synced);
    test::TempDataHome home;
    QVERIFY(listWithSecondName(home, "\x95 Contra\r\n\x95 Metroid\r\n"));
    const QString list = dataFilePath("NES.txt");
    const QString secondName = home.path() + "/synced NES.txt";
    const QStringList newList{"\u2022 Contra", "\u2022 Metroid", "\u2022 Tetris"};

    const pid_t writer = ::fork();
    if (writer == 0) {
        // The first sync puts the copy on the disk, the second the list.
        static int syncs = 0;
        static bool afterSync = false;
        afterSync = synced;
        SetSyncCallForTesting([](int handle) {
            const bool last = ++syncs == 2;
            if (last && !afterSync)
                ::kill(::getpid(), SIGKILL);
            const int done = ::fdatasync(handle);
            if (last)
                ::kill(::getpid(), SIGKILL);
            return done;
        });
        WriteCollectionLines(list, newList);
        ::_exit(0);
    }
    QVERIFY(writer > 0);
    int status = 0;
    QCOMPARE(::waitpid(writer, &status, 0), writer);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const QByteArray written("\x95 Contra\r\n\x95 Metroid\r\n\x95 Tetris\r\n");
    QCOMPARE(test::readBytes(list), written);
    QCOMPARE(copiesOf(home, "NES.txt").size(), 1);

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(test::readBytes(list), written);
    QCOMPARE(test::readBytes(secondName), written);
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
}

void TestStartup::aCopyCutOffUnfinishedAsksNothing()
{
    // Killed at the first byte of the copy: the list was never touched, and
    // what the copy's making left is no question.
    test::TempDataHome home;
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(listWithSecondName(home, old));
    const QString list = dataFilePath("NES.txt");
    QVERIFY(killedAtFileSize(0, [&] { WriteCollectionLines(list, {QStringLiteral("\u2022 Tetris")}); }));
    QCOMPARE(test::readBytes(list), old);
    QCOMPARE(copiesOf(home, "NES.txt").size(), 1);

    QStringList shown;
    startAnswering({}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(test::readBytes(list), old);
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
}

void TestStartup::aCopyStaysUntilTheUserDecides_data()
{
    QTest::addColumn<QByteArray>("listThen"); // what the list holds at the next start
    QTest::addColumn<bool>("writtenSince");
    const QByteArray cut("\x95 Contra\r\n\x95 Metro");
    QTest::newRow("as the save left it") << cut << false;
    QTest::newRow("written since by another program") << QByteArray("\x95 Contra\r\n\x95 Kirby\r\n") << true;
    QTest::newRow("emptied since") << QByteArray() << true;
}

void TestStartup::aCopyStaysUntilTheUserDecides()
{
    // A start asks about a save cut off, and the answer is Cancel; the list
    // may then be written by another program (an editor, a sync tool). The
    // copy may hold the only whole list there is: every start asks about it
    // again, saying that the list was written since and what Yes would put
    // over, until the user answers Yes or No.
    QFETCH(QByteArray, listThen);
    QFETCH(bool, writtenSince);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString list = dataFilePath("NES.txt");
    QVERIFY(test::writeBytes(list, "\x95 Contra\r\n\x95 Metro"));
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(copy, old));
    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown, QStringList{offerText("NES.txt", copy)});

    QVERIFY(test::writeBytes(list, listThen));
    const QString offered = writtenSince ? writtenSinceOfferText("NES.txt", copy) : offerText("NES.txt", copy);
    for (int start = 0; start < 2; ++start) {
        shown.clear();
        startAnswering({MessageAnswer::Cancel}, &shown);
        QCOMPARE(shown, QStringList{offered});
        QCOMPARE(test::readBytes(copy), old);
        QCOMPARE(test::readBytes(list), listThen);
    }
    // Yes puts the copy over the newer lines, as it said.
    shown.clear();
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(list), old);
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
}

void TestStartup::aCopyWhoseBytesStoodInTheListGoesQuietly_data()
{
    QTest::addColumn<bool>("putBack"); // else a start saw the list hold them
    // Put back by a start that ended before the copy went; or held by the
    // list at a start that could not put the list on the disk, so that the
    // copy stayed and was asked about.
    QTest::newRow("put back") << true;
    QTest::newRow("held by the list") << false;
}

void TestStartup::aCopyWhoseBytesStoodInTheListGoesQuietly()
{
    // Once a copy's bytes stood in its list, whatever the list holds since
    // grew from them: the copy goes without a question.
    QFETCH(bool, putBack);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString list = dataFilePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    if (putBack) {
        QVERIFY(test::writeBytes(list, "\x95 Contra\r\n\x95 Metro"));
        const QList<InterruptedSave> saves = FindInterruptedSaves(dataFolder(), requiredDataFiles());
        QCOMPARE(saves.size(), 1);
        QVERIFY(putBackOverWhatItHolds(saves[0]));
    } else {
        QVERIFY(test::writeBytes(list, old));
        const test::FailingSync disk(1, 1000);
        QStringList shown;
        startAnswering({MessageAnswer::Cancel}, &shown);
        QCOMPARE(shown, QStringList{offerText("NES.txt", copy)});
    }
    QCOMPARE(test::readBytes(list), old);
    QVERIFY(QFileInfo::exists(copy));

    const QByteArray newer("\x95 Contra\r\n\x95 Kirby\r\n\x95 Metroid\r\n");
    QVERIFY(WriteCollectionLines(list, SplitCollectionLines(decodeWindows1252(newer))));
    QStringList shown;
    startAnswering({}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
    QCOMPARE(test::readBytes(list), newer);
}

namespace {

// An editor that appends a line to NES.txt right before a save's new bytes
// take its name; and the end of the process that saves, right after the
// swap.
void editorAppendsToNes()
{
    const int handle = ::open(QFile::encodeName(dataFilePath("NES.txt")).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const QByteArray line = "\x95 Editor's\r\n";
    if (handle < 0 || ::write(handle, line.constData(), size_t(line.size())) != line.size())
        ::_exit(4);
    ::close(handle);
}

void endRightHere()
{
    ::_exit(0);
}

// A shell's >> while the list stands aside: NES.txt made anew, with one
// line; then the save is killed.
void shellAppendsAndEnds()
{
    const int handle =
        ::open(QFile::encodeName(dataFilePath("NES.txt")).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const QByteArray line = "\x95 Appended\r\n";
    if (handle < 0 || ::write(handle, line.constData(), size_t(line.size())) != line.size())
        ::_exit(4);
    ::close(handle);
    ::_exit(0);
}

} // namespace

void TestStartup::aSaveKilledAfterTheSwapOffersTheOtherVersion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("list");

    const QByteArray contra("\x95 Contra\r\n");
    QTest::newRow("Yes: the editor's version") << int(MessageAnswer::Yes) << contra + "\x95 Editor's\r\n";
    QTest::newRow("Keep Both: every line, in the list's order")
        << int(MessageAnswer::KeepBoth) << contra + "\x95 Editor's\r\n\x95 Tetris\r\n";
    QTest::newRow("No: the added game") << int(MessageAnswer::No) << contra + "\x95 Tetris\r\n";
}

void TestStartup::aSaveKilledAfterTheSwapOffersTheOtherVersion()
{
    // An add decided on NES.txt; an editor appends a line to it before the
    // add's new file takes its name, and the program is killed right after
    // the swap: the editor's version stands under the working name. The next
    // start offers it back, saying so, naming the editor's line (No drops
    // it) and the added one (Yes drops it), and offers to keep both.
    QFETCH(int, answer);
    QFETCH(QByteArray, list);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString nes = dataFilePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(nes, old));
    QString failure;
    const QByteArray told = test::returnedByAChild([&] {
        SetBeforeReplacingCallForTesting(&editorAppendsToNes);
        SetAfterSwapCallForTesting(&endRightHere);
        WriteCollectionLinesOver(nes, {QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Tetris")},
                                 stampOfBytes(old));
        return QByteArray("not killed");
    }, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(told, QByteArray());
    QCOMPARE(namesIn(home.dataFolder()).filter(QStringLiteral(".NES.txt.saving-")).size(), 1);

    test::FrameWorld world;
    world.messages.answers = {MessageAnswer(answer)};
    {
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    QCOMPARE(world.messages.shown.size(), 1);
    const QString &question = world.messages.shown[0].text;
    QCOMPARE(world.messages.shown[0].style, int(kStyleExclamationYesKeepBothNoCancel));
    QVERIFY2(question.startsWith(kAnotherVersionOpening + QStringLiteral("That file, last written on ")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral(", with 2 lines, is kept as a copy in\n%1.NES.txt.another-version-")
                                   .arg(home.dataFolder())),
             qPrintable(question));
    QVERIFY2(question.endsWith(QStringLiteral(
                 "NES.txt now holds 2 lines.\n\n"
                 "NES.txt holds 1 line that this copy does not:\n\u2022 Tetris\n\n"
                 "The copy holds 1 line that NES.txt does not:\n\u2022 Editor's\n\n"
                 "Yes: put that copy back in place of NES.txt, and lose the 1 line that only NES.txt holds.\n"
                 "Keep Both: add the 1 line that only the copy holds to NES.txt and sort all its lines anew, in "
                 "the order the program keeps a list in, then delete the copy: every line of both stays.\n"
                 "No: keep NES.txt as it is now and delete the copy, and with it the 1 line that only the copy "
                 "holds.\n"
                 "Cancel: leave both as they are; you will be asked again at the next start.")),
             qPrintable(question));
    QCOMPARE(test::readBytes(nes), list);
    // Whatever the answer, no copy is left to ask about.
    QCOMPARE(namesIn(home.dataFolder()).filter(QStringLiteral(".NES.txt.")), QStringList());
}

void TestStartup::aKeptWorkingFileIsOfferedAsWhatItIs_data()
{
    // Each copy the start keeps of what stood under a working name opens
    // its question with what happened, as far as the copy's name tells it:
    // the list moved aside, a save's own new version, a new version kept
    // beside a list with a second name, or a file that bears no mark of a
    // new version (another program's version, the list moved aside while a
    // shell's >> made it anew, or a file made under that name), told as one
    // of those, never as a save that surely took the list's place; or the
    // list kept with lines another program dropped where an add or a save
    // ended without writing. A page's
    // notes are named as the page's.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("kept");
    const QString newVersion = QStringLiteral("That new version, last written on 2026-03-05 at 13:30:15, with 3 lines, "
                                              "is kept as a copy in\n");
    QTest::newRow("the list moved aside")
        << "NES.txt" << ".moved-aside-" << kMovedAsideOpening
        << "That list, last written on 2026-03-05 at 13:30:15, with 3 lines, is kept as a copy in\n";
    QTest::newRow("a save's own new version") << "NES.txt" << ".unfinished-save-" << kUnfinishedSaveOpening << newVersion;
    QTest::newRow("a new version kept beside") << "NES.txt" << ".kept-beside-" << kKeptBesideOpening << newVersion;
    QTest::newRow("a file with no mark of a new version")
        << "NES.txt" << ".another-version-" << kAnotherVersionOpening
        << "That file, last written on 2026-03-05 at 13:30:15, with 3 lines, is kept as a copy in\n";
    QTest::newRow("the list with lines another program dropped")
        << "NES.txt" << ".lines-kept-"
        << "An add or a save of NES.txt ended without writing it, while another program kept changing it: that "
           "program had built on the program's own new version of the list and dropped lines that stood in the list "
           "meanwhile. So that none of them was lost, the list as it stood then, with those lines, was kept.\n\n"
        << "That file, last written on 2026-03-05 at 13:30:15, with 3 lines, is kept as a copy in\n";
    QTest::newRow("the notes of a page, a save's own new version")
        << "NESstuff.txt" << ".unfinished-save-"
        << "A save of NESstuff.txt, the notes of the NES page, was cut off: the program or the computer stopped "
           "before its new version could take the place of the text, or after it had to give that place back. The "
           "new version holds lines the text lacks (lines typed for that save, or lines another program wrote into "
           "it), so it was kept.\n\n"
        << newVersion;
    QTest::newRow("the notes of a page, a file with no mark")
        << "NESstuff.txt" << ".another-version-"
        << "A file stood beside NESstuff.txt, the notes of the NES page, under the working name that a save gives "
           "the new version while it writes it, and it bears no mark of such a new version. It may be what a save "
           "cut off left there: the text as it stood before, or another program's version of it, taken out of its "
           "place by the new version; or the text moved aside by a save while another program (a shell's >>, say) "
           "made NESstuff.txt anew; or a file that another program or you made under that name. It holds lines the "
           "text lacks, so it was kept.\n\n"
        << "That file, last written on 2026-03-05 at 13:30:15, with 3 lines, is kept as a copy in\n";
}

void TestStartup::aKeptWorkingFileIsOfferedAsWhatItIs()
{
    QFETCH(QString, file);
    QFETCH(QString, mark);
    QFETCH(QString, opening);
    QFETCH(QString, kept);
    // A write left a working file that the start kept as a copy, named for
    // what it is. It is offered back as what it is; for a list, Keep Both
    // puts the line the list holds into it (a page's notes are a text: no
    // Keep Both, and Cancel leaves both).
    const bool notes = file.endsWith(QLatin1String("stuff.txt"));
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString nes = dataFilePath(file);
    const QString copy = home.dataFolder() + '.' + file + mark + "a1B2c3";
    QVERIFY(test::writeBytes(copy, "\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n"));
    QVERIFY(test::writeBytes(nes, "\x95 Kirby\r\n"));
    QVERIFY(madeAt(copy, QTime(13, 30, 15)));

    QStringList shown;
    startAnswering({notes ? MessageAnswer::Cancel : MessageAnswer::KeepBoth}, &shown);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(opening + kept + copy + QStringLiteral("\n%1 now holds 1 line.\n\n").arg(file)),
             qPrintable(shown[0]));
    if (notes) {
        QCOMPARE(test::readBytes(nes), QByteArray("\x95 Kirby\r\n"));
        QCOMPARE(copiesOf(home, file), QStringList{copy});
    } else {
        QCOMPARE(test::readBytes(nes), QByteArray("\x95 Contra\r\n\x95 Kirby\r\n\x95 Metroid\r\n\x95 Zelda\r\n"));
        QCOMPARE(copiesOf(home, file), QStringList());
    }
}

void TestStartup::aShellsAppendWhileTheListStoodAsideIsToldAsWhatItMayBe()
{
    // Where names cannot be swapped, a save moves the list aside; a shell's
    // >> then makes NES.txt anew, and the save is killed. The next start
    // finds two files under NES.txt's working names: the list moved aside,
    // which bears no mark, and the save's own new version, which does. One
    // question names both as what they may be and are, never as a save
    // whose new version took the list's place.
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString nes = dataFilePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(nes, old));
    QString failure;
    const QByteArray told = test::returnedByAChild([&] {
        SetExchangeUnsupportedForTesting(true);
        SetAfterSwapCallForTesting(&shellAppendsAndEnds);
        WriteCollectionLinesOver(nes, {QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Metroid"),
                                       QStringLiteral("\u2022 Typed")},
                                 stampOfBytes(old));
        return QByteArray("not killed");
    }, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(told, QByteArray());
    QCOMPARE(test::readBytes(nes), QByteArray("\x95 Appended\r\n"));
    QCOMPARE(namesIn(home.dataFolder()).filter(QStringLiteral(".NES.txt.saving-")).size(), 2);
    if (::getxattr(QFile::encodeName(home.dataFolder()).constData(), "user.none", nullptr, 0) < 0 && errno == ENOTSUP)
        QSKIP("this file system keeps no extended attributes");

    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].startsWith(QStringLiteral("NES.txt has 2 copies left by writes that did not end, the latest "
                                                "first:\n")),
             qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QStringLiteral(".NES.txt.another-version-")) &&
                 shown[0].contains(QStringLiteral(": a file that stood under the list's working name, last written on ")),
             qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QStringLiteral(".NES.txt.unfinished-save-")) &&
                 shown[0].contains(QStringLiteral(": a save's new version that never took the list's place, last "
                                                  "written on ")),
             qPrintable(shown[0]));
    QVERIFY(!shown[0].contains(QStringLiteral("took the place of")));
    QCOMPARE(test::readBytes(nes), QByteArray("\x95 Appended\r\n"));
    QCOMPARE(copiesOf(home, "NES.txt").size(), 2);
}

void TestStartup::aKeptFileNoStartCanReadIsNamedOnce_data()
{
    QTest::addColumn<bool>("tooLarge");
    QTest::newRow("larger than the program reads") << true;
    QTest::newRow("readable: offered back instead") << false;
}

void TestStartup::aKeptFileNoStartCanReadIsNamedOnce()
{
    // A working file of NES.txt, holding a line the list lacks, is kept as
    // a copy. One too large to be read cannot be offered back: the start
    // that keeps it says where it stands, and later starts say nothing.
    QFETCH(bool, tooLarge);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    QVERIFY(test::writeBytes(dataFilePath("NES.txt"), "\x95 Kirby\r\n"));
    const QString working = home.dataFolder() + ".NES.txt.saving-a1B2c3";
    QVERIFY(test::writeBytes(working, "\x95 Contra\r\n"));
    const qint64 size = tooLarge ? kLargestFileRead + 1 : 10;
    QVERIFY(QFile(working).resize(size));

    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);
    const QStringList copies = copiesOf(home, "NES.txt");
    QCOMPARE(copies.size(), 1);
    QCOMPARE(QFileInfo(copies[0]).size(), size);
    QCOMPARE(shown.size(), 1);
    const QString named = QStringLiteral(
        "An add or a save that did not end left a file beside a list that may hold lines the list does not. It is "
        "larger than the 16 MiB that Dediredo Hoardlin reads of any one file, or it could not be read, so it cannot "
        "be offered back here; it is kept as it is:\n%1\n\nLook at it yourself, and delete it once you no longer "
        "need it.")
                              .arg(copies[0]);
    if (!tooLarge) {
        QVERIFY2(shown[0] != named && shown[0].contains(QLatin1String("Contra")), qPrintable(shown[0]));
        return;
    }
    QCOMPARE(shown[0], named);
    shown.clear();
    startAnswering({}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(copiesOf(home, "NES.txt"), copies);
    QCOMPARE(QFileInfo(copies[0]).size(), size);
}

void TestStartup::aPutBackCutOffMidwayIsOfferedAgain()
{
    // The copy being put back is the only safety net: cut off halfway, the
    // same copy is there, whole, for the next start.
    test::TempDataHome home;
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n");
    const QByteArray damaged("\x95 Contra\r\n\x95 Te");
    QVERIFY(listWithSecondName(home, damaged));
    const QString list = dataFilePath("NES.txt");
    const QString secondName = home.path() + "/synced NES.txt";
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    // Found once before: what the list held when the copy was first
    // offered is recorded, and the kill falls in the put-back's write.
    QCOMPARE(FindInterruptedSaves(dataFolder(), requiredDataFiles()).size(), 1);

    QVERIFY(killedAtFileSize(damaged.size() + 4, [] {
        const QList<InterruptedSave> saves = FindInterruptedSaves(dataFolder(), requiredDataFiles());
        if (saves.size() == 1)
            putBackOverWhatItHolds(saves[0]);
    }));
    QCOMPARE(test::readBytes(list), old.left(damaged.size() + 4));
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList{copy});
    QCOMPARE(test::readBytes(copy), old);

    // The put-back wrote the list, so the next start says it was written
    // since the copy was first offered; Yes puts the copy back all the same.
    const QString offered = writtenSinceOfferText("NES.txt", copy);
    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(list), old);
    QCOMPARE(test::readBytes(secondName), old);
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
}

void TestStartup::eachFilesCopiesAreCountedApart()
{
    // One copy of NES.txt, one of its notes, two of SNES.txt: each file's
    // copies are counted among its own, and the notes are text, not a list.
    // A copy of SNES.txt holds what the copy of NES.txt holds: it stands for
    // another list, so it settles nothing.
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QMap<QString, QByteArray> now{{"NES.txt", "\x95 Contra\r\n\x95 Me"},
                                        {"NESstuff.txt", "A grey NES and two pads, one of them br"},
                                        {"SNES.txt", "\x95 F-Zero\r\n\x95 Star"}};
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        QVERIFY(test::writeBytes(dataFilePath(it.key()), it.value()));
    const QList<std::pair<QString, QByteArray>> copies{
        {".NES.txt.before-saving-a1B2c3", "\x95 Contra\r\n\x95 Metroid\r\n"},
        {".NESstuff.txt.before-saving-a1B2c3", "A grey NES and two pads"},
        {".SNES.txt.before-saving-d4E5f6", "\x95 Contra\r\n\x95 Metroid\r\n"},
        {".SNES.txt.before-saving-a1B2c3", "\x95 F-Zero\r\n\x95 Mario\r\n"}};
    for (int i = 0; i < copies.size(); ++i) {
        QVERIFY(test::writeBytes(home.dataFolder() + copies[i].first, copies[i].second));
        QVERIFY(madeAt(home.dataFolder() + copies[i].first, QTime(13, 30, 15 + i)));
    }
    const auto copy = [&](int i) { return home.dataFolder() + copies[i].first; };
    const QStringList expected{offerText("NES.txt", copy(0)), offerText("NESstuff.txt", copy(1))};
    QVERIFY(expected[1].contains(QStringLiteral("part of the new text and part of the old one")));

    QStringList asked;
    startAnswering({MessageAnswer::Cancel, MessageAnswer::Cancel, MessageAnswer::Cancel, MessageAnswer::Cancel},
                   &asked);
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.mid(0, 2), expected);
    // SNES.txt's two, in one question of their own.
    QVERIFY2(asked[2].startsWith(copiesOfferStart("SNES.txt", {copy(3), copy(2)}) +
                                 QStringLiteral("SNES.txt now holds 2 lines.\n\n")),
             qPrintable(asked[2]));
}

void TestStartup::sixtyCopiesOfOneListAreOneQuestion_data()
{
    // Sixty copies of NES.txt, each of a save in place cut off, each holding
    // a line of its own: one question names them, the latest first (five,
    // and how many more), and its answer covers all of them. Cancel leaves
    // every one, and the next start asks about them once again, in one
    // question; No deletes them all; Keep Both adds the sixty lines.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("linesAfter");
    QTest::newRow("Cancel, then No") << int(MessageAnswer::No) << 1;
    QTest::newRow("Cancel, then Keep Both") << int(MessageAnswer::KeepBoth) << 61;
}

void TestStartup::sixtyCopiesOfOneListAreOneQuestion()
{
    QFETCH(int, answer);
    QFETCH(int, linesAfter);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString list = dataFilePath("NES.txt");
    QVERIFY(test::writeBytes(list, "\x95 Kirby\r\n"));
    QStringList copies; // the latest first
    for (int i = 59; i >= 0; --i) {
        const QString copy = home.dataFolder() + QStringLiteral(".NES.txt.before-saving-c%1").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(test::writeBytes(copy, QStringLiteral("\x95 Game %1\r\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1()));
        QVERIFY(madeAt(copy, QTime(13, 0, i)));
        copies.append(copy);
    }
    const QString opening = copiesOfferStart("NES.txt", copies) + QStringLiteral("NES.txt now holds 1 line.\n\n");
    QVERIFY(opening.contains(QStringLiteral("\u2026and 55 more.\n")));
    QVERIFY(opening.contains(copies[0] + QStringLiteral(": the list as it was before a save that began on "
                                                       "2026-03-05 at 13:00:59, with 1 line\n")));

    QStringList first;
    startAnswering({MessageAnswer::Cancel, MessageAnswer::Cancel}, &first);
    QCOMPARE(first.size(), 1);
    QVERIFY2(first[0].startsWith(opening), qPrintable(first[0]));
    QVERIFY2(first[0].contains(QStringLiteral("The copies hold 60 lines that NES.txt does not")), qPrintable(first[0]));
    for (const QString &copy : std::as_const(copies))
        QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(test::readBytes(list), QByteArray("\x95 Kirby\r\n"));

    QStringList second;
    startAnswering({MessageAnswer(answer), MessageAnswer::Cancel}, &second);
    QCOMPARE(second, first);
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
    const QStringList lines = QString::fromLatin1(test::readBytes(list)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), linesAfter);
    QVERIFY(lines.contains(QStringLiteral("\x95 Kirby")));
}

void TestStartup::aMembersCopiesAreOneQuestionToldAsHers()
{
    // A folder a group shares (2775), the owner's list open to the group
    // (0660), and three copies of it that a member's saves in place left
    // (hers, with the list's group and mode): the owner's start asks about
    // them in one question that names each as hers, and Cancel leaves them
    // all.
    if (::geteuid() != 0)
        QSKIP("a folder shared by other users needs root to set up");
    uid_t owner = 0, member = 0;
    gid_t group = 0;
    QString memberName;
    if (!test::twoUsersOfOneGroup(&owner, &member, &group, &memberName))
        QSKIP("the user database has no two users of one group");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString dataHome = dir.filePath("data");
    const QString folder = dataHome + "/DediredoHoardlin";
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), 0, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
    const QString list = folder + "/NES.txt";
    QVERIFY(test::writeBytes(list, "\x95 Kirby\r\n"));
    QCOMPARE(::chown(QFile::encodeName(list).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(list).constData(), 0660), 0);
    QStringList copies; // the latest first
    for (int i = 3; i >= 1; --i) {
        const QString copy = folder + QStringLiteral("/.NES.txt.before-saving-m0000%1").arg(i);
        QVERIFY(test::writeBytes(copy, QStringLiteral("\x95 Game %1\r\n").arg(i).toLatin1()));
        QCOMPARE(::chown(QFile::encodeName(copy).constData(), member, group), 0);
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0660), 0);
        QVERIFY(madeAt(copy, QTime(13, 0, i)));
        copies.append(copy);
    }
    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(dataHome), true);
    const test::EnvironmentSetting state("XDG_STATE_HOME", "/dev/null/no-state-folder", true);
    QCOMPARE(dataFolder(), folder + '/');
    QString expected = copiesOfferStart("NES.txt", copies);
    expected.replace(QStringLiteral(", with 1 line\n"),
                     QStringLiteral(", with 1 line, left by the user %1\n").arg(memberName));

    test::FrameWorld world;
    world.messages.answers = {MessageAnswer::Cancel, MessageAnswer::Cancel};
    test::SystemTempDir install;
    QCOMPARE(::chmod(QFile::encodeName(install.path()).constData(), 0755), 0);
    setInstallFolder(install.path());
    {
        const test::ActingAsUser acting(owner);
        QVERIFY(acting.ok());
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    QCOMPARE(world.messages.shown.size(), 1);
    QVERIFY2(world.messages.shown[0].text.startsWith(expected), qPrintable(world.messages.shown[0].text));
    for (const QString &copy : std::as_const(copies))
        QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(test::readBytes(list), QByteArray("\x95 Kirby\r\n"));
}

void TestStartup::aMembersKeptVersionIsOfferedAtTheOwnersStart_data()
{
    QTest::addColumn<int>("listMode");
    QTest::addColumn<bool>("offered");
    QTest::newRow("the group's list: hers is offered") << 0660 << true;
    // Her version is the group's alone (as every new file there is), the
    // list every user's to read: no copy of another user is trusted so, and
    // her words promised only her own start.
    QTest::newRow("every user may read the list: hers stays") << 0664 << false;
}

void TestStartup::aMembersKeptVersionIsOfferedAtTheOwnersStart()
{
    // In a folder a group shares (2775), a member saves the owner's list,
    // which has a second name; no lease is hers, and she does not agree to
    // a write in place: her new version is kept beside the list, under its
    // working name. The owner's next start offers it in the list's one
    // question, with a copy of the owner's own, naming hers as hers; Keep
    // Both puts her line in, and no line of either is lost.
    QFETCH(int, listMode);
    QFETCH(bool, offered);
    if (::geteuid() != 0)
        QSKIP("a folder shared by other users needs root to set up");
    uid_t owner = 0, member = 0;
    gid_t group = 0;
    QString memberName;
    if (!test::twoUsersOfOneGroup(&owner, &member, &group, &memberName))
        QSKIP("the user database has no two users of one group");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString dataHome = dir.filePath("data");
    const QString folder = dataHome + "/DediredoHoardlin";
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chown(QFile::encodeName(folder).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 02775), 0);
    const QString list = folder + "/NES.txt";
    const QByteArray base("\x95 Kirby\r\n");
    QVERIFY(test::writeBytes(list, base));
    QCOMPARE(::chown(QFile::encodeName(list).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(list).constData(), mode_t(listMode)), 0);
    const QString secondName = dir.filePath("NES second name.txt");
    QCOMPARE(::link(QFile::encodeName(list).constData(), QFile::encodeName(secondName).constData()), 0);
    // A copy of the owner's own, from an earlier save of hers cut off.
    const QString ownCopy = folder + "/.NES.txt.before-saving-o00001";
    QVERIFY(test::writeBytes(ownCopy, base + "\x95 Owner's\r\n"));
    QCOMPARE(::chown(QFile::encodeName(ownCopy).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(ownCopy).constData(), mode_t(listMode)), 0);
    QVERIFY(madeAt(ownCopy, QTime(13, 0, 0)));

    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&]() -> QByteArray {
            if (!test::becomeUser(member))
                return "could not become the member";
            UnleasedWrite declined;
            WriteWay way;
            way.inPlace = WriteWay::InPlace::WithoutCopy;
            way.decidedOn = stampOfBytes(base);
            way.unleased = &declined;
            QString error;
            if (writeFileOver(list, "\x95 Hers\r\n" + base, way, &error) != WriteOver::Failed)
                return "written";
            return declined.keptBeside;
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(told.startsWith(".NES.txt.saving-"), told.constData());
    const QString hers = folder + '/' + QString::fromLocal8Bit(told);
    QCOMPARE(test::readBytes(hers), QByteArray("\x95 Hers\r\n") + base);
    QCOMPARE(test::readBytes(list), base);

    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(dataHome), true);
    const test::EnvironmentSetting state("XDG_STATE_HOME", "/dev/null/no-state-folder", true);
    QCOMPARE(dataFolder(), folder + '/');
    test::FrameWorld world;
    world.messages.answers = {MessageAnswer::KeepBoth};
    test::SystemTempDir install;
    QCOMPARE(::chmod(QFile::encodeName(install.path()).constData(), 0755), 0);
    setInstallFolder(install.path());
    {
        const test::ActingAsUser acting(owner);
        QVERIFY(acting.ok());
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    QCOMPARE(world.messages.shown.size(), 1);
    const QString &question = world.messages.shown[0].text;
    if (!offered) {
        QVERIFY2(!question.contains(QStringLiteral("left by the user")), qPrintable(question));
        QCOMPARE(test::readBytes(hers), QByteArray("\x95 Hers\r\n") + base);
        QCOMPARE(test::readBytes(list), base + "\x95 Owner's\r\n");
        QCOMPARE(namesIn(folder).filter(QStringLiteral(".NES.txt.")), QStringList{QFileInfo(hers).fileName()});
        return;
    }
    QVERIFY2(question.startsWith(QStringLiteral("NES.txt has 2 copies left by writes that did not end, the latest "
                                                "first:\n%1/.NES.txt.kept-beside-")
                                     .arg(folder)),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral(", with 2 lines, left by the user %1\n").arg(memberName)),
             qPrintable(question));
    QVERIFY2(question.contains(ownCopy + QStringLiteral(": ")), qPrintable(question));
    QCOMPARE(question.count(QStringLiteral("left by the user")), 1);
    QCOMPARE(world.messages.shown[0].style, int(kStyleExclamationYesKeepBothNoCancel));
    // Every line of the list and of both copies, in the list's order, under
    // both its names; no copy is left to ask about.
    QCOMPARE(test::readBytes(list), QByteArray("\x95 Hers\r\n\x95 Kirby\r\n\x95 Owner's\r\n"));
    QCOMPARE(test::readBytes(secondName), test::readBytes(list));
    QCOMPARE(namesIn(folder).filter(QStringLiteral(".NES.txt.")), QStringList());
}

void TestStartup::copiesAreLookedAtAgainAndCountedExactly_data()
{
    // Two copies of a list: the later one holds another list, the earlier
    // one what the list holds now, so that it goes once the list is synced.
    QTest::addColumn<int>("failingSyncs"); // of the list, from the first
    QTest::addColumn<bool>("earlierAsked");
    QTest::newRow("the list is synced") << 0 << false;
    // Only at the search: by the time it is asked about, it is no question.
    QTest::newRow("the list's first sync fails") << 1 << false;
    QTest::newRow("every sync of the list fails") << 1000 << true;
}

void TestStartup::copiesAreLookedAtAgainAndCountedExactly()
{
    // Each copy is looked at again just before it is asked about, and a
    // question counts exactly the copies that will be asked about.
    QFETCH(int, failingSyncs);
    QFETCH(bool, earlierAsked);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray list("\x95 Contra\r\n\x95 Me");
    QVERIFY(test::writeBytes(dataFilePath("NES.txt"), list));
    const QString later = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    const QString earlier = home.dataFolder() + ".NES.txt.before-saving-d4E5f6";
    QVERIFY(test::writeBytes(later, "\x95 Contra\r\n\x95 Metroid\r\n"));
    QVERIFY(test::writeBytes(earlier, list));
    QVERIFY(madeAt(earlier, QTime(13, 30, 15)));
    QVERIFY(madeAt(later, QTime(13, 30, 16)));
    const QString expected = earlierAsked ? copiesOfferStart("NES.txt", {later, earlier}) : offerText("NES.txt", later);

    const test::FailingSync disk(failingSyncs > 0 ? 1 : 0, failingSyncs);
    QStringList asked;
    startAnswering({MessageAnswer::Cancel, MessageAnswer::Cancel}, &asked);
    QCOMPARE(asked.size(), 1);
    if (earlierAsked)
        QVERIFY2(asked[0].startsWith(expected), qPrintable(asked[0]));
    else
        QCOMPARE(asked[0], expected);
    QVERIFY(QFileInfo::exists(later));
    QCOMPARE(QFileInfo::exists(earlier), earlierAsked);
}

namespace {

// The list whose syncs are watched, and its copy; what each sync of the list
// saw: whether the copy still stood. With g_listSyncFails, those syncs fail.
QString g_watchedList;
QString g_watchedCopy;
bool g_listSyncFails = false;
QList<bool> g_copyStoodAtListSync;

int watchedSync(int handle)
{
    const QString opened = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(handle));
    if (opened == g_watchedList) {
        g_copyStoodAtListSync.append(QFileInfo::exists(g_watchedCopy));
        if (g_listSyncFails) {
            errno = EIO;
            return -1;
        }
    }
    return ::fdatasync(handle);
}

} // namespace

void TestStartup::aCopyGoesOnlyOnceItsListIsOnTheDisk_data()
{
    QTest::addColumn<bool>("holdsTheCopy"); // else all that the save was writing
    QTest::addColumn<bool>("syncFails");
    // The list holds a settled content, but maybe in memory only (a save or
    // a put-back killed at the list's sync): it is synced before its copy
    // goes; where that fails, the copy stays and is asked about.
    QTest::newRow("what the save was writing") << false << false;
    QTest::newRow("the copy's bytes") << true << false;
    QTest::newRow("what the save was writing, the sync fails") << false << true;
    QTest::newRow("the copy's bytes, the sync fails") << true << true;
}

void TestStartup::aCopyGoesOnlyOnceItsListIsOnTheDisk()
{
    QFETCH(bool, holdsTheCopy);
    QFETCH(bool, syncFails);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    const QByteArray written("\x95 Contra\r\n\x95 Metroid\r\n\x95 Tetris\r\n");
    const QString list = dataFilePath("NES.txt");
    QVERIFY(test::writeBytes(list, holdsTheCopy ? old : written));
    const QString digest = QCryptographicHash::hash(written, QCryptographicHash::Sha256).toHex().left(32);
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-" + digest + "-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    QVERIFY(madeAt(copy, QTime(13, 30, 15)));
    const QString offered = offerText("NES.txt", copy);

    g_watchedList = QFileInfo(list).canonicalFilePath();
    g_watchedCopy = copy;
    g_listSyncFails = syncFails;
    g_copyStoodAtListSync.clear();
    SetSyncCallForTesting(&watchedSync);
    const auto restore = qScopeGuard([] { SetSyncCallForTesting(nullptr); });
    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);

    QVERIFY(!g_copyStoodAtListSync.isEmpty());
    QVERIFY(g_copyStoodAtListSync.first());
    QCOMPARE(QFileInfo::exists(copy), syncFails);
    QCOMPARE(shown, syncFails ? QStringList{offered} : QStringList());
    QCOMPARE(test::readBytes(list), holdsTheCopy ? old : written);
}

void TestStartup::aWriteCutOffBeforeItsRenameIsOfferedBack_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("a list's save") << "list";
    QTest::newRow("a backup") << "backup";
    QTest::newRow("a put-back") << "put back";
}

void TestStartup::aWriteCutOffBeforeItsRenameIsOfferedBack()
{
    // Killed once the new file is whole and on the disk, before it takes
    // the file's place: the file is as it was, and the next start offers the
    // new file back (the one place its lines stand), where it holds lines
    // the file does not; Yes puts them in.
    QFETCH(QString, writer);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    const QString list = dataFilePath("NES.txt");
    const QString backup = dataFilePath("NESbackup.txt");
    QVERIFY(test::writeBytes(list, old));
    QVERIFY(test::writeBytes(backup, "\x95 Zelda\r\n"));
    if (writer == QLatin1String("put back")) {
        QVERIFY(test::writeBytes(list, "\x95 Contra\r\n\x95 Te"));
        QVERIFY(test::writeBytes(home.dataFolder() + ".NES.txt.before-saving-a1B2c3", old));
    }
    const QString target = writer == QLatin1String("backup") ? backup : list;
    // Found once before: what the list held when the copy was first
    // offered is recorded, and the kill falls in the put-back's write.
    if (writer == QLatin1String("put back"))
        QCOMPARE(FindInterruptedSaves(dataFolder(), requiredDataFiles()).size(), 1);
    const QMap<QString, QByteArray> before = contentsOf(home.dataFolder());

    QVERIFY(test::killedAfterTheFirstSync([&] {
        if (writer == QLatin1String("list")) {
            WriteCollectionLines(list, {QStringLiteral("\u2022 Tetris")});
        } else if (writer == QLatin1String("backup")) {
            copyFiles(home.dataFolder(), {{QStringLiteral("NES.txt"), QFileInfo(backup).fileName(), true}});
        } else {
            const QList<InterruptedSave> saves = FindInterruptedSaves(dataFolder(), requiredDataFiles());
            if (saves.size() == 1)
                putBackOverWhatItHolds(saves[0]);
        }
    }));
    const QString name = QFileInfo(target).fileName();
    const QStringList left = namesIn(home.dataFolder()).filter(QRegularExpression("^\\." + QRegularExpression::escape(name) + "\\.saving-[A-Za-z0-9]{6}$"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(contentsOf(home.dataFolder()).value(target), before.value(target));

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    // (The put-back's new file holds the copy's lines, which stand in the
    // copy still: the copy is the one to ask about.)
    QCOMPARE(shown.size(), 1);
    QVERIFY(!QFileInfo::exists(home.dataFolder() + left[0]));
    QCOMPARE(namesIn(home.dataFolder()).filter(QStringLiteral(".saving-")), QStringList());
    QCOMPARE(test::readBytes(target), writer == QLatin1String("list") ? QByteArray("\x95 Tetris\r\n") : old);
}

// Puts under `path` a leftover of a kind: "link" (to `linkedTo`), "pipe",
// "folder", or else an ordinary file holding `bytes`.
bool plantLeftover(const QString &kind, const QString &path, const QString &linkedTo, const QByteArray &bytes)
{
    if (kind == QLatin1String("link"))
        return QFile::link(linkedTo, path);
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    return test::writeBytes(path, bytes);
}

void TestStartup::leftoversThatAreNoQuestion_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // Nothing to choose: the list was not touched yet, or holds the copy's
    // bytes already.
    QTest::newRow("a copy's working file") << "file" << ".NES.txt.copying-a1B2c3" << true;
    QTest::newRow("a copy that holds the list as it is") << "same" << ".NES.txt.before-saving-a1B2c3" << true;
    // Not the program's: never opened, never offered, never removed.
    QTest::newRow("another user's file") << "another user's" << ".NES.txt.before-saving-a1B2c3" << false;
    QTest::newRow("another user's working file") << "another user's" << ".NES.txt.copying-a1B2c3" << false;
    // Sparse: it takes no room, and would take all memory if read.
    QTest::newRow("another user's 100 GiB file in a folder open to all")
        << "another user's, huge" << ".NES.txt.before-saving-a1B2c3" << false;
    QTest::newRow("a copy larger than any list") << "huge" << ".NES.txt.before-saving-a1B2c3" << false;
    QTest::newRow("a link to a private file") << "link" << ".NES.txt.before-saving-a1B2c3" << false;
    QTest::newRow("a named pipe") << "pipe" << ".NES.txt.before-saving-a1B2c3" << false;
    QTest::newRow("a named pipe for a working file") << "pipe" << ".NES.txt.copying-a1B2c3" << false;
    QTest::newRow("a folder") << "folder" << ".NES.txt.before-saving-a1B2c3" << false;
    QTest::newRow("named after the guard") << "file" << "..hoardlin.lock.before-saving-a1B2c3" << false;
    QTest::newRow("named after the folder itself") << "file" << "...before-saving-a1B2c3" << false;
    QTest::newRow("named after no file of the program") << "file" << ".Gone.txt.before-saving-a1B2c3" << false;
    QTest::newRow("named after the backup of no file of the program")
        << "file" << ".Gonebackup.txt.before-saving-a1B2c3" << false;
    // A new file whose write was cut off before it took its file's place:
    // the file was not touched. The program's own for the data folder's
    // files, backups included; nothing else.
    QTest::newRow("a list's new file") << "file" << ".NES.txt.saving-a1B2c3" << true;
    QTest::newRow("a backup's new file") << "file" << ".NESbackup.txt.saving-a1B2c3" << true;
    QTest::newRow("another user's new file") << "another user's" << ".NES.txt.saving-a1B2c3" << false;
    QTest::newRow("a link named as a new file") << "link" << ".NES.txt.saving-a1B2c3" << false;
    QTest::newRow("a pipe named as a new file") << "pipe" << ".NES.txt.saving-a1B2c3" << false;
    QTest::newRow("a folder named as a new file") << "folder" << ".NES.txt.saving-a1B2c3" << false;
    QTest::newRow("a name one letter short of a new file's") << "file" << ".NES.txt.saving-a1B2c" << false;
    QTest::newRow("a new file of no file of the program") << "file" << ".Gone.txt.saving-a1B2c3" << false;
    QTest::newRow("a first start's file an earlier version left") << "file" << ".NES.txt.making-a1B2c3" << true;
    QTest::newRow("another user's file named as an earlier first start's")
        << "another user's" << ".NES.txt.making-a1B2c3" << false;
    // The guard's working file, left by a kill between the swap that put a
    // proper guard in place and its removal (it holds the old guard then):
    // the program's own only where it is an ordinary file of the user's.
    QTest::newRow("the guard's working file") << "file" << "..hoardlin.lock.saving-a1B2c3" << true;
    QTest::newRow("another user's file swapped out of the guard's place")
        << "another user's" << "..hoardlin.lock.saving-a1B2c3" << false;
    QTest::newRow("a link swapped out of the guard's place") << "link" << "..hoardlin.lock.saving-a1B2c3" << false;
}

void TestStartup::leftoversThatAreNoQuestion()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, removed);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString list = dataFilePath("NES.txt");
    const QByteArray listBytes("\x95 Contra\r\n\x95 Metro");
    QVERIFY(test::writeBytes(list, listBytes));
    const QString left = home.dataFolder() + name;
    const QByteArray native = QFile::encodeName(left);
    const QString privateFile = home.path() + "/private.txt";
    QVERIFY(test::writeBytes(privateFile, "\x95 A private line\r\n"));
    QVERIFY(QFile::setPermissions(privateFile, QFile::ReadOwner | QFile::WriteOwner));
    // A working file that holds lines the list lacks is offered back (see
    // aLeftoverWorkingFileGoesOnlyWhereTheListHoldsAllOfIt): these hold none.
    const bool working = name.contains(QLatin1String(".saving-")) || name.contains(QLatin1String(".making-"));
    QVERIFY(plantLeftover(kind, left, privateFile,
                          kind == QLatin1String("same") ? listBytes
                              : working                 ? QByteArray()
                                                        : QByteArray("\x95 Contra\r\n\x95 Metroid\r\n")));
    if (kind.endsWith(QLatin1String("huge")))
        QCOMPARE(::truncate(native.constData(), off_t(100) * 1024 * 1024 * 1024), 0);
    if (kind.startsWith(QLatin1String("another user's"))) {
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        if (kind.endsWith(QLatin1String("huge")))
            QCOMPARE(::chmod(QFile::encodeName(home.dataFolder()).constData(), 01777), 0);
    }
    const QMap<QString, QByteArray> before = contentsOf(home.path());

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
    struct stat info {};
    QCOMPARE(::lstat(native.constData(), &info) == 0, !removed);
    // The list and everything else that was there stay as they were; only
    // the data files of a first start are new.
    const QMap<QString, QByteArray> after = contentsOf(home.path());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!removed || it.key() != left)
            QCOMPARE(after.value(it.key()), it.value());
    }
    QVERIFY(!QFileInfo::exists(home.dataFolder() + "Gone.txt"));
}

void TestStartup::aLinkedListsNewFileGoesAtTheNextStart_data()
{
    // NES.txt is a link to elsewhere/nes-real.txt: a save writes its new
    // file beside nes-real.txt. What stands there under a new file's name of
    // nes-real.txt goes under the rules of the data folder; nothing else.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name"); // beside nes-real.txt; empty: what the save left
    QTest::addColumn<bool>("removed");
    // (A save's new file that holds a line the list lacks is offered back:
    // see aLinkedListsKeptVersionIsOfferedAtTheNextStart.)
    // Another copy of the program, on a data folder of its own whose list
    // links to the same file, in the middle of a save: its new file is its
    // own until named, and the save ends as it would have.
    QTest::newRow("another copy's save under way") << "under way" << QString() << false;
    QTest::newRow("an ordinary file of the user's") << "file" << ".nes-real.txt.saving-a1B2c3" << true;
    QTest::newRow("another user's file") << "another user's" << ".nes-real.txt.saving-a1B2c3" << false;
    QTest::newRow("a link") << "link" << ".nes-real.txt.saving-a1B2c3" << false;
    QTest::newRow("a pipe") << "pipe" << ".nes-real.txt.saving-a1B2c3" << false;
    QTest::newRow("named after the link, not the file it names") << "file" << ".NES.txt.saving-a1B2c3" << false;
    QTest::newRow("the new file of another file") << "file" << ".other.txt.saving-a1B2c3" << false;
}

void TestStartup::aLinkedListsNewFileGoesAtTheNextStart()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, removed);
    if (kind == QLatin1String("another user's") && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString elsewhere = home.path() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    const QString real = elsewhere + "/nes-real.txt";
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(real, old));
    const QString list = dataFilePath("NES.txt");
    QVERIFY(QFile::link("../elsewhere/nes-real.txt", list));
    const QString privateFile = home.path() + "/private.txt";
    QVERIFY(test::writeBytes(privateFile, "\x95 A private line\r\n"));

    std::optional<test::StoppedAtTheFirstSync> otherCopy;
    if (kind == QLatin1String("under way")) {
        const QString otherList = home.path() + "/other-copy/NES.txt";
        QVERIFY(QDir().mkpath(home.path() + "/other-copy"));
        QVERIFY(QFile::link("../elsewhere/nes-real.txt", otherList));
        otherCopy.emplace([&] { return WriteCollectionLines(otherList, {QStringLiteral("\u2022 Tetris")}); });
        QVERIFY(otherCopy->stopped());
    }
    if (kind == QLatin1String("under way")) {
        // The new file is whole and on the disk, not yet in the place of
        // nes-real.txt: the other copy waits there.
        const QStringList left = namesIn(elsewhere).filter(QRegularExpression("^\\.nes-real\\.txt\\.saving-[A-Za-z0-9]{6}$"));
        QCOMPARE(left.size(), 1);
        name = left[0];
    } else {
        const QString planted = elsewhere + '/' + name;
        // (Lines the list holds: one it lacks would keep it, to be offered.)
        QVERIFY(plantLeftover(kind, planted, privateFile, old));
        if (kind == QLatin1String("another user's"))
            QCOMPARE(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    }
    const QString left = elsewhere + '/' + name;
    QCOMPARE(namesIn(elsewhere), QStringList({name, "nes-real.txt"}));

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(left).constData(), &info) == 0, !removed);
    QCOMPARE(namesIn(elsewhere), removed ? QStringList{"nes-real.txt"} : QStringList({name, "nes-real.txt"}));
    QCOMPARE(test::readBytes(real), old);
    QCOMPARE(test::readBytes(privateFile), QByteArray("\x95 A private line\r\n"));
    QVERIFY(QFileInfo(list).isSymLink());
    if (otherCopy) {
        QVERIFY(otherCopy->finished());
        QCOMPARE(test::readBytes(real), QByteArray("\x95 Tetris\r\n"));
        QCOMPARE(namesIn(elsewhere), QStringList{"nes-real.txt"});
    }
}

void TestStartup::aLinkedListsKeptVersionIsOfferedAtTheNextStart_data()
{
    // NES.txt is a link to sync/NES.txt (a list kept in a synced folder):
    // the writer leaves what it leaves beside sync/NES.txt, and the start
    // looks there too. A line typed and saved, the program killed as the
    // new file was synced; or the new version kept beside a list with a
    // second name that another program holds open (no lease is granted).
    // Either way the next start offers it, Cancel leaves it for the start
    // after, which asks again, and Yes puts its lines in the list.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("opening"); // empty where this file system keeps no marks
    QTest::newRow("killed as the new file was synced") << "killed" << kUnfinishedSaveOpening;
    QTest::newRow("kept beside a list with a second name") << "kept beside" << kKeptBesideOpening;
}

void TestStartup::aLinkedListsKeptVersionIsOfferedAtTheNextStart()
{
    QFETCH(QString, how);
    QFETCH(QString, opening);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString sync = home.path() + "/sync";
    QVERIFY(QDir().mkpath(sync));
    const QString real = sync + "/NES.txt";
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    const QByteArray typed("\x95 Contra\r\n\x95 Metroid\r\n\x95 Typed\r\n");
    QVERIFY(test::writeBytes(real, old));
    const QString list = dataFilePath("NES.txt");
    QVERIFY(QFile::link("../sync/NES.txt", list));
    const QStringList lines{QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Metroid"),
                            QStringLiteral("\u2022 Typed")};
    if (how == QLatin1String("killed")) {
        QVERIFY(test::killedAfterTheFirstSync([&] { WriteCollectionLinesOver(list, lines, stampOfBytes(old)); }));
    } else {
        QCOMPARE(::link(QFile::encodeName(real).constData(), QFile::encodeName(sync + "/second.txt").constData()), 0);
        QFile reader(real);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        QString error;
        QCOMPARE(WriteCollectionLinesOver(list, lines, stampOfBytes(old), &error), WriteOver::Failed);
        if (!error.contains(QLatin1String("kept beside it")))
            QSKIP(qPrintable(QStringLiteral("no new version was kept beside the list here: ") + error));
    }
    const QStringList left = namesIn(sync).filter(QRegularExpression("^\\.NES\\.txt\\.saving-[A-Za-z0-9]{6}$"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(test::readBytes(sync + '/' + left[0]), typed);
    QCOMPARE(test::readBytes(real), old);

    for (const MessageAnswer answer : {MessageAnswer::Cancel, MessageAnswer::Yes}) {
        QStringList shown;
        startAnswering({answer}, &shown);
        QCOMPARE(shown.size(), 1);
        const QStringList copies =
            namesIn(sync).filter(QRegularExpression("^\\.NES\\.txt\\.(unfinished-save|kept-beside|another-version)-"));
        QCOMPARE(copies.size(), answer == MessageAnswer::Cancel ? 1 : 0);
        if (answer == MessageAnswer::Cancel) {
            // (A file system that keeps no marks cannot tell a save's own new
            // version from another.)
            if (!copies[0].contains(QLatin1String("another-version")))
                QVERIFY2(shown[0].startsWith(opening), qPrintable(shown[0]));
            QVERIFY2(shown[0].contains(QDir::toNativeSeparators(sync + '/' + copies[0]) + '\n'), qPrintable(shown[0]));
            QVERIFY2(shown[0].contains(QStringLiteral("NES.txt now holds 2 lines.")), qPrintable(shown[0]));
        }
    }
    QCOMPARE(test::readBytes(real), typed);
    QVERIFY(QFileInfo(list).isSymLink());
    QCOMPARE(namesIn(sync).filter(QStringLiteral(".NES.txt.")), QStringList());
}

namespace {

// From now on, the system ends this process as it makes one of the calls.
// False where it takes no such filter.
bool endAtSystemCalls(std::initializer_list<int> calls)
{
    std::vector<struct sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr))};
    for (const int call : calls) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    struct sock_fprog program {};
    program.len = (unsigned short)filter.size();
    program.filter = filter.data();
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `work` in a child process that the system ends as it calls ftruncate:
// a write in place killed once its new bytes are written over the old ones,
// before the file is cut to their length. Nothing where this system takes no
// such filter; else whether the child was ended there.
template <typename Work>
std::optional<bool> killedAtTruncate(Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (!endAtSystemCalls({__NR_ftruncate}))
            ::_exit(2);
        work();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        return std::nullopt;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
}

// The question about a copy of a backup (see offerText).
QString backupOfferText(const QString &backup, const QString &of, const QString &copy)
{
    return offerText(backup, copy)
        .replace(QStringLiteral("A save of %1 that").arg(backup),
                 QStringLiteral("A save of %1, the backup of %2, that").arg(backup, of))
        .replace(QStringLiteral("part of the new list"), QStringLiteral("part of the new backup"));
}

} // namespace

void TestStartup::aListWrittenAfterACutOffSaveKeepsItsCopy()
{
    // NES.txt, 20 lines with a second name, is written in place; the save is
    // cut off as the list is cut to its new length. Cancel; then a line is
    // added and saved. The copy holds the only whole 20 lines: the next start
    // asks again, and says that the list was written since.
    test::TempDataHome home;
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("\u2022 Game %1").arg(i, 2, 10, QLatin1Char('0'));
    const QByteArray old = encodeWindows1252Lines(lines);
    QVERIFY(listWithSecondName(home, old));
    const QString list = dataFilePath("NES.txt");
    const std::optional<bool> killed = killedAtTruncate([&] {
        WriteCollectionLines(list, {QStringLiteral("\u2022 Castlevania"), QStringLiteral("\u2022 Contra"),
                                    QStringLiteral("\u2022 Kirby")});
    });
    if (!killed)
        QSKIP("this system takes no system call filter");
    QVERIFY(*killed);
    const QStringList copies = copiesOf(home, "NES.txt");
    QCOMPARE(copies.size(), 1);
    const QString copy = copies[0];
    QCOMPARE(test::readBytes(copy), old);
    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown, QStringList{offerText("NES.txt", copy)});

    const std::optional<QStringList> cut = ReadCollectionLines(list);
    QVERIFY(cut);
    QVERIFY(WriteCollectionLines(list, *cut + QStringList{QStringLiteral("\u2022 Zelda")}));
    const QString offered = writtenSinceOfferText("NES.txt", copy);
    shown.clear();
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(copy), old);
    // No, asked for, is what lets it go.
    shown.clear();
    startAnswering({MessageAnswer::No}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
}

namespace {

// Twenty lines, as a copy of a list holds them.
QByteArray twentyLines(const QString &game)
{
    QStringList lines;
    for (int i = 1; i <= 20; ++i)
        lines << QStringLiteral("\u2022 %1 %2").arg(game).arg(i, 2, 10, QLatin1Char('0'));
    return encodeWindows1252Lines(lines);
}

// A box that answers as told and, as the first question stands, lets
// another program do its work.
class BoxWhileAnotherWrites : public MessageBoxService {
public:
    MessageAnswer show(const QString &text, int, const QString &) override
    {
        shown << text;
        if (meanwhile) {
            meanwhile();
            if (!everyTime)
                meanwhile = nullptr;
        }
        return answers.isEmpty() ? MessageAnswer::Cancel : answers.takeFirst();
    }
    std::function<void()> meanwhile;
    // As every question stands, not only the first.
    bool everyTime = false;
    QList<MessageAnswer> answers;
    QStringList shown;
};

} // namespace

void TestStartup::aListWrittenAnyWayAfterACopyWasOfferedIsToldSo_data()
{
    // A copy of NES.txt's 20 lines is answered Cancel; then the list gets
    // lines in a way that leaves no note on it of what the start saw: an
    // editor or a sync tool replaces it by a rename, or it was moved away
    // before that start (which made an empty one) and is then written or
    // added to. The next start says that the list was written since, and
    // Yes puts the copy back only then, knowingly.
    QTest::addColumn<QString>("how");
    QTest::newRow("replaced by a rename") << "rename";
    QTest::newRow("moved away, then written by an editor") << "moved away, written";
    QTest::newRow("moved away, then added to") << "moved away, added";
}

void TestStartup::aListWrittenAnyWayAfterACopyWasOfferedIsToldSo()
{
    QFETCH(QString, how);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old = twentyLines(QStringLiteral("Game"));
    const QString list = dataFilePath("NES.txt");
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    if (how == QLatin1String("rename"))
        QVERIFY(test::writeBytes(list, twentyLines(QStringLiteral("Now"))));
    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(!shown[0].contains(QStringLiteral("written after")), qPrintable(shown[0]));

    if (how == QLatin1String("rename")) {
        const QString edited = home.dataFolder() + "NES.txt~";
        QVERIFY(test::writeBytes(edited, twentyLines(QStringLiteral("Now")) +
                                             "\x95 New 1\r\n\x95 New 2\r\n\x95 New 3\r\n\x95 New 4\r\n\x95 New 5\r\n"));
        QVERIFY(::rename(QFile::encodeName(edited).constData(), QFile::encodeName(list).constData()) == 0);
    } else if (how == QLatin1String("moved away, written")) {
        QVERIFY(test::writeBytes(list, "\x95 Contra\r\n\x95 Kirby\r\n\x95 Zelda\r\n"));
    } else {
        for (const char *game : {"\u2022 Contra", "\u2022 Kirby", "\u2022 Zelda"}) {
            const std::optional<QStringList> lines = ReadCollectionLines(list);
            QVERIFY(lines);
            QVERIFY(WriteCollectionLines(list, *lines + QStringList{QString::fromUtf8(game)}));
        }
    }
    const QByteArray written = test::readBytes(list);
    const QString offered = writtenSinceOfferText("NES.txt", copy);
    shown.clear();
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(list), written);
    shown.clear();
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(list), old);
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
}

void TestStartup::aCopyWhoseRecordIsGoneStillNamesTheNewerLines_data()
{
    // A save cut off left NES.txt with half of its copy's lines; the first
    // start is answered Cancel. An editor then replaces the list by a rename
    // with the copy's 20 lines and 5 newer ones, which leaves no note on it.
    // Whatever became of the record of what the list held when the copy was
    // first offered, the next start names the 5 lines a Yes would drop, and
    // a Yes still puts the copy back: the user was shown them.
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("writtenSince");
    QTest::newRow("deleted") << "deleted" << false;
    QTest::newRow("truncated to its heading") << "truncated" << false;
    QTest::newRow("another state folder") << "another state folder" << true;
    QTest::newRow("kept by an earlier version in the state folder") << "earlier version" << true;
}

void TestStartup::aCopyWhoseRecordIsGoneStillNamesTheNewerLines()
{
    QFETCH(QString, record);
    QFETCH(bool, writtenSince);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old = twentyLines(QStringLiteral("Game"));
    const QString list = dataFilePath("NES.txt");
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    QVERIFY(test::writeBytes(list, old.left(old.indexOf("\x95 Game 11"))));
    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown.size(), 1);
    const QString beside = besideRecordOf(copy);
    QVERIFY(QFileInfo(beside).isFile());

    const QString edited = home.dataFolder() + "NES.txt~";
    QVERIFY(test::writeBytes(edited, old + "\x95 New 1\r\n\x95 New 2\r\n\x95 New 3\r\n\x95 New 4\r\n\x95 New 5\r\n"));
    QVERIFY(::rename(QFile::encodeName(edited).constData(), QFile::encodeName(list).constData()) == 0);
    std::optional<test::TempStateHome> otherState;
    const QString place = QFileInfo(home.dataFolder()).canonicalFilePath() + "/.NES.txt.before-saving-a1B2c3";
    const QString earlier = home.copiesFolder() + "/offered/" +
        QString::fromLatin1(
            QCryptographicHash::hash(QFile::encodeName(place), QCryptographicHash::Sha256).toHex().left(32));
    if (record == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(beside));
    } else if (record == QLatin1String("truncated")) {
        QVERIFY(test::writeBytes(beside, "Dediredo Hoardlin offered copy\n"));
    } else if (record == QLatin1String("another state folder")) {
        otherState.emplace();
    } else {
        QVERIFY(QDir().mkpath(home.copiesFolder() + "/offered"));
        QCOMPARE(::chmod(QFile::encodeName(home.copiesFolder()).constData(), 0700), 0);
        QCOMPARE(::chmod(QFile::encodeName(home.copiesFolder() + "/offered").constData(), 0700), 0);
        QVERIFY(QFile::rename(beside, earlier));
    }

    const QString offered = writtenSince ? writtenSinceOfferText("NES.txt", copy) : offerText("NES.txt", copy);
    QVERIFY2(offered.contains(QStringLiteral("\nNES.txt now holds 25 lines")), qPrintable(offered));
    QVERIFY2(offered.contains(QStringLiteral("\n\nNES.txt holds 5 lines that this copy does not, among them:\n"
                                             "\u2022 New 1\n\u2022 New 2\n\u2022 New 3\n\u2026and 2 more.\n\nYes: ")),
             qPrintable(offered));
    shown.clear();
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown, QStringList{offered});
    if (record == QLatin1String("earlier version")) {
        // Moved beside the copy.
        QVERIFY(QFileInfo(beside).isFile());
        QVERIFY(!QFileInfo::exists(earlier));
    }
    shown.clear();
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(list), old);
    // The record went with the copy.
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList());
    QVERIFY(!QFileInfo::exists(beside));
}

void TestStartup::aListChangedWhileTheCopyQuestionStandsIsAskedAgain_data()
{
    // The copy question says NES.txt holds 20 lines; while it stands, an
    // editor adds five in place. Yes puts nothing back then: the question
    // comes again, saying what changed, and only a Yes to that puts the
    // copy back. Keep Both is compared the same way: only the second one
    // writes, with the editor's lines.
    QTest::addColumn<MessageAnswer>("first");
    QTest::addColumn<MessageAnswer>("second");
    QTest::newRow("Yes again") << MessageAnswer::Yes << MessageAnswer::Yes;
    QTest::newRow("then Cancel") << MessageAnswer::Yes << MessageAnswer::Cancel;
    QTest::newRow("then No") << MessageAnswer::Yes << MessageAnswer::No;
    QTest::newRow("Keep Both again") << MessageAnswer::KeepBoth << MessageAnswer::KeepBoth;
}

void TestStartup::aListChangedWhileTheCopyQuestionStandsIsAskedAgain()
{
    QFETCH(MessageAnswer, first);
    QFETCH(MessageAnswer, second);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old = twentyLines(QStringLiteral("Old"));
    const QByteArray now = twentyLines(QStringLiteral("Now"));
    const QByteArray newer("\x95 New 1\r\n\x95 New 2\r\n\x95 New 3\r\n\x95 New 4\r\n\x95 New 5\r\n");
    const QByteArray added = now + newer;
    const QString list = dataFilePath("NES.txt");
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    QVERIFY(test::writeBytes(list, now));
    const QString firstQuestion = offerText("NES.txt", copy);

    test::FrameWorld world;
    BoxWhileAnotherWrites box;
    box.answers = {first, second};
    QString secondQuestion;
    box.meanwhile = [&] {
        QFile file(list);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(added.mid(now.size())), added.size() - now.size());
        file.close();
        secondQuestion = writtenSinceOfferText("NES.txt", copy);
    };
    setMessageBox(&box);
    {
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    setMessageBox(&world.messages);
    QCOMPARE(box.shown.size(), 2);
    QCOMPARE(box.shown[0], firstQuestion);
    QCOMPARE(box.shown[1], QStringLiteral("NES.txt was changed again while this question was open, so it stays as the other program left it.\n\n") +
                 secondQuestion);
    QCOMPARE(test::readBytes(list), second == MessageAnswer::Yes        ? old
                                    : second == MessageAnswer::KeepBoth ? newer + now + old
                                                                        : added);
    QCOMPARE(copiesOf(home, "NES.txt"), second == MessageAnswer::Cancel ? QStringList{copy} : QStringList());
}

void TestStartup::aListChangedAtEveryCopyQuestionIsLeftToBeSeen()
{
    // An editor adds a line to NES.txt in place while each copy question
    // stands, and the user says Yes three times: nothing is put back, each
    // question after the first says the list changed again, and the fourth
    // that another program keeps changing it, its Cancel leaving the list to
    // be seen as it is.
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old = twentyLines(QStringLiteral("Old"));
    const QString list = dataFilePath("NES.txt");
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    QVERIFY(test::writeBytes(list, twentyLines(QStringLiteral("Now"))));

    test::FrameWorld world;
    BoxWhileAnotherWrites box;
    box.answers = {MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Cancel};
    int added = 0;
    box.everyTime = true;
    box.meanwhile = [&] {
        QFile file(list);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QStringLiteral("\x95 New %1\r\n").arg(++added).toLatin1());
    };
    setMessageBox(&box);
    {
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    setMessageBox(&world.messages);
    QCOMPARE(box.shown.size(), 4);
    QVERIFY2(!box.shown[0].contains(QStringLiteral("changed again")), qPrintable(box.shown[0]));
    for (int i = 1; i < 3; ++i)
        QVERIFY2(box.shown[i].startsWith(QStringLiteral("NES.txt was changed again while this question was open, so it stays as the other program left it.\n\nA save of NES.txt ")),
                 qPrintable(box.shown[i]));
    QVERIFY2(box.shown[3].startsWith(QStringLiteral("NES.txt was changed again while this question was open, 3 times "
                                                    "in a row, so it stays as it was left: another program keeps "
                                                    "changing it.\n\nA save of NES.txt ")),
             qPrintable(box.shown[3]));
    QVERIFY2(box.shown[3].endsWith(QStringLiteral("\nCancel: leave both as they are, and see NES.txt as it is once "
                                                  "the program has started; you will be asked again at the next "
                                                  "start.")),
             qPrintable(box.shown[3]));
    QVERIFY(test::readBytes(list).endsWith("\x95 New 4\r\n"));
    QCOMPARE(copiesOf(home, "NES.txt"), QStringList{copy});
}

void TestStartup::aListReadableOnlyAfterTheCopyQuestionIsAskedAgain_data()
{
    // The copy question says NES.txt cannot be read (it is larger than any
    // list); while it stands, an editor saves it as 25 lines. Yes puts
    // nothing back over lines the question did not show: it comes again.
    QTest::addColumn<MessageAnswer>("second");
    QTest::newRow("Yes again") << MessageAnswer::Yes;
    QTest::newRow("then Cancel") << MessageAnswer::Cancel;
}

void TestStartup::aListReadableOnlyAfterTheCopyQuestionIsAskedAgain()
{
    QFETCH(MessageAnswer, second);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old = twentyLines(QStringLiteral("Old"));
    const QByteArray saved = twentyLines(QStringLiteral("Now")) + "\x95 New 1\r\n\x95 New 2\r\n\x95 New 3\r\n"
                                                                   "\x95 New 4\r\n\x95 New 5\r\n";
    const QString list = dataFilePath("NES.txt");
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));
    QVERIFY(test::writeBytes(list, ""));
    QCOMPARE(::truncate(QFile::encodeName(list).constData(), off_t(kLargestFileRead + 1)), 0);

    test::FrameWorld world;
    BoxWhileAnotherWrites box;
    box.answers = {MessageAnswer::Yes, second};
    box.meanwhile = [&] {
        QVERIFY(test::writeBytes(list + ".new", saved));
        QVERIFY(QFile::remove(list) && QFile::rename(list + ".new", list));
    };
    setMessageBox(&box);
    {
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    setMessageBox(&world.messages);
    QCOMPARE(box.shown.size(), 2);
    QVERIFY2(box.shown[0].contains(QStringLiteral("\nNES.txt cannot be read now.\n\n")), qPrintable(box.shown[0]));
    QVERIFY2(box.shown[1].startsWith(QStringLiteral("NES.txt was changed again while this question was open, so it stays as the other program left it.\n\n")),
             qPrintable(box.shown[1]));
    QVERIFY2(box.shown[1].contains(QStringLiteral("\nNES.txt now holds 25 lines")), qPrintable(box.shown[1]));
    QCOMPARE(test::readBytes(list), second == MessageAnswer::Yes ? old : saved);
}

void TestStartup::aBackupCutOffMidwayIsOfferedBack_data()
{
    // Create Backup on a page (code), the backup written in place (it has a
    // second name) killed as the old one is cut to the new length (the new
    // backup, shorter, then the old one's tail) or halfway through a longer
    // new backup; the next start asks about it (answer).
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<bool>("atTruncate");
    QTest::addColumn<int>("answer");
    const int yes = int(MessageAnswer::Yes);
    QTest::newRow("a list's backup, cut to length, Yes") << "NES" << "NESbackup.txt" << true << yes;
    QTest::newRow("a list's backup, halfway, Yes") << "NES" << "NESbackup.txt" << false << yes;
    QTest::newRow("a list's backup, No") << "NES" << "NESbackup.txt" << true << int(MessageAnswer::No);
    QTest::newRow("the notes' backup, Cancel") << "NES" << "NESstuffbackup.txt" << true << int(MessageAnswer::Cancel);
    QTest::newRow("an amiibo backup, Yes") << "Amiibo" << "Amiibobackup.txt" << true << yes;
}

void TestStartup::aBackupCutOffMidwayIsOfferedBack()
{
    // A Restore Backup would put a mixed backup in place of its list: the
    // backup's old bytes stand whole in a copy, the next start names the
    // backup and asks, and its answer leaves no copy behind unless it is
    // Cancel (asked again).
    QFETCH(QString, code);
    QFETCH(QString, backup);
    QFETCH(bool, atTruncate);
    QFETCH(int, answer);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const auto lines = [](const char *title, int count) {
        QByteArray bytes;
        for (int i = 1; i <= count; ++i)
            bytes += "\x95 " + QByteArray(title) + ' ' + QByteArray::number(i) + "\r\n";
        return bytes;
    };
    const QByteArray old = lines("Castlevania", 300);
    QString source;
    for (const FileCopy &copy : backupCopies(code)) {
        const bool cutOff = copy.to == backup;
        if (cutOff)
            source = copy.from;
        QVERIFY(test::writeBytes(dataFilePath(copy.from), cutOff ? lines("Zelda", atTruncate ? 2 : 600) : lines("Kirby", 3)));
        QVERIFY(test::writeBytes(dataFilePath(copy.to), cutOff ? old : lines("Mario", 3)));
    }
    QVERIFY(!source.isEmpty());
    const QString path = dataFilePath(backup);
    const QString secondName = home.path() + "/synced " + backup;
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(secondName).constData()), 0);
    const QByteArray newBytes = test::readBytes(dataFilePath(source));

    const auto createBackup = [&] { copyFiles(dataFolder(), backupCopies(code)); };
    if (atTruncate) {
        const std::optional<bool> killed = killedAtTruncate(createBackup);
        if (!killed)
            QSKIP("this system takes no system call filter");
        QVERIFY(*killed);
        QCOMPARE(test::readBytes(path), newBytes + old.mid(newBytes.size()));
    } else {
        QVERIFY(killedAtFileSize(old.size() + 4, createBackup));
        QCOMPARE(test::readBytes(path), newBytes.left(old.size() + 4));
    }
    const QByteArray mixed = test::readBytes(path);
    const QStringList copies = copiesOf(home, backup);
    QCOMPARE(copies.size(), 1);
    const QString copy = copies[0];
    QCOMPARE(test::readBytes(copy), old);
    const QString offered = backupOfferText(backup, source, copy);
    QVERIFY2(offered.startsWith(QStringLiteral("A save of %1, the backup of %2, that began on ").arg(backup, source)),
             qPrintable(offered));
    QVERIFY(offered.contains(QStringLiteral("part of the new backup and part of the old one")));

    QStringList shown;
    startAnswering({MessageAnswer(answer)}, &shown);
    QCOMPARE(shown, QStringList{offered});
    const QByteArray after = answer == int(MessageAnswer::Yes) ? old : mixed;
    QCOMPARE(test::readBytes(path), after);
    QCOMPARE(test::readBytes(secondName), after);
    const bool asked = answer == int(MessageAnswer::Cancel);
    QCOMPARE(copiesOf(home, backup), asked ? QStringList{copy} : QStringList());
    shown.clear();
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown.size(), asked ? 1 : 0);
}

void TestStartup::aSharedListsHalfDoneSaveReachesItsWriters_data()
{
    // Who starts after a member's save of the owner's list was cut off, and
    // whether the folder hands the files made in it an access list.
    QTest::addColumn<QString>("starter");
    QTest::addColumn<bool>("handsAccessList");
    QTest::newRow("the list's owner") << "owner" << false;
    QTest::newRow("the member whose save it was") << "member" << false;
    // One that names another user: the copy keeps none of it.
    QTest::newRow("the list's owner, the folder handing an access list") << "owner" << true;
}

void TestStartup::aSharedListsHalfDoneSaveReachesItsWriters()
{
    // A folder a group shares (2775), the owner's list open to the group
    // (0660): a member's save writes it in place (only root may give a new
    // file to its owner) and is cut off halfway. The copy stands beside the
    // list with its group and mode, so the owner's next start, as the
    // member's own, asks about it; Yes puts the old list back.
    QFETCH(QString, starter);
    QFETCH(bool, handsAccessList);
    if (::geteuid() != 0)
        QSKIP("a folder shared by other users needs root to set up");
    uid_t owner = 0, member = 0;
    gid_t group = 0;
    QString memberName;
    if (!test::twoUsersOfOneGroup(&owner, &member, &group, &memberName))
        QSKIP("the user database has no two users of one group");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString dataHome = dir.filePath("data");
    const QString folder = dataHome + "/DediredoHoardlin";
    QVERIFY(QDir().mkpath(folder));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    QCOMPARE(::chown(nativeFolder.constData(), 0, group), 0);
    QCOMPARE(::chmod(nativeFolder.constData(), 02775), 0);
    const QString list = folder + "/NES.txt";
    QByteArray old;
    for (int i = 1; i <= 50; ++i)
        old += "\x95 Contra " + QByteArray::number(i) + "\r\n";
    QVERIFY(test::writeBytes(list, old));
    QCOMPARE(::chown(QFile::encodeName(list).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(list).constData(), 0660), 0);
    const QByteArray handed = test::accessList(0770, {{54321, 7}});
    if (handsAccessList &&
        ::setxattr(nativeFolder.constData(), "system.posix_acl_default", handed.constData(), size_t(handed.size()), 0) != 0)
        QSKIP(qPrintable(QStringLiteral("no access list could be set: ") + qt_error_string(errno)));
    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(dataHome), true);
    const test::EnvironmentSetting state("XDG_STATE_HOME", "/dev/null/no-state-folder", true);
    QCOMPARE(dataFolder(), folder + '/');

    QString copy;
    QByteArray mixed;
    memberSaveKilledInPlace(folder, old, member, group, &copy, &mixed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(test::accessListOf(copy).value_or("none"), "none");
    QString offered = offerText("NES.txt", copy);
    if (starter == QLatin1String("owner"))
        offered.replace("A save of NES.txt that", QStringLiteral("A save of NES.txt by the user %1 that").arg(memberName));

    // In this process, as that user: a child of it could not paint (the
    // painter waits on threads a child does not have). The installation
    // folder where that user reaches it.
    test::FrameWorld world;
    world.messages.answers = {MessageAnswer::Yes};
    test::SystemTempDir install;
    QCOMPARE(::chmod(QFile::encodeName(install.path()).constData(), 0755), 0);
    setInstallFolder(install.path());
    {
        const test::ActingAsUser acting(starter == QLatin1String("owner") ? owner : member);
        QVERIFY(acting.ok());
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    QStringList shown;
    for (const auto &message : world.messages.shown)
        shown << message.text;
    QCOMPARE(shown, QStringList{offered});
    QCOMPARE(test::readBytes(list), old);
    QVERIFY(!QFileInfo::exists(copy));
    const struct stat listInfo = test::statOf(list);
    QCOMPARE(listInfo.st_uid, owner);
    QCOMPARE(listInfo.st_gid, group);
    QCOMPARE(int(listInfo.st_mode & 07777), 0660);
}

void TestStartup::aSharedListsHalfDoneSaveReachesItsOwnerOutsideItsGroup_data()
{
    // Who owns the folder the group shares, the owner's answer, and whether
    // its file system keeps access lists.
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("accessLists");
    QTest::newRow("root's folder, Yes") << "root" << int(MessageAnswer::Yes) << true;
    QTest::newRow("root's folder, No") << "root" << int(MessageAnswer::No) << true;
    QTest::newRow("the owner's folder, Yes") << "owner" << int(MessageAnswer::Yes) << true;
    QTest::newRow("the owner's folder, No") << "owner" << int(MessageAnswer::No) << true;
    // The copy is made all the same, for the group's members alone.
    QTest::newRow("a file system without access lists") << "root" << int(MessageAnswer::Yes) << false;
}

void TestStartup::aSharedListsHalfDoneSaveReachesItsOwnerOutsideItsGroup()
{
    // As above, but the list's owner is not of the list's group, so the
    // group's rights do not let them read the member's copy: the copy names
    // them in its access list, with the right to read it, so their start
    // asks about it all the same. In root's folder they may delete no file,
    // so the copy stays after Yes and after No, and the list notes it as
    // answered: no start asks about it again, not even once the owner has
    // written newer lines, and the next start of a member deletes it. Where
    // the file system keeps no access lists, the owner is not told, but the
    // member is.
    QFETCH(QString, folderOwner);
    QFETCH(int, answer);
    QFETCH(bool, accessLists);
    if (::geteuid() != 0)
        QSKIP("a folder shared by other users needs root to set up");
    uid_t owner = 0, member = 0;
    gid_t group = 0;
    QString memberName;
    if (!test::ownerOutsideAMembersGroup(&owner, &member, &group, &memberName))
        QSKIP("the user database has no user outside another user's group");
    const bool ownersFolder = folderOwner == QLatin1String("owner");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString probe = dir.filePath("probe");
    QVERIFY(test::writeBytes(probe, {}));
    if (!test::setAccessList(probe, test::accessList(0660, {{owner, 4}})))
        QSKIP(qPrintable(QStringLiteral("this file system keeps no access lists: ") + qt_error_string(errno)));
    const QString dataHome = dir.filePath("data");
    std::optional<test::DiskWithoutAccessLists> disk;
    if (!accessLists) {
        QVERIFY(QDir().mkpath(dataHome));
        disk.emplace(dataHome);
        if (!disk->ready())
            QSKIP(qPrintable(disk->skipReason()));
    }
    const QString folder = dataHome + "/DediredoHoardlin";
    QVERIFY(QDir().mkpath(folder));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    QCOMPARE(::chown(nativeFolder.constData(), ownersFolder ? owner : 0, group), 0);
    QCOMPARE(::chmod(nativeFolder.constData(), 02775), 0);
    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(dataHome), true);
    const test::EnvironmentSetting state("XDG_STATE_HOME", "/dev/null/no-state-folder", true);
    QCOMPARE(dataFolder(), folder + '/');
    // The owner's files, open to the group, and the guard: all the folder
    // needs for a start that may make no file in it.
    const auto ownersFile = [&](const QString &path, const QByteArray &bytes) {
        const QByteArray native = QFile::encodeName(path);
        return test::writeBytes(path, bytes) && ::chown(native.constData(), owner, group) == 0 &&
            ::chmod(native.constData(), 0660) == 0;
    };
    for (const QString &name : requiredDataFiles())
        QVERIFY(ownersFile(dataFilePath(name), {}));
    QVERIFY(ownersFile(InstanceLock(dataFolder()).path(), {}));
    const QString list = folder + "/NES.txt";
    QByteArray old;
    for (int i = 1; i <= 50; ++i)
        old += "\x95 Contra " + QByteArray::number(i) + "\r\n";
    QVERIFY(ownersFile(list, old));

    QString copy;
    QByteArray mixed;
    memberSaveKilledInPlace(folder, old, member, group, &copy, &mixed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(test::accessListOf(copy).value_or("none"), accessLists ? test::accessList(0660, {{owner, 4}}) : "none");

    // In this process, as that user (see above); the texts of every message
    // that start showed.
    const auto startAs = [&](uid_t user, const QList<MessageAnswer> &answers) {
        test::FrameWorld world;
        world.messages.answers = answers;
        test::SystemTempDir install;
        ::chmod(QFile::encodeName(install.path()).constData(), 0755);
        setInstallFolder(install.path());
        QStringList shown;
        {
            const test::ActingAsUser acting(user);
            if (!acting.ok())
                return QStringList{"could not act as that user"};
            Frame frame;
            InstanceLock lock(dataFolder());
            if (!startProgram(lock, frame))
                shown << "the start ended";
        }
        for (const auto &message : world.messages.shown)
            shown << message.text;
        return shown;
    };
    const QString askedOwner = offerText("NES.txt", copy).replace(
        "A save of NES.txt that", QStringLiteral("A save of NES.txt by the user %1 that").arg(memberName));
    const bool yes = answer == int(MessageAnswer::Yes);
    if (!accessLists) {
        QCOMPARE(startAs(owner, {MessageAnswer(answer)}), QStringList());
        QCOMPARE(test::readBytes(list), mixed);
        QCOMPARE(startAs(member, {MessageAnswer(answer)}), QStringList{offerText("NES.txt", copy)});
        QCOMPARE(test::readBytes(list), old);
        QVERIFY(!QFileInfo::exists(copy));
        return;
    }
    QStringList expected{askedOwner};
    if (!ownersFolder) {
        const QString notRemoved = QStringLiteral("The copy could not be removed:\n%1\n%2\n\nThe copy was left by the "
                                                  "user %3, and only a user who may delete files in its folder can "
                                                  "delete it. ")
                                       .arg(copy, qt_error_string(EACCES), memberName);
        const QString noted = "No start asks about it again, and the next start by such a user deletes it: NES.txt "
                              "notes that it was answered.";
        if (yes)
            expected << QStringLiteral("NES.txt was put back from its copy, but the copy could not be deleted:\n%1\n\n")
                                .arg(copy) +
                    notRemoved + noted;
        else
            expected << QStringLiteral("The copy of NES.txt could not be deleted. It is kept in\n%1\nand you will be "
                                       "asked again at the next start.\n\n")
                                .arg(copy) +
                    notRemoved + noted;
    }
    QCOMPARE(startAs(owner, {MessageAnswer(answer)}), expected);
    const QByteArray after = yes ? old : mixed;
    QCOMPARE(test::readBytes(list), after);
    const struct stat listInfo = test::statOf(list);
    QCOMPARE(listInfo.st_uid, owner);
    QCOMPARE(listInfo.st_gid, group);
    QCOMPARE(int(listInfo.st_mode & 07777), 0660);
    QCOMPARE(QFileInfo::exists(copy), !ownersFolder);
    if (ownersFolder)
        return;

    // Answered, the copy is asked about no more: not at the owner's next
    // start, where it stays.
    QCOMPARE(startAs(owner, {MessageAnswer::Cancel}), QStringList());
    QVERIFY(QFileInfo::exists(copy));
    // The owner then writes newer lines with an editor, in place (they may
    // make no file in the folder). A member's start asks nothing: Yes would
    // have put older lines over them. It deletes the copy.
    const QByteArray newer = after + "\x95 Zelda\r\n";
    QString failure;
    QCOMPARE(test::returnedByAChild(
                 [&]() -> QByteArray {
                     QFile file(list);
                     return test::becomeUser(owner) && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             file.write(newer) == newer.size()
                         ? "written"
                         : "not written";
                 },
                 &failure),
             QByteArray("written"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(startAs(member, {MessageAnswer::Yes}), QStringList());
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(test::readBytes(list), newer);
    QCOMPARE(startAs(owner, {MessageAnswer::Yes}), QStringList());
    QCOMPARE(test::readBytes(list), newer);
}

namespace {

// The lock an earlier version of the program took on the guard: a lock of
// the whole file for the open file, for writing, on the file opened for
// reading and writing (made where missing). The handle that holds it, or -1
// with errno (EAGAIN or EACCES where another holds a lock that conflicts).
int earlierVersionsLock(const QString &guard)
{
    const int handle = ::open(QFile::encodeName(guard).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (handle < 0)
        return -1;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(handle, F_OFD_SETLK, &whole) == 0)
        return handle;
    const int error = errno;
    ::close(handle);
    errno = error;
    return -1;
}

const User kMember{54322, 54322, {54320}, 077};
const User kAnotherMember{54323, 54323, {54320}, 077};
const gid_t kSharedGroup = 54320;

// A data folder of root's under a data home of root's, in a folder every
// user reaches: `mode` 0755 (its members may only read), or 02775 for the
// shared group. XDG_DATA_HOME names the data home while the object lives.
class RootsFolder {
public:
    explicit RootsFolder(mode_t mode, gid_t group = kSharedGroup)
        : m_data("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")))
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        QDir().mkpath(folder());
        for (const QString &made : {m_dir.filePath("data"), folder()}) {
            const QByteArray native = QFile::encodeName(made);
            ::chown(native.constData(), 0, mode & S_IWGRP ? group : 0);
            ::chmod(native.constData(), mode);
        }
    }
    QString folder() const { return m_dir.filePath("data") + "/DediredoHoardlin/"; }
    QString dataHome() const { return m_dir.filePath("data"); }
    QString path() const { return m_dir.path(); }

private:
    test::SystemTempDir m_dir;
    test::EnvironmentSetting m_data;
};

} // namespace

void TestStartup::aCopyOfTheEarlierVersionIsKeptApart_data()
{
    // The earlier version locked the guard another way, which the system
    // keeps apart from flock: each version's copy sees the other's.
    QTest::addColumn<bool>("earlierFirst");
    QTest::addColumn<bool>("readOnly"); // a member's copy on root's guard, which they may only read
    QTest::newRow("an earlier copy running, this one starts") << true << false;
    QTest::newRow("this one running, an earlier copy starts") << false << false;
    QTest::newRow("an earlier copy of root's running, a member starts on root's guard") << true << true;
    QTest::newRow("a member running on root's guard, an earlier copy of root's starts") << false << true;
}

void TestStartup::aCopyOfTheEarlierVersionIsKeptApart()
{
    QFETCH(bool, earlierFirst);
    QFETCH(bool, readOnly);
    if (readOnly && ::geteuid() != 0)
        QSKIP("a guard of root's that another user may only read needs root");
    std::optional<test::TempDataHome> home;
    std::optional<RootsFolder> roots;
    if (readOnly) {
        // As earlier versions left it: root:root 0644, in a folder of root's
        // that its members may only read.
        roots.emplace(0755);
        QString error;
        QVERIFY2(ensureDataFiles(requiredDataFiles(), &error), qPrintable(error));
        QVERIFY(test::writeBytes(InstanceLock(dataFolder()).path(), QByteArray()));
        QCOMPARE(::chmod(QFile::encodeName(InstanceLock(dataFolder()).path()).constData(), 0644), 0);
    } else {
        home.emplace();
        QVERIFY(home->makeDataFolder());
    }
    const QString guard = InstanceLock(dataFolder()).path();
    QString failure;
    if (earlierFirst) {
        const int earlier = earlierVersionsLock(guard);
        QVERIFY2(earlier >= 0, qPrintable(qt_error_string(errno)));
        if (readOnly) {
            QCOMPARE(test::returnedByAChild([&] { return takeGuardAs(kMember); }, &failure), QByteArray("held by another"));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        } else {
            startIsRefused(*home);
        }
        ::close(earlier);
        InstanceLock after(dataFolder());
        QCOMPARE(after.tryLock(), Outcome::Held);
        return;
    }
    std::optional<InstanceLock> ours;
    std::optional<HeldAs> members;
    if (readOnly) {
        members.emplace(kMember);
        QCOMPARE(members->told(), QByteArray("held"));
    } else {
        ours.emplace(dataFolder());
        QCOMPARE(ours->tryLock(), Outcome::Held);
    }
    errno = 0;
    QCOMPARE(earlierVersionsLock(guard), -1);
    QVERIFY2(errno == EAGAIN || errno == EACCES, qPrintable(qt_error_string(errno)));
    ours.reset();
    members.reset();
    const int earlier = earlierVersionsLock(guard);
    QVERIFY2(earlier >= 0, qPrintable(qt_error_string(errno)));
    ::close(earlier);
}

void TestStartup::anImproperGuardIsReplaced_data()
{
    // In a folder of the user's, what stands in the guard's place and is no
    // guard of theirs gives way to a proper one: never followed, never
    // written into; unless a running copy holds it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("held");    // by a running copy
    QTest::addColumn<bool>("byOwner"); // started by the folder's owner, on root's guard they may not open
    QTest::newRow("a link to a file elsewhere") << "link" << false << false;
    QTest::newRow("a link to nothing") << "dangling" << false << false;
    QTest::newRow("a named pipe") << "pipe" << false << false;
    QTest::newRow("another user's guard") << "another user's" << false << false;
    QTest::newRow("another user's guard, held") << "another user's" << true << false;
    QTest::newRow("root's guard the owner may not open") << "root's" << false << true;
    QTest::newRow("root's guard the owner may not open, held") << "root's" << true << true;
}

void TestStartup::anImproperGuardIsReplaced()
{
    QFETCH(QString, kind);
    QFETCH(bool, held);
    QFETCH(bool, byOwner);
    if ((byOwner || kind == QLatin1String("another user's")) && ::geteuid() != 0)
        QSKIP("a file of another user needs root");
    const User owner{54321, 54321, {}, 022};
    test::SystemTempDir dir; // where that user reaches it
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString dataHome = dir.filePath("data");
    const QString folder = dataHome + "/DediredoHoardlin/";
    QVERIFY(QDir().mkpath(folder));
    if (byOwner) {
        for (const QString &made : {dataHome, folder}) {
            QCOMPARE(::chown(QFile::encodeName(made).constData(), owner.uid, owner.gid), 0);
            QCOMPARE(::chmod(QFile::encodeName(made).constData(), 0700), 0);
        }
    }
    const test::EnvironmentSetting data("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString guard = folder + ".hoardlin.lock";
    const QByteArray native = QFile::encodeName(guard);
    const QString elsewhere = dir.filePath("elsewhere.txt");
    QVERIFY(test::writeBytes(elsewhere, "kept\n"));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, guard));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(dir.filePath("nothing"), guard));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        QVERIFY(test::writeBytes(guard, "left\n"));
        QCOMPARE(::chmod(native.constData(), 0600), 0);
        if (!byOwner)
            QCOMPARE(::chown(native.constData(), 54329, 54329), 0);
    }
    int holder = -1;
    const auto release = qScopeGuard([&holder] {
        if (holder >= 0)
            ::close(holder);
    });
    if (held) {
        holder = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX), 0);
    }
    struct stat before {};
    QCOMPARE(::lstat(native.constData(), &before), 0);

    QString failure;
    const QByteArray told = byOwner ? test::returnedByAChild([&] { return takeGuardAs(owner); }, &failure) : takeGuard();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    struct stat after {};
    QCOMPARE(::lstat(native.constData(), &after), 0);
    if (held) {
        QCOMPARE(told, QByteArray("held by another"));
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(test::readBytes(guard), QByteArray("left\n"));
    } else {
        QCOMPARE(told, QByteArray("held"));
        QVERIFY(S_ISREG(after.st_mode));
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(after.st_uid, byOwner ? owner.uid : ::geteuid());
        QCOMPARE(after.st_mode & 07777, mode_t(0600));
        QCOMPARE(after.st_size, off_t(0));
    }
    // Nothing was made or written through a link, and nothing of the swap
    // is left.
    QCOMPARE(test::readBytes(elsewhere), QByteArray("kept\n"));
    QVERIFY(!QFileInfo::exists(dir.filePath("nothing")));
    QCOMPARE(namesIn(folder).filter(QStringLiteral("lock")), QStringList{".hoardlin.lock"});
}

namespace {

// A second member's start, in the moment between the making of a file of a
// first start and its name: the first start (in a child, as a member) asks
// through `go`, the second (another child, as another member, made while
// the test was still root) tells through `report`, and holds what it took
// until the test lets it go.
struct WidenedMoment {
    QByteArray name; // the file whose moment it is
    int go = -1;
    int report = -1;
    bool done = false;
    QByteArray told;
};

WidenedMoment &widenedMoment()
{
    static WidenedMoment moment;
    return moment;
}

void startAnotherMemberNow(const QByteArray &name)
{
    WidenedMoment &moment = widenedMoment();
    if (moment.done || name != moment.name)
        return;
    moment.done = true;
    if (::write(moment.go, "g", 1) != 1)
        return;
    char told[512];
    const ssize_t size = ::read(moment.report, told, sizeof told);
    moment.told = size > 0 ? QByteArray(told, size) : QByteArray("no report");
}

} // namespace

void TestStartup::whatAFirstStartMakesIsNeverClosedToAMember_data()
{
    // A first start in a folder a group shares, and another member's start
    // in the moment between the making of the guard (or of a list) and its
    // name: the second start takes the guard (or makes the lists, as one
    // whose guard failed for another reason would), never finds a file closed
    // to it, and exactly one start holds the folder.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("firstTold");
    QTest::addColumn<QByteArray>("secondTold");
    QTest::newRow("the guard") << QByteArray(".hoardlin.lock") << QByteArray("held by another") << QByteArray("held");
    QTest::newRow("a list") << QByteArray("NES.txt") << QByteArray("held") << QByteArray("made");
}

void TestStartup::whatAFirstStartMakesIsNeverClosedToAMember()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, firstTold);
    QFETCH(QByteArray, secondTold);
    if (::geteuid() != 0)
        QSKIP("starting as two members of a group needs root");
    const RootsFolder roots(02775);
    int go[2];
    int report[2];
    int hold[2];
    QVERIFY(::pipe(go) == 0 && ::pipe(report) == 0 && ::pipe(hold) == 0);
    const pid_t second = ::fork();
    if (second == 0) {
        ::close(go[1]);
        ::close(report[0]);
        ::close(hold[1]);
        ::alarm(60);
        char wait;
        if (!become(kAnotherMember) || ::read(go[0], &wait, 1) != 1)
            ::_exit(1);
        const auto tell = [&](const QByteArray &told) {
            if (::write(report[1], told.constData(), size_t(told.size())) != told.size())
                ::_exit(1);
            while (::read(hold[0], &wait, 1) > 0) {
            }
        };
        if (name == ".hoardlin.lock") {
            takeGuard(tell);
        } else {
            QString error;
            tell(ensureDataFiles(requiredDataFiles(), &error) ? QByteArray("made") : error.toUtf8());
        }
        ::_exit(0);
    }
    QVERIFY(second > 0);
    ::close(go[0]);
    ::close(report[1]);
    ::close(hold[0]);
    const auto reap = qScopeGuard([&] {
        ::close(hold[1]);
        ::close(go[1]);
        ::close(report[0]);
        ::waitpid(second, nullptr, 0);
    });
    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&] {
            widenedMoment() = {name, go[1], report[0], false, {}};
            SetBeforeNamingCallForTesting(&startAnotherMemberNow);
            const QByteArray first = takeGuardAs(kMember);
            return first + '\n' + widenedMoment().told;
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(told, firstTold + '\n' + secondTold);

    // Every file a first start makes, the guard too, is the group's.
    const QString folder = roots.folder();
    for (const QString &file : namesIn(folder)) {
        const struct stat made = test::statOf(folder + file);
        QVERIFY2((made.st_mode & 07777) == 0660 && made.st_gid == kSharedGroup, qPrintable(file));
    }
    QCOMPARE(namesIn(folder).size(), requiredDataFiles().size() + 1);
    QCOMPARE(test::statOf(folder + ".hoardlin.lock").st_uid, name == ".hoardlin.lock" ? kAnotherMember.uid : kMember.uid);
    QCOMPARE(test::statOf(folder + "NES.txt").st_uid, kAnotherMember.uid);
}

void TestStartup::aStartWithoutTheGuardLeavesRunningSavesAlone_data()
{
    // Another copy is saving two lists this very moment: one written in
    // place (its copy stands beside it), one through a new file that has yet
    // to take its place. A start that could not take the guard says so, and
    // asks about, puts back and removes nothing of it.
    QTest::addColumn<bool>("member"); // on root's 0600 guard in a folder a group shares, else a guard blocked
    QTest::newRow("a guard the user cannot open or move") << false;
    QTest::newRow("a member on root's guard") << true;
}

void TestStartup::aStartWithoutTheGuardLeavesRunningSavesAlone()
{
    QFETCH(bool, member);
    if (member && ::geteuid() != 0)
        QSKIP("a guard of root's that another user may not open needs root");
    std::optional<test::TempDataHome> home;
    std::optional<RootsFolder> roots;
    std::optional<InstanceLock> rootsCopy; // the copy that saves
    QString error;
    uid_t owner = 0;
    uid_t memberUid = 0;
    gid_t group = 0;
    if (member && !test::twoUsersOfOneGroup(&owner, &memberUid, &group))
        QSKIP("the user database has no two users of one group");
    if (member) {
        roots.emplace(02775, group);
        rootsCopy.emplace(dataFolder());
        QCOMPARE(rootsCopy->tryLock(), Outcome::Held);
        QVERIFY2(ensureDataFiles(requiredDataFiles(), &error), qPrintable(error));
        const QByteArray guard = QFile::encodeName(rootsCopy->path());
        QVERIFY(::chown(guard.constData(), 0, 0) == 0 && ::chmod(guard.constData(), 0600) == 0);
    } else {
        home.emplace();
        QVERIFY2(ensureDataFiles(requiredDataFiles(), &error), qPrintable(error));
    }
    bool mounted = false;
    const QString blocked = InstanceLock(dataFolder()).path();
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {blocked});
    });
    if (!member)
        QVERIFY(test::blockGuard(blocked, &mounted));
    const QString folder = dataFolder();
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(folder + "NES.txt", old) && test::writeBytes(folder + "SNES.txt", old));
    const QString secondName = QDir::cleanPath(folder + "/..") + "/synced NES.txt";
    QCOMPARE(::link(QFile::encodeName(folder + "NES.txt").constData(), QFile::encodeName(secondName).constData()), 0);

    // Each save stops as it puts the new bytes on the disk: the list in
    // place (its copy went first), the new file before its rename.
    const QStringList newList{QStringLiteral("\u2022 Castlevania"), QStringLiteral("\u2022 Contra"),
                              QStringLiteral("\u2022 Metroid")};
    const auto stoppedSave = [&](const QString &name, int stopAtSync) {
        const pid_t saver = ::fork();
        if (saver == 0) {
            static int syncsLeft = 0;
            syncsLeft = stopAtSync;
            SetSyncCallForTesting([](int handle) {
                if (--syncsLeft == 0)
                    ::raise(SIGSTOP);
                return ::fdatasync(handle);
            });
            ::_exit(WriteCollectionLines(folder + name, newList) ? 0 : 1);
        }
        int status = 0;
        return saver > 0 && ::waitpid(saver, &status, WUNTRACED) == saver && WIFSTOPPED(status) ? saver : -1;
    };
    const pid_t inPlace = stoppedSave("NES.txt", 2);
    const pid_t throughNewFile = stoppedSave("SNES.txt", 1);
    const auto stop = qScopeGuard([&] {
        for (const pid_t saver : {inPlace, throughNewFile}) {
            if (saver > 0) {
                ::kill(saver, SIGKILL);
                ::waitpid(saver, nullptr, 0);
            }
        }
    });
    QVERIFY(inPlace > 0 && throughNewFile > 0);
    QCOMPARE(namesIn(folder).filter(QRegularExpression("^\\.NES\\.txt\\.before-saving-")).size(), 1);
    QCOMPARE(namesIn(folder).filter(QRegularExpression("^\\.SNES\\.txt\\.saving-")).size(), 1);
    const QMap<QString, QByteArray> before = contentsOf(folder);

    test::FrameWorld world;
    world.messages.answers = {MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Yes};
    test::SystemTempDir install;
    QCOMPARE(::chmod(QFile::encodeName(install.path()).constData(), 0755), 0);
    setInstallFolder(install.path());
    {
        std::optional<test::ActingAsUser> acting;
        if (member) {
            acting.emplace(memberUid);
            QVERIFY(acting->ok());
        }
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    QCOMPARE(world.messages.shown.size(), 1);
    QVERIFY2(world.messages.shown[0].text.startsWith(
                 QStringLiteral("Dediredo Hoardlin could not make sure that no other copy of it is running")),
             qPrintable(world.messages.shown[0].text));
    QCOMPARE(contentsOf(folder), before);

    // The saves go on, and end as if no one had started.
    for (const pid_t saver : {inPlace, throughNewFile}) {
        QCOMPARE(::kill(saver, SIGCONT), 0);
        int status = 0;
        QCOMPARE(::waitpid(saver, &status, 0), saver);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QByteArray written("\x95 Castlevania\r\n\x95 Contra\r\n\x95 Metroid\r\n");
    QCOMPARE(test::readBytes(folder + "NES.txt"), written);
    QCOMPARE(test::readBytes(secondName), written);
    QCOMPARE(test::readBytes(folder + "SNES.txt"), written);
    QCOMPARE(namesIn(folder).filter(QRegularExpression("^\\.S?NES\\.txt\\.")), QStringList());
}

namespace {

// What a note of an export holds: a line of the program's, then the path.
// A note as an earlier version wrote it: the path alone.
QByteArray earlierNoteOf(const QString &path)
{
    return "Dediredo Hoardlin export\n" + QFile::encodeName(path);
}

// A note of an export to `path` that made the new file `newFile` (empty:
// none) and, where `inPlace`, then wrote the file in place.
QByteArray noteOf(const QString &path, const QString &newFile = QString(), bool inPlace = false)
{
    // Each field ended by a NUL.
    const auto fields = [](const QList<QByteArray> &each) {
        QByteArray bytes;
        for (const QByteArray &field : each)
            bytes += field + '\0';
        return bytes;
    };
    const auto identity = [&](const QString &file) {
        const struct stat info = test::statOf(file);
        return fields({QByteArray::number(quint64(info.st_dev)), QByteArray::number(quint64(info.st_ino))});
    };
    QByteArray note = "Dediredo Hoardlin export 2\n" + fields({"to", QFile::encodeName(path)});
    if (!newFile.isEmpty()) {
        const QFileInfo made(newFile);
        struct statx born {};
        const bool bornKnown = ::statx(AT_FDCWD, QFile::encodeName(newFile).constData(), AT_SYMLINK_NOFOLLOW,
                                       STATX_BTIME, &born) == 0 &&
            (born.stx_mask & STATX_BTIME) != 0;
        note += fields({"new", QFile::encodeName(made.canonicalPath()), QFile::encodeName(made.fileName())}) +
            fields({"made"}) + identity(newFile);
        if (bornKnown)
            note += fields({"born", QByteArray::number(qint64(born.stx_btime.tv_sec) * 1'000'000'000 +
                                                       born.stx_btime.tv_nsec)});
    }
    if (inPlace) {
        const QFileInfo file(path);
        note += fields({"in place", QFile::encodeName(file.canonicalPath()), QFile::encodeName(file.fileName())}) +
            identity(path);
    }
    return note;
}

// The folder that holds the notes of exports under way.
QString notesFolder(const test::TempDataHome &home)
{
    return home.copiesFolder() + "/exports/";
}

// Every file of the state folder and of the folder exports go to, with its
// bytes (see contentsOf).
QMap<QString, QByteArray> exportsAndNotes(const test::TempDataHome &home, const QString &exports)
{
    QMap<QString, QByteArray> contents = contentsOf(exports);
    contents.insert(contentsOf(home.copiesFolder()));
    return contents;
}

// An export's old text, `lines` lines long.
QByteArray exportedLines(const char *title, int lines)
{
    QByteArray text("NES Games Collection\r\n");
    for (int i = 1; i <= lines; ++i)
        text += "\x95 " + QByteArray(title) + ' ' + QByteArray::number(i) + "\r\n";
    return text;
}

// The question about the copy an export cut off in place left (see
// offerText): the export and its folder named, and text, not a list.
QString exportOfferText(const QString &exported, const QString &copy, const QByteArray &now)
{
    const QFileInfo file(exported);
    const QDateTime made = QFileInfo(copy).lastModified();
    return offerText(file.fileName(), copy, now, false)
        .replace(QStringLiteral("A save of %1 that began on %2 at %3 ")
                     .arg(file.fileName(), made.toString(QStringLiteral("yyyy-MM-dd")),
                          made.toString(QStringLiteral("HH:mm:ss"))),
                 QStringLiteral("Save To Phone / PC into\n%1\nbegan on %2 at %3 to write %4 and ")
                     .arg(file.path(), made.toString(QStringLiteral("yyyy-MM-dd")),
                          made.toString(QStringLiteral("HH:mm:ss")), file.fileName()))
        .replace(QStringLiteral("part of the new list"), QStringLiteral("part of the new text"));
}

void endAtRename()
{
    endAtSystemCalls({__NR_rename, __NR_renameat, __NR_renameat2});
}

// Runs `work` in a child process that the system ends as a write, having
// looked at its file, renames a new file into its place. True when the
// child was ended there.
template <typename Work>
bool endedAtRename(Work work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        SetLookedAtCallForTesting(&endAtRename);
        work();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
}

// A data folder, and a file that Save To Phone / PC writes, NES-export.txt
// in the folder "Phone" of the test's home, holding `old`: its path, empty
// where it could not be made.
QString exportOnAPhone(const test::TempDataHome &home, const QByteArray &old)
{
    const QString exported = home.path() + "/Phone/NES-export.txt";
    if (!home.makeDataFolder() || !QDir().mkpath(home.path() + "/Phone") || !test::writeBytes(exported, old))
        return {};
    return exported;
}

} // namespace

void TestStartup::anExportCutOffIsToldAtTheNextStart_data()
{
    // Save To Phone / PC killed before its new file took the file's place
    // (nothing to ask: the new file goes), or while it wrote a file with a
    // second name in place (the copy of the old text is offered back, as
    // for a list); the note goes once nothing is left to ask about.
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QList<int>>("answers"); // one a start
    QTest::addColumn<bool>("oldAfter");      // else the torn export
    const int yes = int(MessageAnswer::Yes);
    QTest::newRow("killed at the rename") << false << QList<int>{} << true;
    QTest::newRow("killed in place, put back") << true << QList<int>{yes} << true;
    QTest::newRow("killed in place, kept as it is") << true << QList<int>{int(MessageAnswer::No)} << false;
    QTest::newRow("killed in place, asked again, put back") << true << QList<int>{int(MessageAnswer::Cancel), yes}
                                                            << true;
}

void TestStartup::anExportCutOffIsToldAtTheNextStart()
{
    QFETCH(bool, inPlace);
    QFETCH(QList<int>, answers);
    QFETCH(bool, oldAfter);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString phone = home.path() + "/Phone";
    QVERIFY(QDir().mkpath(phone));
    const QString exported = phone + "/NES-export.txt";
    const QByteArray old = exportedLines("Contra", 30);
    QVERIFY(test::writeBytes(exported, old));
    if (inPlace)
        QCOMPARE(::link(QFile::encodeName(exported).constData(), QFile::encodeName(phone + "/on the card.txt").constData()),
                 0);
    const QString text = QString::fromLatin1(exportedLines("Metroid", 40));
    const auto exportIt = [&] { WriteNotedExport(exported, text); };
    if (inPlace) {
        QVERIFY(killedAtFileSize(old.size() + 4, exportIt));
    } else {
        QVERIFY(endedAtRename(exportIt));
    }
    const QStringList left = namesIn(phone).filter(QRegularExpression(
        inPlace ? "^\\.NES-export\\.txt\\.before-saving-" : "^\\.NES-export\\.txt\\.saving-[A-Za-z0-9]{6}$"));
    QCOMPARE(left.size(), 1);
    const QString leftover = phone + '/' + left[0];
    const QByteArray torn = test::readBytes(exported);
    QCOMPARE(torn.size(), inPlace ? old.size() + 4 : old.size());
    QCOMPARE(namesIn(notesFolder(home)).size(), 1);
    QCOMPARE(namesIn(notesFolder(home))[0].size(), 13); // export-XXXXXX

    for (qsizetype start = 0; start < std::max<qsizetype>(answers.size(), 1); ++start) {
        const QString asked = inPlace ? exportOfferText(exported, leftover, test::readBytes(exported)) : QString();
        QStringList shown;
        startAnswering({answers.isEmpty() ? MessageAnswer::Yes : MessageAnswer(answers[start])}, &shown);
        QCOMPARE(shown, inPlace ? QStringList{asked} : QStringList());
        const bool again = !answers.isEmpty() && answers[start] == int(MessageAnswer::Cancel);
        QCOMPARE(QFileInfo::exists(leftover), again);
        QCOMPARE(namesIn(notesFolder(home)).size(), again ? 1 : 0);
    }
    QCOMPARE(test::readBytes(exported), oldAfter ? old : torn);
    QCOMPARE(namesIn(phone), inPlace ? QStringList({"NES-export.txt", "on the card.txt"}) : QStringList{"NES-export.txt"});
    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
}

void TestStartup::aRunningExportIsLeftAlone()
{
    // Another copy of the program (on another data folder: the notes are the
    // user's) is writing an export this very moment: a start leaves its new
    // file, the copy beside the file and every note of that file alone,
    // until the export is over.
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString phone = home.path() + "/Phone";
    QVERIFY(QDir().mkpath(phone));
    const QString exported = phone + "/NES-export.txt";
    QVERIFY(test::writeBytes(exported, exportedLines("Contra", 3).left(40)));
    const QString copy = phone + "/.NES-export.txt.before-saving-a1B2c3";
    const QString newFile = phone + "/.NES-export.txt.saving-d4E5f6";
    QVERIFY(test::writeBytes(copy, exportedLines("Contra", 3)) && test::writeBytes(newFile, exportedLines("Zelda", 3)));
    std::unique_ptr<ExportNote> running = NoteExport(exported);
    QVERIFY(running);
    // A note of an earlier export of the same file, which did not end.
    QVERIFY(test::writeBytes(notesFolder(home) + "export-a1B2c3", noteOf(exported, newFile, true)));
    const QMap<QString, QByteArray> before = exportsAndNotes(home, phone);

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(exportsAndNotes(home, phone), before);

    running.reset();
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown, QStringList{exportOfferText(exported, copy, test::readBytes(exported))});
    QVERIFY(!QFileInfo::exists(newFile));
    QVERIFY(QFileInfo::exists(copy));
}

void TestStartup::anExportIsCleanedUpByItsOwnNames_data()
{
    // Save To Phone / PC cut off before its rename (or while it wrote a
    // file with a second name in place), and what stands around it at the
    // next start: the new file that export made goes, from the folder it
    // was made in alone, and nothing else does.
    QTest::addColumn<QString>("kind");
    QTest::newRow("the user's look-alike beside a new file") << "look-alike";
    QTest::newRow("the user's look-alike beside a write in place") << "look-alike, in place";
    QTest::newRow("the file a link since") << "file linked";
    QTest::newRow("the folder a link since") << "folder linked";
    QTest::newRow("another file under the new file's name since") << "replaced";
    QTest::newRow("a name longer than 240 bytes") << "long name";
    QTest::newRow("a name longer than 240 bytes, written in place") << "long name, in place";
    // Its copy stays for that file alone: Yes would write through the link.
    QTest::newRow("a file written in place, a link since") << "file linked, in place";
    QTest::newRow("a note of an earlier version") << "earlier note";
}

void TestStartup::anExportIsCleanedUpByItsOwnNames()
{
    QFETCH(QString, kind);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString phone = home.path() + "/Phone";
    const QString other = home.path() + "/Other";
    QVERIFY(QDir().mkpath(phone) && QDir().mkpath(other));
    const QString name = kind.startsWith(QLatin1String("long name")) ? QString(250, QLatin1Char('N')) + ".txt"
                                                                      : QStringLiteral("NES-export.txt");
    const QString exported = phone + '/' + name;
    // Longer than its note, which the kill in place must not reach.
    const QByteArray old = exportedLines("Contra", 100);
    QVERIFY(test::writeBytes(exported, old));
    const bool inPlace = kind.endsWith(QLatin1String("in place"));
    if (inPlace)
        QCOMPARE(::link(QFile::encodeName(exported).constData(), QFile::encodeName(phone + "/on the card.txt").constData()),
                 0);
    // The user's own file, with a name like those an export leaves.
    const QString mine = phone + "/." + name + ".saving-Mine01";
    if (name.size() < 200)
        QVERIFY(test::writeBytes(mine, "mine"));
    const QStringList before = namesIn(phone);
    const auto exportIt = [&] { WriteNotedExport(exported, QString::fromLatin1(exportedLines("Metroid", 120))); };
    if (kind == QLatin1String("earlier note")) {
        QVERIFY(QDir().mkpath(notesFolder(home)));
        QVERIFY(test::writeBytes(notesFolder(home) + "export-a1B2c3", earlierNoteOf(exported)));
    } else if (inPlace) {
        QVERIFY(killedAtFileSize(old.size() + 4, exportIt));
    } else {
        QVERIFY(endedAtRename(exportIt));
    }
    QStringList made = namesIn(phone);
    for (const QString &stood : before)
        made.removeAll(stood);
    QCOMPARE(made.size(), kind == QLatin1String("earlier note") ? 0 : 1);
    const QString leftover = made.isEmpty() ? QString() : phone + '/' + made[0];
    QStringList stays;
    if (name.size() < 200)
        stays << mine;
    QStringList goes;
    if (!leftover.isEmpty())
        goes << leftover;
    bool asked = inPlace;
    if (kind == QLatin1String("file linked, in place")) {
        QVERIFY(test::writeBytes(other + "/important.txt", "important"));
        QVERIFY(QFile::remove(exported) && QFile::link(other + "/important.txt", exported));
        stays << other + "/important.txt" << leftover;
        goes.clear();
        asked = false;
    } else if (kind == QLatin1String("file linked")) {
        // The chosen file is now a link to a file elsewhere, beside which
        // stands a file of the user's with a name like an export's.
        QVERIFY(test::writeBytes(other + "/important.txt", "important") &&
                test::writeBytes(other + "/.important.txt.saving-Mine02", "mine too"));
        QVERIFY(QFile::remove(exported) && QFile::link(other + "/important.txt", exported));
        stays << other + "/.important.txt.saving-Mine02" << other + "/important.txt";
    } else if (kind == QLatin1String("folder linked")) {
        // The folder moved aside, and a link in its place to another that
        // holds a file of the user's under the new file's very name.
        const QString moved = home.path() + "/Phone-old";
        QVERIFY(QFile::rename(phone, moved));
        QVERIFY(QFile::link(other, phone));
        QVERIFY(test::writeBytes(other + '/' + made[0], "mine"));
        stays = QStringList{other + '/' + made[0], moved + "/." + name + ".saving-Mine01", moved + '/' + made[0]};
        goes.clear();
    } else if (kind == QLatin1String("replaced")) {
        // Another file of the user's under the very same name.
        QVERIFY(test::writeBytes(phone + "/elsewhere", "mine, since"));
        QCOMPARE(::rename(QFile::encodeName(phone + "/elsewhere").constData(), QFile::encodeName(leftover).constData()),
                 0);
        stays << leftover;
        goes.clear();
    }
    const QMap<QString, QByteArray> kept = [&] {
        QMap<QString, QByteArray> bytes;
        for (const QString &file : std::as_const(stays))
            bytes.insert(file, test::readBytes(file));
        return bytes;
    }();

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown.size(), asked ? 1 : 0);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        QVERIFY2(QFileInfo::exists(it.key()), qPrintable(it.key()));
        QCOMPARE(test::readBytes(it.key()), it.value());
    }
    for (const QString &file : std::as_const(goes))
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    QCOMPARE(namesIn(notesFolder(home)).size(), inPlace && !asked ? 1 : 0);
    if (asked)
        QCOMPARE(test::readBytes(exported), old);
}

void TestStartup::anExportsLeftoverIsKnownByMoreThanItsNumber_data()
{
    // An export cut off before its rename leaves its new file; the user
    // deletes it and writes a file of their own under that name, which the
    // file system may give the number freed. Only the very file the export
    // made goes: one its birth does not tell apart stays, and is named.
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("goes");
    QTest::addColumn<bool>("named");
    QTest::newRow("left as it was") << "nothing" << true << false;
    QTest::newRow("the user's file under the freed number") << "replaced" << false << false;
    QTest::newRow("a note that keeps no birth time") << "no birth" << false << true;
}

void TestStartup::anExportsLeftoverIsKnownByMoreThanItsNumber()
{
    QFETCH(QString, then);
    QFETCH(bool, goes);
    QFETCH(bool, named);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString phone = home.path() + "/Phone";
    QVERIFY(QDir().mkpath(phone));
    const QString exported = phone + "/NES-export.txt";
    QVERIFY(endedAtRename([&] { WriteNotedExport(exported, QString::fromLatin1(exportedLines("Metroid", 20))); }));
    const QStringList left = namesIn(phone);
    QCOMPARE(left.size(), 1);
    const QString leftover = phone + '/' + left[0];
    const QStringList notes = namesIn(notesFolder(home));
    QCOMPARE(notes.size(), 1);
    const QString notePath = notesFolder(home) + notes[0];
    QByteArray note = test::readBytes(notePath);
    const QByteArray number = QByteArray::number(quint64(test::statOf(leftover).st_ino));
    QVERIFY(note.contains(QByteArray("made") + '\0'));
    QVERIFY(note.contains('\0' + number + '\0'));
    QVERIFY(note.contains(QByteArray("born") + '\0'));
    if (then == QLatin1String("replaced")) {
        // The user's file stands under the name, and the note names its
        // number, as a file system that hands the freed number out again
        // leaves it.
        QVERIFY(QFile::remove(leftover));
        QVERIFY(test::writeBytes(leftover, "mine\r\n"));
        const QByteArray mine = QByteArray::number(quint64(test::statOf(leftover).st_ino));
        note.replace('\0' + number + '\0', '\0' + mine + '\0');
    } else if (then == QLatin1String("no birth")) {
        note.truncate(note.indexOf(QByteArray("born") + '\0'));
    }
    QVERIFY(test::writeBytes(notePath, note));
    const QByteArray before = test::readBytes(leftover);

    QStringList shown;
    startAnswering({}, &shown);
    QCOMPARE(QFileInfo::exists(leftover), !goes);
    if (!goes)
        QCOMPARE(test::readBytes(leftover), before);
    QCOMPARE(shown.size(), named ? 1 : 0);
    if (named)
        QVERIFY2(shown[0].contains(QLatin1Char('\n') + leftover + QLatin1Char('\n')), qPrintable(shown[0]));
    // The note went: named once.
    QCOMPARE(namesIn(notesFolder(home)), QStringList());
    shown.clear();
    startAnswering({}, &shown);
    QCOMPARE(shown, QStringList());
}

void TestStartup::aFailedExportKeepsItsNote()
{
    // An export that failed while it wrote a file in place, on a disk that
    // takes no more syncs: its old text was put back but could not be put on
    // the disk, so its copy stays beside the file. The note stays, so that
    // the next start finds the copy: the file holds its bytes, and it goes
    // without a question, with the note.
    test::TempDataHome home;
    const QByteArray old = exportedLines("Contra", 30);
    const QString exported = exportOnAPhone(home, old);
    QVERIFY(!exported.isEmpty());
    const QString phone = QFileInfo(exported).path();
    QCOMPARE(::link(QFile::encodeName(exported).constData(), QFile::encodeName(phone + "/on the card.txt").constData()),
             0);
    {
        // The note's syncs (made, then the file it is about to write in
        // place) and the copy's own go through; every one after them fails.
        const test::FailingSync disk(4, 1000);
        QString error;
        QVERIFY(!WriteNotedExport(exported, QString::fromLatin1(exportedLines("Metroid", 40)), &error));
        QVERIFY(!error.isEmpty());
    }
    const QStringList copies = namesIn(phone).filter(QRegularExpression("^\\.NES-export\\.txt\\.before-saving-"));
    QCOMPARE(copies.size(), 1);
    const QString copy = phone + '/' + copies[0];
    QCOMPARE(test::readBytes(copy), old);
    QCOMPARE(namesIn(notesFolder(home)).size(), 1);

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(test::readBytes(exported), old);
    QCOMPARE(namesIn(phone), QStringList({"NES-export.txt", "on the card.txt"}));
    QCOMPARE(namesIn(notesFolder(home)), QStringList());
}

void TestStartup::anExportsNoteWaitsForItsFolder()
{
    // An export cut off before its rename, into a folder that is not there
    // at the next start (a phone not plugged in): the note waits, and the
    // first start that finds the folder again clears what the export left.
    test::TempDataHome home;
    const QByteArray old = exportedLines("Contra", 30);
    const QString exported = exportOnAPhone(home, old);
    QVERIFY(!exported.isEmpty());
    const QString phone = QFileInfo(exported).path();
    QVERIFY(endedAtRename([&] { WriteNotedExport(exported, QString::fromLatin1(exportedLines("Metroid", 40))); }));
    const QStringList left = namesIn(phone).filter(QRegularExpression("^\\.NES-export\\.txt\\.saving-"));
    QCOMPARE(left.size(), 1);
    const QStringList notes = namesIn(notesFolder(home));
    QCOMPARE(notes.size(), 1);

    const QString away = home.path() + "/Phone away";
    QVERIFY(QDir().rename(phone, away));
    for (int start = 0; start < 2; ++start) {
        QStringList shown;
        startAnswering({MessageAnswer::Yes}, &shown);
        QCOMPARE(shown, QStringList());
        QCOMPARE(namesIn(notesFolder(home)), notes);
    }
    QCOMPARE(namesIn(away), QStringList({left[0], "NES-export.txt"}));

    QVERIFY(QDir().rename(away, phone));
    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(namesIn(phone), QStringList{"NES-export.txt"});
    QCOMPARE(test::readBytes(exported), old);
    QCOMPARE(namesIn(notesFolder(home)), QStringList());
}

void TestStartup::oddNotesAreLeftAlone_data()
{
    // What stands under a note's name is read only when it is a note the
    // program finished: an ordinary file of the user's, with one name, no
    // larger than a note, in folders of the user's own; else it is left
    // alone, and so is every file it names.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("read");
    QTest::newRow("a note of the program's") << "note" << true;
    QTest::newRow("a link to a note elsewhere") << "link" << false;
    QTest::newRow("a named pipe") << "pipe" << false;
    QTest::newRow("a note with a second name") << "second name" << false;
    QTest::newRow("a note larger than any") << "huge" << false;
    QTest::newRow("no note") << "garbage" << false;
    QTest::newRow("a note of a path that is not absolute") << "relative" << false;
    QTest::newRow("another user's note") << "another user's" << false;
    QTest::newRow("a note in a folder others may write in") << "open folder" << false;
    QTest::newRow("a note in a state folder others may write in") << "open state folder" << false;
}

void TestStartup::oddNotesAreLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(bool, read);
    if (kind == QLatin1String("another user's") && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString phone = home.path() + "/Phone";
    QVERIFY(QDir().mkpath(phone));
    const QString exported = phone + "/NES-export.txt";
    QVERIFY(test::writeBytes(exported, exportedLines("Contra", 3)));
    const QString newFile = phone + "/.NES-export.txt.saving-d4E5f6";
    QVERIFY(test::writeBytes(newFile, exportedLines("Zelda", 3)));
    QVERIFY(QDir().mkpath(notesFolder(home)));
    const QString note = notesFolder(home) + "export-a1B2c3";
    const QByteArray native = QFile::encodeName(note);
    const QString elsewhere = home.path() + "/note";
    QVERIFY(test::writeBytes(elsewhere, noteOf(exported, newFile)));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, note));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    else if (kind == QLatin1String("second name"))
        QCOMPARE(::link(QFile::encodeName(elsewhere).constData(), native.constData()), 0);
    else if (kind == QLatin1String("garbage"))
        QVERIFY(test::writeBytes(note, "\x00\xff garbage"));
    else if (kind == QLatin1String("relative"))
        QVERIFY(test::writeBytes(note, noteOf(exported, newFile)
                                           .replace(QFile::encodeName(exported) + '\0',
                                                    QByteArray("Phone/NES-export.txt\0", 21))));
    else
        QVERIFY(test::writeBytes(note, noteOf(exported, newFile)));
    if (kind == QLatin1String("huge"))
        QCOMPARE(::truncate(native.constData(), off_t(100) * 1024 * 1024 * 1024), 0);
    if (kind == QLatin1String("another user's"))
        QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
    if (kind == QLatin1String("open folder"))
        QCOMPARE(::chmod(QFile::encodeName(notesFolder(home)).constData(), 0777), 0);
    if (kind == QLatin1String("open state folder"))
        QCOMPARE(::chmod(QFile::encodeName(home.copiesFolder()).constData(), 0777), 0);
    const QMap<QString, QByteArray> before = exportsAndNotes(home, phone);

    QStringList shown;
    startAnswering({MessageAnswer::Yes}, &shown);
    QCOMPARE(shown, QStringList());
    QCOMPARE(QFileInfo::exists(newFile), !read);
    struct stat info {};
    QCOMPARE(::lstat(native.constData(), &info) == 0, !read);
    if (!read)
        QCOMPARE(exportsAndNotes(home, phone), before);
}

void TestStartup::aFolderInTheGuardsPlaceIsMovedAside_data()
{
    QTest::addColumn<int>("earlier"); // folders an earlier start moved aside
    QTest::newRow("the first moved aside") << 0;
    QTest::newRow("one moved aside before") << 1;
    QTest::newRow("every name taken") << 100;
}

void TestStartup::aFolderInTheGuardsPlaceIsMovedAside()
{
    // A folder under the guard's name in the user's own data folder is
    // renamed with all it holds, never over one moved aside before, and
    // named once; the start holds the guard and looks at what an earlier
    // save left, and the next start says nothing. Where every name is
    // taken, the start says so and which folders to clear, and goes on
    // without the guard.
    QFETCH(int, earlier);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString folder = dataFolder();
    const QString guard = InstanceLock(folder).path();
    const auto asideName = [&](int number) {
        return folder + ".hoardlin.lock.moved-aside" + (number > 1 ? QStringLiteral("-%1").arg(number) : QString());
    };
    for (int number = 1; number <= earlier; ++number)
        QVERIFY(QDir().mkpath(asideName(number)) && test::writeBytes(asideName(number) + "/earlier.txt", "earlier"));
    QVERIFY(QDir().mkpath(guard));
    QVERIFY(test::writeBytes(guard + "/kept.txt", "mine"));
    // What a save cut off before its rename left: the start removes it
    // only while it holds the guard.
    const QString leftover = folder + QFile::decodeName(workingNameOf("NES.txt"));
    QVERIFY(test::writeBytes(leftover, QByteArray()));
    const QString aside = asideName(earlier + 1);
    const bool full = earlier == 100;
    for (int start = 0; start < 2; ++start) {
        test::FrameWorld world;
        Frame frame;
        InstanceLock lock(folder);
        QVERIFY(startProgram(lock, frame));
        QStringList shown;
        for (const auto &message : world.messages.shown)
            shown << message.text;
        if (full) {
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.constFirst().contains(QStringLiteral(
                         "Its guard file could not be made, as a folder stands in its place:\n%1\nThat folder could "
                         "not be moved aside: every name for it is taken, from\n%2\nto\n%3\nRemove those of these "
                         "folders that you no longer need")
                                                     .arg(guard, asideName(1), asideName(100))),
                     qPrintable(shown.constFirst()));
            QVERIFY(!shown.constFirst().contains(QStringLiteral("File exists")));
            continue;
        }
        if (start == 0)
            QCOMPARE(shown, QStringList{QStringLiteral("A folder stood where Dediredo Hoardlin keeps its guard file:\n"
                                                       "%1\n\nIt was renamed, with all it holds, to\n%2\nso that the "
                                                       "guard file could be made. Nothing in it was changed; delete "
                                                       "it once you no longer need it.")
                                            .arg(guard, aside)});
        else
            QCOMPARE(shown, QStringList());
        QVERIFY(lockedByAnother(guard) || lock.tryLock() == Outcome::Held);
    }
    for (int number = 1; number <= earlier; ++number)
        QCOMPARE(test::readBytes(asideName(number) + "/earlier.txt"), QByteArray("earlier"));
    if (full) {
        QCOMPARE(test::readBytes(guard + "/kept.txt"), QByteArray("mine"));
        QVERIFY(QFileInfo::exists(leftover));
        return;
    }
    QVERIFY(QFileInfo(guard).isFile() && !QFileInfo(guard).isSymLink());
    QCOMPARE(test::readBytes(aside + "/kept.txt"), QByteArray("mine"));
    QVERIFY(!QFileInfo::exists(leftover));
}

void TestStartup::aListLinkedToNothingIsNamedAndTheRestWorks()
{
    // A list kept on a drive that is not mounted now: the program starts,
    // names the list and why it cannot reach it, makes nothing where the
    // link points, and every other list is made and works.
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString folder = dataFolder();
    const QString target = home.path() + "/sync/NES.txt"; // sync/ is not there
    QVERIFY(QFile::link(target, folder + "NES.txt"));
    test::FrameWorld world;
    Frame frame;
    InstanceLock lock(folder);
    QVERIFY(startProgram(lock, frame));
    QVERIFY(frame.splash());
    const QString why = QStringLiteral("It is a link to\n%1\nwhich is not there (on a drive or in a folder that is "
                                       "not mounted now, say).")
                            .arg(target);
    QStringList naming;
    for (const auto &message : world.messages.shown) {
        if (message.text.contains(folder + "NES.txt\n" + why))
            naming << message.text;
        else
            QFAIL(qPrintable(message.text));
    }
    QCOMPARE(naming.size(), 1);
    QVERIFY(QFileInfo(folder + "NES.txt").isSymLink());
    QVERIFY(!QFileInfo::exists(home.path() + "/sync"));
    for (const QString &name : requiredDataFiles()) {
        if (name != QLatin1String("NES.txt"))
            QVERIFY2(QFileInfo(folder + name).isFile(), qPrintable(name));
    }
    // A write to it (a save, a restore) makes nothing through the link, and
    // says why; another list is written.
    QString error;
    QVERIFY(!WriteCollectionLines(folder + "NES.txt", {QStringLiteral("\u2022 Contra")}, &error));
    QVERIFY2(error.contains(QStringLiteral("It is a link to\n%1\nwhich is not there").arg(target)), qPrintable(error));
    QVERIFY(!QFileInfo::exists(home.path() + "/sync"));
    QVERIFY2(WriteCollectionLines(folder + "SNES.txt", {QStringLiteral("\u2022 Contra")}, &error), qPrintable(error));
    // Once the drive is there again, the list is read and written as ever.
    QVERIFY(QDir().mkpath(home.path() + "/sync") && test::writeBytes(target, "\x95 Metroid\r\n"));
    QCOMPARE(ReadCollectionLines(folder + "NES.txt"), QStringList{QStringLiteral("\u2022 Metroid")});
    QVERIFY2(WriteCollectionLines(folder + "NES.txt", {QStringLiteral("\u2022 Contra")}, &error), qPrintable(error));
    QCOMPARE(test::readBytes(target), QByteArray("\x95 Contra\r\n"));
}

namespace {

// A user's home for root to be started on (sudo keeping HOME): a folder of
// the user's, 0700, in a folder every user may pass.
struct UsersHome {
    test::SystemTempDir dir;
    QString home;
    uid_t user = 0;
    gid_t group = 0;
    bool made = false;

    explicit UsersHome(const char *name = "daemon")
    {
        const struct passwd *entry = ::getpwnam(name);
        if (!entry || ::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0)
            return;
        user = entry->pw_uid;
        group = entry->pw_gid;
        home = dir.filePath(QStringLiteral("home"));
        made = give(home);
    }
    // Makes a folder (or a file, with bytes) as the user would have made it.
    bool give(const QString &path, const std::optional<QByteArray> &bytes = std::nullopt) const
    {
        const QByteArray native = QFile::encodeName(path);
        const bool there = bytes ? test::writeBytes(path, *bytes) : QDir().mkpath(path);
        return there && ::chown(native.constData(), user, group) == 0 &&
            ::chmod(native.constData(), bytes ? 0600 : 0700) == 0;
    }
    bool giveLink(const QString &path) const
    {
        return ::lchown(QFile::encodeName(path).constData(), user, group) == 0;
    }
    QString name() const { return QString::fromLocal8Bit(::getpwuid(user)->pw_name); }
};

// A group the user database puts users other than root in, and their names
// as a message lists them ("a, b and c"); false where there is none.
bool aGroupWithMembers(gid_t *group, QString *named, QString *members)
{
    uid_t owner = 0;
    uid_t member = 0;
    if (!test::twoUsersOfOneGroup(&owner, &member, group))
        return false;
    QStringList names;
    if (const struct group *entry = ::getgrgid(*group)) {
        *named = QString::fromLocal8Bit(entry->gr_name);
        for (char **name = entry->gr_mem; name && *name; ++name)
            names << QString::fromLocal8Bit(*name);
    }
    ::setpwent();
    while (const struct passwd *user = ::getpwent()) {
        if (user->pw_gid == *group && user->pw_uid != 0 && !names.contains(QString::fromLocal8Bit(user->pw_name)))
            names << QString::fromLocal8Bit(user->pw_name);
    }
    ::endpwent();
    *members = names.size() == 1 ? names.first()
                                 : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
                                       names.last();
    return !named->isEmpty();
}

// The real program, started by root with this environment in this working
// folder, to its end where it ends by itself: its status (-1 where it is
// still running once it holds its data folder and has made its files, then
// killed), and what it printed.
struct RootsStart {
    int status = -1;
    QByteArray out;
    QByteArray err;
};
// With `inOwnMounts`, a shell command run first in mounts of the program's
// own, which nothing outside sees (see ownMountsUnavailable).
RootsStart startAsRoot(const QProcessEnvironment &environment, const QString &working = {},
                       const QString &umask = QStringLiteral("022"), const QString &inOwnMounts = {})
{
    QProcess program;
    program.setProcessEnvironment(environment);
    if (!working.isEmpty())
        program.setWorkingDirectory(working);
    program.setProcessChannelMode(QProcess::SeparateChannels);
    const QString umaskAndExec = QStringLiteral("umask %1 && exec \"$0\"").arg(umask);
    if (inOwnMounts.isEmpty())
        program.start(QStringLiteral("sh"), {QStringLiteral("-c"), umaskAndExec, test::realProgram()});
    else
        program.start(QStringLiteral("unshare"),
                      {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                       QStringLiteral("sh"), QStringLiteral("-c"), inOwnMounts + QStringLiteral(" && ") + umaskAndExec,
                       test::realProgram()});
    RootsStart start;
    if (!program.waitForStarted(20000))
        return start;
    QString data = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (!data.startsWith(QLatin1Char('/')))
        data = environment.value(QStringLiteral("HOME")) + "/.local/share";
    // Running: it holds its data folder, and has made its files there.
    const QString folder = data + "/DediredoHoardlin/";
    (void)QTest::qWaitFor(
        [&] {
            const bool running = lockedByAnother(folder + InstanceLock::guardName()) &&
                QFileInfo::exists(folder + "Amiibo3ds.txt");
            return running || program.state() != QProcess::Running;
        },
        30000);
    if (program.state() == QProcess::Running) {
        program.kill();
        program.waitForFinished();
    } else {
        start.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    }
    start.out = program.readAllStandardOutput();
    start.err = program.readAllStandardError();
    return start;
}

// Why a program cannot be given mounts of its own here, else empty: where
// / is no mount point (a plain chroot), they cannot be made private.
QString ownMountsUnavailable()
{
    QProcess mounts;
    mounts.setProcessChannelMode(QProcess::MergedChannels);
    mounts.start(QStringLiteral("unshare"), {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                             QStringLiteral("private"), QStringLiteral("true")});
    if (!mounts.waitForFinished(20000))
        return QStringLiteral("unshare did not end");
    if (mounts.exitStatus() == QProcess::NormalExit && mounts.exitCode() == 0)
        return {};
    return QStringLiteral("mounts of the program's own: ") + QString::fromLocal8Bit(mounts.readAll()).trimmed();
}

// A start's environment with root's own folders under `home` and nothing
// of the test's XDG folders.
QProcessEnvironment rootsEnvironment(const QString &home)
{
    QProcessEnvironment environment = test::programEnvironment();
    for (const char *variable : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("HOME"), home);
    return environment;
}

// Every name under a folder, and what it is ("d" a folder, "l" a link, "f"
// anything else), its owner and its mode: what "nothing made there"
// compares.
QStringList everythingUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        const char *kind = S_ISDIR(info.st_mode) ? "d" : S_ISLNK(info.st_mode) ? "l" : "f";
        found << QStringLiteral("%1 %2 %3 %4")
                     .arg(QDir(folder).relativeFilePath(path), QLatin1String(kind))
                     .arg(info.st_uid)
                     .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    }
    found.sort();
    return found;
}

const QString kRefusalStart = QStringLiteral("hoardlin: Dediredo Hoardlin was started by root, but not every folder "
                                             "it would use is root's alone:");
const QString kRefusalEnd = QStringLiteral("\n\nAs root the program uses only folders that are root's and that no one "
                                           "else may change, so that nothing another user put there can lead it to "
                                           "a file of root's. %1\n\nThe program ends without making anything.\n");
const QString kAsTheUser = QStringLiteral("Start it as the user %1, without sudo, or as root with root's own folders "
                                          "(sudo -H, without -E, and no XDG_ folder of another user's).");
const QString kRootsOwn = QStringLiteral("Start it as root with folders of root's own that no one else may change: "
                                         "HOME, and the XDG_ folder that names one of these where one does, pointed "
                                         "at such a folder (sudo -H, without -E, starts it with root's own home).");
const QString kGroupsMembers = QStringLiteral(" A collection a group shares is for its members: start it as one of "
                                              "them, without sudo.");
// Where root's own home is at fault, "sudo -H" would lead back to it.
const QString kRootsOwnNotItsHome = QStringLiteral("Start it as root with folders of root's own that no one else may "
                                                   "change: HOME, and the XDG_ folder that names one of these where "
                                                   "one does, pointed at such a folder.");
const QString kRootsOwnHomeAtFault = QStringLiteral(" Root's own home, %1, as the system's user database names it, is "
                                                    "to be root's alone, and so is every folder on the way to it; %1 "
                                                    "is not: make it so (chmod go-w takes away the write of its "
                                                    "group and of every user, setfacl -b an access list, setfacl -k "
                                                    "a default one).");
const QString kSetAside = QStringLiteral("hoardlin: Started by root, Dediredo Hoardlin leaves out of its environment "
                                         "what would change what it or its libraries do: ");
const QString kUsedByTheLoader = QStringLiteral(" The system's loader acted on %1 as it started the program, before "
                                                "the program could leave it out: only a start without it keeps it "
                                                "out.");

} // namespace

void TestStartup::whatKeepsAFolderFromBeingRootsAlone_data()
{
    // What on the way to a folder, or in it, is not root's alone, for root
    // started on it: every folder and link on the way counts, a link looked
    // at as itself before it is followed; a folder others may change
    // passes only where it keeps their names apart (sticky, as /tmp) and
    // the next part stands in it, root's; what is still to be made must be
    // made where no one else may put anything first, nor change what root
    // makes there. Others are a group with a member besides root, every
    // user, or whom an access list names.
    QTest::addColumn<QString>("folder"); // under the test's folder
    QTest::addColumn<bool>("contents");  // what stands in it counts too
    QTest::addColumn<QStringList>("found"); // "path why", why the owner or how others may change it
    QTest::newRow("root's folder") << "roots" << false << QStringList();
    QTest::newRow("still to be made in root's folder") << "roots/.local/share" << false << QStringList();
    QTest::newRow("a user's home") << "home" << false << QStringList{"home daemon"};
    QTest::newRow("still to be made in a user's home") << "home/.local/share" << false << QStringList{"home daemon"};
    QTest::newRow("a user's link in root's folder open to all, to root's folder")
        << "open/users-link/x" << false << QStringList{"open/users-link daemon"};
    QTest::newRow("through root's link to a user's home") << "roots/link-to-home/x" << false
                                                          << QStringList{"home daemon"};
    QTest::newRow("a user's folder open to all, kept apart") << "sticky/x" << false << QStringList{"sticky daemon"};
    QTest::newRow("still to be made in root's folder open to all")
        << "open/.local" << false << QStringList{"open every user"};
    QTest::newRow("root's folder open to all, itself") << "open" << false << QStringList{"open every user"};
    QTest::newRow("through root's folder open to all, to root's") << "open/roots-inner/x" << false << QStringList();
    QTest::newRow("root's folder a group with members may change") << "group/x" << false
                                                                   << QStringList{"group group"};
    QTest::newRow("root's folder root's own group may change") << "roots-group/x" << false << QStringList();
    QTest::newRow("root's folder a user's access entry lets change")
        << "access/x" << false << QStringList{"access access list: daemon"};
    QTest::newRow("still to be made in root's folder whose default entries let a user change it")
        << "defaults/.local" << false << QStringList{"defaults default access list: daemon"};
    QTest::newRow("root's folder whose default entries let a user change what is made in it")
        << "defaults" << false << QStringList{"defaults default access list: daemon"};
    // Every place at fault, not only the first: the look goes on past a
    // folder others may change.
    QTest::newRow("a member's file in a folder a group may change")
        << "group-data" << true << QStringList{"group-data group", "group-data/NESbackup.txt daemon"};
    QTest::newRow("a member's file in root's folder") << "shared-data" << true
                                                      << QStringList{"shared-data/NESbackup.txt daemon"};
    QTest::newRow("root's link in root's folder, to a user's file")
        << "links-out" << true << QStringList{"home daemon"};
}

void TestStartup::whatKeepsAFolderFromBeingRootsAlone()
{
    QFETCH(QString, folder);
    QFETCH(bool, contents);
    QFETCH(QStringList, found);
    if (::geteuid() != 0)
        QSKIP("folders of other users need root");
    const UsersHome users;
    QVERIFY(users.made);
    gid_t group = 0;
    QString groupName;
    QString members;
    if (!aGroupWithMembers(&group, &groupName, &members))
        QSKIP("the user database has no group with members");
    const QDir top(users.dir.path());
    const auto native = [&](const QString &name) { return QFile::encodeName(top.filePath(name)); };
    const auto mode = [&](const QString &name, mode_t bits) { return ::chmod(native(name).constData(), bits) == 0; };
    for (const char *made : {"roots", "open/roots-inner", "group/x", "roots-group/x", "access/x", "defaults",
                             "shared-data", "links-out", "group-data"})
        QVERIFY(top.mkpath(QString::fromLatin1(made)));
    QVERIFY(mode("open", 01777) && mode("group", 02775) && mode("roots-group", 02775) && mode("shared-data", 0700) &&
            mode("links-out", 0700) && mode("group-data", 02775));
    QCOMPARE(::chown(native("group").constData(), 0, group), 0);
    QCOMPARE(::chown(native("group-data").constData(), 0, group), 0);
    QVERIFY(users.give(top.filePath("group-data/NESbackup.txt"), QByteArray("a member's\r\n")));
    // Entries that let the user write, the mask letting them.
    QVERIFY(test::setAccessList(top.filePath("access"), test::accessList(0775, {{users.user, 7}})));
    QCOMPARE(::setxattr(native("defaults").constData(), "system.posix_acl_default",
                        test::accessList(0775, {{users.user, 7}}).constData(),
                        size_t(test::accessList(0775, {{users.user, 7}}).size()), 0),
             0);
    QVERIFY(users.give(top.filePath("sticky")) && mode("sticky", 01777));
    QVERIFY(users.give(top.filePath("shared-data/NESbackup.txt"), QByteArray("a member's\r\n")));
    QVERIFY(users.give(users.home + "/NES.txt", QByteArray("the user's\r\n")));
    QVERIFY(QFile::link(top.filePath("roots"), top.filePath("open/users-link")) &&
            users.giveLink(top.filePath("open/users-link")));
    QVERIFY(QFile::link(users.home, top.filePath("roots/link-to-home")));
    QVERIFY(QFile::link(users.home + "/NES.txt", top.filePath("links-out/NES.txt")));

    const QByteArray path = native(folder);
    QStringList told;
    for (const NotRootsAlone &place : notRootsAlone({path}, contents ? QList<QByteArray>{path} : QList<QByteArray>{})) {
        QString why;
        switch (place.why) {
        case NotRootsAlone::Why::AnotherUsers:
            why = QString::fromLocal8Bit(::getpwuid(place.owner)->pw_name);
            break;
        case NotRootsAlone::Why::GroupMayChange:
            why = place.group == group ? QStringLiteral("group") : QStringLiteral("another group");
            break;
        case NotRootsAlone::Why::EveryUserMayChange:
            why = QStringLiteral("every user");
            break;
        case NotRootsAlone::Why::AccessList:
        case NotRootsAlone::Why::DefaultAccessList: {
            QStringList named;
            for (const uid_t user : place.users)
                named << QString::fromLocal8Bit(::getpwuid(user)->pw_name);
            why = QStringLiteral("%1access list: %2")
                      .arg(place.why == NotRootsAlone::Why::DefaultAccessList ? QStringLiteral("default ")
                                                                               : QString(),
                           named.join(','));
            break;
        }
        case NotRootsAlone::Why::AccessListNotRead:
        case NotRootsAlone::Why::DefaultAccessListNotRead:
            why = QStringLiteral("not read");
            break;
        }
        told << top.relativeFilePath(QFile::decodeName(place.path)) + QLatin1Char(' ') + why;
    }
    told.sort();
    QCOMPARE(told.join('|'), found.join('|'));
}

void TestStartup::rootEndsWhereAFolderIsNotRootsAlone_data()
{
    // The real program started by root (sudo keeping HOME or an XDG_
    // variable, a share, /tmp) on folders that are not root's alone: it
    // says which, whose, and how to start instead, never to change a folder
    // that others use as it is meant to be used.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("lines");   // what the message names, "@" the test's folder
    QTest::addColumn<QString>("instead"); // how to start instead
    QTest::newRow("a user's home") << "home"
                                   << "\n@/home (the user daemon's)" << kAsTheUser.arg("daemon");
    QTest::newRow("a user's home with root's data home") << "home, root's data"
                                                         << "\n@/home (the user daemon's)" << kAsTheUser.arg("daemon");
    QTest::newRow("root's home open to all, .local still to be made")
        << "open home" << "\n@/open (root's, but every user may put files in it)" << kRootsOwn;
    QTest::newRow("/tmp as the home") << "tmp"
                                      << "\n/tmp (root's, but every user may put files in it)" << kRootsOwn;
    QTest::newRow("a data home of a user's") << "data"
                                             << "\n@/home (the user daemon's)" << kAsTheUser.arg("daemon");
    QTest::newRow("a cache home of a user's") << "cache"
                                              << "\n@/home (the user daemon's)" << kAsTheUser.arg("daemon");
    // The user's own settings for Qt's messages stand there: none of them
    // is read, nor printed.
    QTest::newRow("a config home of a user's") << "config"
                                               << "\n@/home (the user daemon's)" << kAsTheUser.arg("daemon");
    QTest::newRow("a collection a group shares")
        << "group" << "\n@/group (root's, but the group %1 may change it: its members are %2)"
        << kRootsOwn + kGroupsMembers;
    QTest::newRow("a home on a share that maps root to nobody")
        << "nobody" << "\n@/nobody (the user nobody's: this looks like a network share that maps root to nobody)"
        << kRootsOwn;
    QTest::newRow("root's home whose default entries let a user change what is made in it")
        << "defaults"
        << "\n@/roots (root's, but its default access list lets other users change what is made in it: the user "
           "daemon)"
        << kRootsOwn;
}

void TestStartup::rootEndsWhereAFolderIsNotRootsAlone()
{
    // It ends at once with status 1, its one message all it prints, having
    // made nothing anywhere: not its folders, not what the libraries
    // beneath it would make (a cache, fonts' lists), and having read
    // nothing there.
    QFETCH(QString, kind);
    QFETCH(QString, lines);
    QFETCH(QString, instead);
    if (::geteuid() != 0)
        QSKIP("folders of other users need root");
    const UsersHome users;
    QVERIFY(users.made);
    gid_t group = 0;
    QString groupName;
    QString members;
    if (kind == QLatin1String("group") && !aGroupWithMembers(&group, &groupName, &members))
        QSKIP("the user database has no group with members");
    const QDir top(users.dir.path());
    QVERIFY(top.mkpath("roots") && top.mkpath("open") && top.mkpath("group"));
    QVERIFY(::chmod(QFile::encodeName(top.filePath("roots")).constData(), 0700) == 0);
    QVERIFY(::chmod(QFile::encodeName(top.filePath("open")).constData(), 01777) == 0);
    QVERIFY(::chown(QFile::encodeName(top.filePath("group")).constData(), 0, group) == 0);
    QVERIFY(::chmod(QFile::encodeName(top.filePath("group")).constData(), 02775) == 0);
    const UsersHome nobodys("nobody");
    QVERIFY(nobodys.made);
    QVERIFY(QFile::rename(nobodys.home, top.filePath("nobody")));
    // The user's own settings for Qt's messages, which would fill root's
    // terminal once read.
    QVERIFY(users.give(users.home + "/.config/QtProject"));
    QVERIFY(users.give(users.home + "/.config/QtProject/qtlogging.ini", QByteArray("[Rules]\n*=true\n")));
    const QString roots = top.filePath("roots");
    QProcessEnvironment environment = rootsEnvironment(roots);
    if (kind == QLatin1String("home") || kind == QLatin1String("home, root's data")) {
        environment.insert(QStringLiteral("HOME"), users.home);
        if (kind == QLatin1String("home, root's data")) {
            environment.insert(QStringLiteral("XDG_DATA_HOME"), roots + "/share");
            environment.insert(QStringLiteral("XDG_STATE_HOME"), roots + "/state");
        }
    } else if (kind == QLatin1String("open home")) {
        environment.insert(QStringLiteral("HOME"), top.filePath("open"));
    } else if (kind == QLatin1String("tmp")) {
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    } else if (kind == QLatin1String("data")) {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), users.home + "/share");
    } else if (kind == QLatin1String("cache")) {
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), users.home + "/.cache");
    } else if (kind == QLatin1String("config")) {
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), users.home + "/.config");
    } else if (kind == QLatin1String("group")) {
        environment.insert(QStringLiteral("XDG_DATA_HOME"), top.filePath("group"));
    } else if (kind == QLatin1String("nobody")) {
        environment.insert(QStringLiteral("HOME"), top.filePath("nobody"));
    } else {
        QCOMPARE(::setxattr(QFile::encodeName(roots).constData(), "system.posix_acl_default",
                            test::accessList(0770, {{users.user, 7}}).constData(),
                            size_t(test::accessList(0770, {{users.user, 7}}).size()), 0),
                 0);
    }
    const bool tmpHadLocal = QFileInfo::exists(QStringLiteral("/tmp/.local"));
    const QStringList before = everythingUnder(top.path());
    const RootsStart start = startAsRoot(environment);
    QCOMPARE(start.status, 1);
    QCOMPARE(QString::fromLocal8Bit(start.out), QString());
    QString named = QString(lines).replace(QLatin1Char('@'), top.path());
    if (kind == QLatin1String("group"))
        named = named.arg(groupName, members);
    QCOMPARE(QString::fromLocal8Bit(start.err), kRefusalStart + named + kRefusalEnd.arg(instead));
    QCOMPARE(everythingUnder(top.path()), before);
    QCOMPARE(QFileInfo::exists(QStringLiteral("/tmp/.local")), tmpHadLocal);
}

void TestStartup::rootStartedOnAUsersHomeMakesNothingThere_data()
{
    // Root started with a user's home (sudo keeping HOME): it ends before
    // it makes anything there, so that the user's next start of their own
    // finds their home as they left it, and says nothing.
    QTest::addColumn<QStringList>("there"); // folders of the user's already in the home
    QTest::newRow("a home with no ~/.local") << QStringList();
    QTest::newRow("a home with ~/.local/share") << QStringList{".local", ".local/share"};
}

void TestStartup::rootStartedOnAUsersHomeMakesNothingThere()
{
    QFETCH(QStringList, there);
    if (::geteuid() != 0)
        QSKIP("starting as root on another user's home needs root");
    const UsersHome users;
    QVERIFY(users.made);
    for (const QString &folder : there)
        QVERIFY(users.give(users.home + '/' + folder));
    const QStringList before = everythingUnder(users.home);
    const RootsStart start = startAsRoot(rootsEnvironment(users.home));
    QCOMPARE(start.status, 1);
    QVERIFY2(QString::fromLocal8Bit(start.err).startsWith(kRefusalStart), start.err.constData());
    QCOMPARE(everythingUnder(users.home), before);

    // The user's own start, and an export of theirs, noted in their state
    // folder.
    const test::EnvironmentSetting homeVariable("HOME", QFile::encodeName(users.home));
    const test::EnvironmentSetting data("XDG_DATA_HOME", {}, false);
    const test::EnvironmentSetting state("XDG_STATE_HOME", {}, false);
    test::SystemTempDir install;
    QCOMPARE(::chmod(QFile::encodeName(install.path()).constData(), 0755), 0);
    QStringList shown;
    bool noted = false;
    {
        test::FrameWorld world;
        setInstallFolder(install.path());
        {
            const test::ActingAsUser acting(users.user);
            QVERIFY(acting.ok());
            Frame frame;
            InstanceLock lock(dataFolder());
            if (!startProgram(lock, frame))
                shown << "the start ended";
            QString why;
            noted = NoteExport(users.home + "/NES-export.txt", &why) != nullptr;
            if (!noted)
                shown << why;
        }
        for (const auto &message : world.messages.shown)
            shown << message.text;
    }
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral("\n--\n"))));
    QVERIFY(noted);
    QVERIFY(QFileInfo(users.home + "/.local/share/DediredoHoardlin/NES.txt").isFile());
}

void TestStartup::rootsLibrariesAreLedByNothingOfAUsers_data()
{
    // Root started with its own home from a user's folder, in an
    // environment the user handed on (su without -l, sudo -E): a relative
    // XDG folder, which the libraries beneath would take in the user's
    // folder; the media back end's plugin folder, plugin scanner and
    // registry named in the user's folder. The user's code never runs, and
    // nothing of root's is made in the user's folder; the start says in one
    // line what it left out, and runs with root's own folders.
    QTest::addColumn<QStringList>("variables"); // NAME=value, "@" the user's folder
    QTest::addColumn<QString>("told");          // the start's one line
    QTest::newRow("relative XDG folders")
        << QStringList{"XDG_DATA_HOME=data", "XDG_CACHE_HOME=cache", "XDG_CONFIG_HOME=config",
                       "XDG_STATE_HOME=state"}
        << kSetAside + QStringLiteral("XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME.\n");
    // What the loader acts on is named as used already.
    QTest::newRow("the media back end's variables naming the user's folder")
        << QStringList{"GST_PLUGIN_PATH=@/data/gstreamer-1.0/plugins", "GST_PLUGIN_SCANNER=@/scanner",
                       "GST_REGISTRY=@/registry.bin", "QT_PLUGIN_PATH=@/plugins", "LD_LIBRARY_PATH=@",
                       "XDG_DATA_DIRS=@/share:/usr/share", "PATH=@/bin:/usr/bin:/bin"}
        << kSetAside +
            QStringLiteral("GST_PLUGIN_PATH, GST_PLUGIN_SCANNER, GST_REGISTRY, LD_LIBRARY_PATH, PATH's @/bin, "
                           "QT_PLUGIN_PATH, XDG_DATA_DIRS's @/share.") +
            kUsedByTheLoader.arg("LD_LIBRARY_PATH") + '\n';
    // A folder given many times is named once, with how many; many folders,
    // the first few by name and the rest counted: the line stays short.
    QTest::newRow("PATH with a folder of everyone's 25,000 times")
        << QStringList{QStringLiteral("PATH=") + QStringLiteral("/tmp:").repeated(25000) + QStringLiteral("/usr/bin")}
        << kSetAside + QStringLiteral("PATH's /tmp (25000 times).\n");
    QTest::newRow("PATH with twelve folders of the user's")
        << QStringList{QStringLiteral("PATH=@/1:@/2:@/3:@/4:@/5:@/6:@/7:@/8:@/9:@/10:@/11:@/12:@/1:/usr/bin")}
        << kSetAside + QStringLiteral("4 other folders of PATH's, PATH's @/1 (2 times), PATH's @/2, PATH's @/3, "
                                      "PATH's @/4, PATH's @/5, PATH's @/6, PATH's @/7, PATH's @/8.\n");
    // A library that reads the environment as it loads, before main()
    // (Qt's media library reads the logging settings so on Debian 13): it
    // finds none of what root was handed, and past the end of the
    // environment it finds the auxiliary vector as the system put it. Its
    // own variable, which none of the program's libraries reads, goes
    // unnamed.
    QTest::newRow("a library that reads the environment as it loads")
        << QStringList{QStringLiteral("LD_PRELOAD=" HOARDLIN_READS_AS_IT_LOADS), "HOARDLIN_READ_AS_IT_LOADS=@"}
        << kSetAside + QStringLiteral("LD_PRELOAD.") + kUsedByTheLoader.arg("LD_PRELOAD") + '\n';
}

void TestStartup::rootsLibrariesAreLedByNothingOfAUsers()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, told);
    if (::geteuid() != 0)
        QSKIP("a folder of another user needs root");
    const UsersHome users;
    QVERIFY(users.made);
    const QString folder = users.home;
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    // What the user put there to be run or read by root's libraries: a
    // plugin (any file of that name is tried), a scanner that marks that it
    // ran, a plugin folder and programs.
    QVERIFY(users.give(folder + "/data/gstreamer-1.0/plugins"));
    QVERIFY(users.give(folder + "/data/gstreamer-1.0/plugins/libgstevil.so", QByteArray("not a library")));
    QVERIFY(users.give(folder + "/scanner", QByteArray("#!/bin/sh\ntouch \"$(dirname \"$0\")/it-ran\"\nexit 1\n")));
    QCOMPARE(::chmod(QFile::encodeName(folder + "/scanner").constData(), 0755), 0);
    QVERIFY(users.give(folder + "/plugins/platforms"));
    QVERIFY(users.give(folder + "/bin"));
    QVERIFY(users.give(folder + "/share/hoardlin"));
    const QStringList before = everythingUnder(folder);
    const test::SystemTempDir roots;
    QProcessEnvironment environment = rootsEnvironment(roots.path());
    for (const QString &variable : variables) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        environment.insert(variable.left(equals), variable.mid(equals + 1).replace(QLatin1Char('@'), folder));
    }
    if (environment.contains(QStringLiteral("LD_PRELOAD"))) {
        // A sanitized build: the library comes before the sanitizer's own.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (sanitizer.isEmpty() ? QString() : sanitizer + ':') + "verify_asan_link_order=0");
    }

    const RootsStart start = startAsRoot(environment, folder);
    QCOMPARE(start.status, -1); // it ran, on root's own folders
    QVERIFY(QFileInfo(roots.path() + "/.local/share/DediredoHoardlin/NES.txt").isFile());
    QCOMPARE(everythingUnder(folder), before);
    const QString expected = QString(told).replace(QLatin1Char('@'), folder);
    QVERIFY2(QString::fromLocal8Bit(start.err).startsWith(expected), start.err.constData());
}

void TestStartup::rootsOwnEarlierStartIsNoReasonToRefuse()
{
    // Root with a umask that lets its group write, twice: the first start
    // (and the libraries beneath it) make folders in root's home that no
    // one else may change, so that the second start goes on too.
    if (::geteuid() != 0)
        QSKIP("a start as root needs root");
    const test::SystemTempDir roots;
    const QProcessEnvironment environment = rootsEnvironment(roots.path());
    for (int start = 1; start <= 2; ++start) {
        const RootsStart started = startAsRoot(environment, {}, QStringLiteral("002"));
        QVERIFY2(started.status == -1,
                 qPrintable(QStringLiteral("start %1: %2").arg(start).arg(QString::fromLocal8Bit(started.err))));
        for (const QString &made : everythingUnder(roots.path())) {
            const mode_t mode = made.section(QLatin1Char(' '), -1).toUInt(nullptr, 8);
            QVERIFY2(made.section(QLatin1Char(' '), -3, -3) == QLatin1String("l") || (mode & 022) == 0,
                     qPrintable(made));
        }
    }
}

void TestStartup::rootsRefusalNamesEveryPlaceAndAdvisesAsFits_data()
{
    // The real program started by root on folders that are not root's
    // alone: one message names every one at fault, and advises as fits
    // each: as the user whose folder it is; a collection a group shares, as
    // one of its members; root's own home (as the user database names it),
    // where it is at fault itself, made root's alone, never "sudo -H", which
    // leads back to it. An access list's entries are named.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("lines");   // what the message names, "@" the test's folder, "~" root's own home
    QTest::addColumn<QString>("instead"); // how to start instead
    QTest::newRow("a home open to all, a group's data home, a user's cache home")
        << "several"
        << "\n@/open (root's, but every user may put files in it)"
           "\n@/group (root's, but the group %1 may change it: its members are %2)"
           "\n@/home (the user daemon's)"
        << kAsTheUser.arg("daemon") + kGroupsMembers;
    QTest::newRow("root's own home a group may change")
        << "own home" << "\n~ (root's, but the group %1 may change it: its members are %2)"
        << kRootsOwnNotItsHome + kRootsOwnHomeAtFault;
    QTest::newRow("a home whose access list lets a user change it")
        << "access list" << "\n@/roots (root's, but its access list lets other users change it: the user daemon)"
        << kRootsOwn;
}

void TestStartup::rootsRefusalNamesEveryPlaceAndAdvisesAsFits()
{
    QFETCH(QString, kind);
    QFETCH(QString, lines);
    QFETCH(QString, instead);
    if (::geteuid() != 0)
        QSKIP("folders of other users need root");
    const UsersHome users;
    QVERIFY(users.made);
    gid_t group = 0;
    QString groupName;
    QString members;
    if (kind != QLatin1String("access list") && !aGroupWithMembers(&group, &groupName, &members))
        QSKIP("the user database has no group with members");
    const struct passwd *root = ::getpwuid(0);
    QVERIFY(root && root->pw_dir[0] == '/');
    const QString rootsOwnHome = QFile::decodeName(root->pw_dir);
    QString inOwnMounts;
    if (kind == QLatin1String("own home")) {
        // Root's own home is hidden behind the test's folder, in the
        // program's own mounts.
        if (const QString why = ownMountsUnavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        if (test::realProgram().startsWith(rootsOwnHome + QLatin1Char('/')))
            QSKIP("the program stands in root's own home, which this case hides");
        inOwnMounts = QStringLiteral("mount --bind '%1' '%2'").arg(users.dir.filePath("group"), rootsOwnHome);
    }
    const QDir top(users.dir.path());
    QVERIFY(top.mkpath("roots") && top.mkpath("open") && top.mkpath("group"));
    QCOMPARE(::chmod(QFile::encodeName(top.filePath("roots")).constData(), 0770), 0);
    QCOMPARE(::chmod(QFile::encodeName(top.filePath("open")).constData(), 01777), 0);
    QCOMPARE(::chown(QFile::encodeName(top.filePath("group")).constData(), 0, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(top.filePath("group")).constData(), 02775), 0);
    QProcessEnvironment environment = rootsEnvironment(top.filePath("roots"));
    if (kind == QLatin1String("several")) {
        environment.insert(QStringLiteral("HOME"), top.filePath("open"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), top.filePath("group"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), users.home + "/.cache");
    } else if (kind == QLatin1String("own home")) {
        environment.insert(QStringLiteral("HOME"), rootsOwnHome);
    } else {
        QVERIFY(test::setAccessList(top.filePath("roots"), test::accessList(0770, {{users.user, 7}})));
    }
    const QStringList before = everythingUnder(top.path());
    const RootsStart start = startAsRoot(environment, {}, QStringLiteral("022"), inOwnMounts);
    QCOMPARE(start.status, 1);
    QString named = QString(lines).replace(QLatin1Char('@'), top.path()).replace(QLatin1Char('~'), rootsOwnHome);
    if (named.contains(QLatin1String("%1")))
        named = named.arg(groupName, members);
    QCOMPARE(QString::fromLocal8Bit(start.err),
             kRefusalStart + named + kRefusalEnd.arg(QString(instead).replace(QLatin1String("%1"), rootsOwnHome)));
    QCOMPARE(everythingUnder(top.path()), before);
}

void TestStartup::rootLooksAtItsFoldersWithoutProc_data()
{
    // Root in a tree without /proc (a plain chroot, a container that
    // mounts none): its look at its folders reads their access lists all
    // the same, through the folders it holds. Its own folders: it starts,
    // and says nothing; a home whose access list lets a user change it:
    // that user is named, not that the list could not be read.
    QTest::addColumn<bool>("accessList");
    QTest::newRow("root's own folders") << false;
    QTest::newRow("a home whose access list lets a user change it") << true;
}

void TestStartup::rootLooksAtItsFoldersWithoutProc()
{
    QFETCH(bool, accessList);
    if (::geteuid() != 0)
        QSKIP("taking /proc away needs root");
    if (const QString why = ownMountsUnavailable(); !why.isEmpty())
        QSKIP(qPrintable(why));
    const UsersHome users;
    QVERIFY(users.made);
    const QString roots = users.dir.filePath("roots");
    QVERIFY(QDir().mkpath(roots));
    QCOMPARE(::chmod(QFile::encodeName(roots).constData(), 0770), 0);
    if (accessList)
        QVERIFY(test::setAccessList(roots, test::accessList(0770, {{users.user, 7}})));
    const RootsStart start = startAsRoot(rootsEnvironment(roots), {}, QStringLiteral("022"),
                                         QStringLiteral("umount -l /proc && test ! -e /proc/self"));
    if (!accessList) {
        QVERIFY2(start.status == -1, start.err.constData()); // running, on root's own folders
        QVERIFY(QFileInfo(roots + "/.local/share/DediredoHoardlin/NES.txt").isFile());
        QVERIFY2(!start.err.contains("hoardlin:"), start.err.constData());
        return;
    }
    QCOMPARE(start.status, 1);
    // What the program says, without what a sanitizer's runtime says of
    // its own where /proc is away ("==pid==WARNING: ...").
    QString said = QString::fromLocal8Bit(start.err);
    said.remove(QRegularExpression(QStringLiteral("^==[0-9]+==[^\n]*\n"), QRegularExpression::MultilineOption));
    QCOMPARE(said, kRefusalStart +
                       QStringLiteral("\n%1 (root's, but its access list lets other users change it: the user daemon)")
                           .arg(roots) +
                       kRefusalEnd.arg(kRootsOwn));
}

void TestStartup::aShellsOwnVariablesAreNotNamedToRoot()
{
    // Root's everyday shell, a container's: forty variables none of the
    // program's libraries reads. They go, unnamed: a start says nothing of
    // them, and a wrong command line gets its one line alone.
    if (::geteuid() != 0)
        QSKIP("a start as root needs root");
    const test::SystemTempDir roots;
    QProcessEnvironment environment = rootsEnvironment(roots.path());
    const QStringList shells{"SHLVL=1", "OLDPWD=/", "_=/usr/bin/hoardlin", "HOSTNAME=builder", "container=podman",
                             "DEBIAN_FRONTEND=noninteractive", "HISTSIZE=1000", "HISTFILESIZE=2000",
                             "HISTCONTROL=ignoreboth", "LS_COLORS=rs=0:di=01;34:ln=01;36",
                             "LESSOPEN=| /usr/bin/lesspipe %s", "LESSCLOSE=/usr/bin/lesspipe %s %s",
                             "MAIL=/var/mail/root", "SHELL=/bin/bash", "EDITOR=vi", "PAGER=less",
                             "JAVA_HOME=/usr/lib/jvm/default", "GOPATH=/go", "CARGO_HOME=/usr/local/cargo",
                             "RUSTUP_HOME=/usr/local/rustup", "CI=true", "SSH_CLIENT=10.0.0.1 5000 22",
                             "SSH_CONNECTION=10.0.0.1 5000 10.0.0.2 22", "SSH_TTY=/dev/pts/0", "COLUMNS=120",
                             "LINES=40", "PS1=# ", "VIRTUAL_ENV=/opt/venv", "NODE_VERSION=20", "YARN_VERSION=1"};
    for (const QString &variable : shells)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    for (int i = environment.keys().size(); i < 60; ++i)
        environment.insert(QStringLiteral("BUILD_STEP_%1").arg(i), QStringLiteral("/builds/step/%1").arg(i));

    QProcess wrong;
    wrong.setProcessEnvironment(environment);
    wrong.start(test::realProgram(), {QStringLiteral("--bogus")});
    QVERIFY(wrong.waitForFinished(20000));
    QCOMPARE(wrong.exitCode(), 2);
    QCOMPARE(QString::fromLocal8Bit(wrong.readAllStandardError()),
             QStringLiteral("hoardlin: Unknown option 'bogus'. \"hoardlin --help\" lists the options.\n"));

    const RootsStart start = startAsRoot(environment);
    QVERIFY2(start.status == -1, start.err.constData());
    QVERIFY2(!start.err.contains("Started by root"), start.err.constData());
}

void TestStartup::rootKeepsAndHandsOnEachNameOnce()
{
    // An environment handed over literally: a name twice (the second copy
    // another user's), entries without "=". What root keeps, and what a
    // program it starts gets, holds each name once, the copy the program
    // looked at (the first, as the C library reads it), and nothing without
    // "="; the line names each, by its own name. And root's program reads
    // none of the desktop's settings.
    if (::geteuid() != 0)
        QSKIP("root's environment is settled only for root");
    QString failure;
    const QByteArray told = test::returnedByAChild(
        []() -> QByteArray {
            static char display[] = "DISPLAY=:82", hersDisplay[] = "DISPLAY=:81", path[] = "PATH=/usr/bin:/bin",
                        hersPath[] = "PATH=/tmp", preload[] = "LD_PRELOAD", plugins[] = "GST_PLUGIN_PATH",
                        shells[] = "SHLVL", again[] = "SHLVL=2", term[] = "TERM=xterm", hersTerm[] = "TERM=dumb";
            static char *handed[] = {display, hersDisplay, path, hersPath, preload, plugins, shells,
                                     again,   term,        hersTerm, nullptr};
            environ = handed;
            QGuiApplication::setDesktopSettingsAware(true);
            QByteArray result = keepRootsEnvironment().toUtf8() + '\n';
            result += QGuiApplication::desktopSettingsAware() ? "reads the desktop's settings\n" : "";
            // What a program it starts gets.
            std::FILE *child = ::popen("/usr/bin/env", "r");
            if (!child)
                return "env did not start";
            char line[4096];
            QList<QByteArray> lines;
            // (The shell popen runs it through adds its own PWD.)
            while (std::fgets(line, sizeof line, child))
                if (!QByteArray(line).startsWith("PWD="))
                    lines << QByteArray(line);
            ::pclose(child);
            std::sort(lines.begin(), lines.end());
            return result + lines.join();
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QStringList handedOn{"DBUS_SESSION_BUS_ADDRESS=disabled:", "DISPLAY=:82", "PATH=/usr/bin:/bin", "TERM=xterm"};
    // With none named, root's session's runtime folder, where it stands;
    // else the one Qt would make, in the temporary folder (no TMPDIR: /tmp),
    // made private, and kept as the start goes on.
    if (test::statOf(QStringLiteral("/run/user/0")).st_uid == 0 && QFileInfo(QStringLiteral("/run/user/0")).isDir()) {
        handedOn << QStringLiteral("XDG_RUNTIME_DIR=/run/user/0");
    } else {
        const struct stat made = test::statOf(QStringLiteral("/tmp/runtime-root"));
        QVERIFY(S_ISDIR(made.st_mode) && made.st_uid == 0 && (made.st_mode & 0777) == 0700);
        handedOn << QStringLiteral("XDG_RUNTIME_DIR=/tmp/runtime-root");
    }
    QCOMPARE(QString::fromUtf8(told).split(QLatin1Char('\n')),
             QStringList{QStringLiteral("Started by root, Dediredo Hoardlin leaves out of its environment what would "
                                        "change what it or its libraries do: DISPLAY (named 2 times), "
                                        "GST_PLUGIN_PATH (with no \"=\"), LD_PRELOAD (with no \"=\"), PATH (named "
                                        "2 times), TERM (named 2 times).")} +
                 handedOn + QStringList{QString()});
}

void TestStartup::onlyRootsStartChangesTheUmask_data()
{
    // The step before any library runs makes root's umask 022, so that
    // nothing root makes is open to others to change; an ordinary user's
    // umask is theirs, 077 staying 077.
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("umask"); // as the program runs
    QTest::newRow("root") << true << "0022";
    QTest::newRow("an ordinary user") << false << "0077";
}

void TestStartup::onlyRootsStartChangesTheUmask()
{
    QFETCH(bool, root);
    QFETCH(QString, umask);
    if (::geteuid() != 0)
        QSKIP("starting the program as root and as another user needs root");
    // The other user starts the program where it was built: every folder
    // above it must be open to them.
    for (QString above = QFileInfo(test::realProgram()).path(); !root && above != QStringLiteral("/");
         above = QFileInfo(above).path()) {
        if ((test::statOf(above).st_mode & 0001) == 0)
            QSKIP(qPrintable(above + QStringLiteral(" is out of other users' reach")));
    }
    const UsersHome users;
    QVERIFY(users.made);
    const test::SystemTempDir roots;
    const QString home = root ? roots.path() : users.home;
    QProcess program;
    program.setProcessEnvironment(rootsEnvironment(home));
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList command{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("umask 077 && exec \"$0\""),
                        test::realProgram()};
    if (!root)
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(users.user),
                              QStringLiteral("--regid=%1").arg(users.group), QStringLiteral("--clear-groups")} +
            command;
    program.start(command.first(), command.mid(1));
    QVERIFY(program.waitForStarted(20000));
    const auto stop = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished(10000);
    });
    // Running: it has made its lists.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return QFileInfo::exists(home + "/.local/share/DediredoHoardlin/Amiibo3ds.txt") ||
                         program.state() != QProcess::Running;
                 },
                 30000),
             program.readAllStandardError().constData());
    QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
    const QByteArray status = test::readBytes(QStringLiteral("/proc/%1/status").arg(program.processId()));
    const qsizetype at = status.indexOf("\nUmask:\t");
    QVERIFY2(at >= 0, status.constData());
    QCOMPARE(QString::fromLatin1(status.mid(at + 8, 4)), umask);
}

namespace {

// The folder whose access list a case makes unreadable, and which list.
ino_t g_unreadFolder = 0;
const char *g_unreadList = nullptr;

int accessListUnread(int folder, const char *attribute)
{
    struct stat info {};
    return ::fstat(folder, &info) == 0 && info.st_ino == g_unreadFolder && std::strcmp(attribute, g_unreadList) == 0
        ? EIO
        : 0;
}

} // namespace

void TestStartup::anAccessListNotReadIsNotRootsAlone_data()
{
    // A folder root would use whose access list (or, where root would make
    // something in it, its default access list) cannot be read: who else
    // may change it is not known, and it counts as not root's alone, told
    // so with the system's reason.
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("made"); // root's folder stands; else it is still to be made in it
    QTest::newRow("its access list") << "system.posix_acl_access" << true;
    QTest::newRow("its default access list, where root's folder is to be made")
        << "system.posix_acl_default" << false;
}

void TestStartup::anAccessListNotReadIsNotRootsAlone()
{
    QFETCH(QString, list);
    QFETCH(bool, made);
    if (::geteuid() != 0)
        QSKIP("root's look is root's");
    const test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("roots");
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    g_unreadFolder = info.st_ino;
    const QByteArray attribute = list.toLatin1();
    g_unreadList = attribute.constData();
    SetAccessListReadCallForTesting(&accessListUnread);
    const auto unset = qScopeGuard([] { SetAccessListReadCallForTesting(nullptr); });
    const QByteArray looked = QFile::encodeName(made ? folder : folder + "/data");
    const QList<NotRootsAlone> found = notRootsAlone({looked}, {});
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.constFirst().path, QFile::encodeName(folder));
    QCOMPARE(found.constFirst().why, made ? NotRootsAlone::Why::AccessListNotRead
                                          : NotRootsAlone::Why::DefaultAccessListNotRead);
    QCOMPARE(found.constFirst().error, EIO);
    QVERIFY(rootsRefusal(found, {}).contains(QStringLiteral("could not be read (%1)").arg(qt_error_string(EIO))));
}

void TestStartup::aChainOfLinksThroughASharedFolderLeadsNowhere_data()
{
    // A member's folder of the program's is her link to a name in a folder
    // her group shares (root's, 2775); another member put a link to a folder
    // of his, open to all, in that name's place. Each link is looked at as
    // itself before it is followed: the second is another member's, in a
    // folder others may change, and is not followed. Nothing is made in his
    // folder: no data folder, no list, no guard, no note of an export.
    QTest::addColumn<QString>("home"); // the XDG_ variable that is her link
    QTest::newRow("the data folder") << "XDG_DATA_HOME";
    QTest::newRow("the state folder") << "XDG_STATE_HOME";
}

void TestStartup::aChainOfLinksThroughASharedFolderLeadsNowhere()
{
    QFETCH(QString, home);
    if (::geteuid() != 0)
        QSKIP("two members of a group need root to set up");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString shared = dir.filePath("shared");
    const QString his = dir.filePath("his");
    const QString hers = dir.filePath("hers");
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(his) && QDir().mkdir(hers));
    QCOMPARE(::chown(QFile::encodeName(shared).constData(), 0, kSharedGroup), 0);
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
    QCOMPARE(::chown(QFile::encodeName(his).constData(), kAnotherMember.uid, kAnotherMember.gid), 0);
    QCOMPARE(::chmod(QFile::encodeName(his).constData(), 0777), 0);
    QCOMPARE(::chown(QFile::encodeName(hers).constData(), kMember.uid, kMember.gid), 0);
    const QString herLink = hers + "/data";
    const QString hisLink = shared + "/herdata";
    QCOMPARE(::symlink(QFile::encodeName(hisLink).constData(), QFile::encodeName(herLink).constData()), 0);
    QCOMPARE(::lchown(QFile::encodeName(herLink).constData(), kMember.uid, kMember.gid), 0);
    QCOMPARE(::symlink(QFile::encodeName(his).constData(), QFile::encodeName(hisLink).constData()), 0);
    QCOMPARE(::lchown(QFile::encodeName(hisLink).constData(), kAnotherMember.uid, kAnotherMember.gid), 0);
    const QString refused = QStringLiteral("%1 is a link that user number %2 made in %3, a folder that other users "
                                           "may put files in. Such a link is not followed.")
                                .arg(hisLink)
                                .arg(kAnotherMember.uid)
                                .arg(shared);
    test::FrameWorld world;

    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&]() -> QByteArray {
            const bool data = home == QLatin1String("XDG_DATA_HOME");
            qputenv("XDG_DATA_HOME", QFile::encodeName(data ? herLink : hers + "/share"));
            qputenv("XDG_STATE_HOME", QFile::encodeName(data ? hers + "/state" : herLink));
            if (!become(kMember))
                return "could not become her";
            if (home == QLatin1String("XDG_STATE_HOME")) {
                QString why;
                if (!makeDataFolder(&why))
                    return "no data folder: " + why.toUtf8();
                QString kept;
                const bool noted = NoteExport(hers + "/NES-export.txt", &why) != nullptr;
                const bool typed =
                    KeepTypedText(QStringLiteral("NES.txt"), QStringLiteral("\u2022 Zelda"), std::nullopt, &kept, &why);
                return QByteArray(noted ? "noted" : "not noted") + (typed ? " kept" : " not kept") + '\n' +
                    why.toUtf8();
            }
            Frame frame;
            InstanceLock lock(dataFolder());
            if (startProgram(lock, frame))
                return "started";
            QByteArray shown;
            for (const auto &message : world.messages.shown)
                shown += message.text.toUtf8();
            return shown;
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (home == QLatin1String("XDG_DATA_HOME"))
        QCOMPARE(QString::fromUtf8(told),
                 QStringLiteral("Dediredo Hoardlin has no folder for your collection.\n\nThe data folder could not be "
                                "made:\n%1/DediredoHoardlin/\n%2\n\nThe program ends.")
                     .arg(herLink, refused));
    else
        QVERIFY2(told.startsWith("not noted not kept\n") && QString::fromUtf8(told).contains(refused),
                 told.constData());
    QCOMPARE(namesIn(his), QStringList());
}

void TestStartup::aRecordIsNeverWrittenThroughALink_data()
{
    // The start that first offers a copy records what the list held, beside
    // the copy; an earlier version recorded it in the state folder, where
    // it is still read. A link stands in the record's place, to a file of
    // the user's own. Nothing is written through it: the file stays as it
    // was, and the link stays a link.
    QTest::addColumn<bool>("beside");
    QTest::newRow("beside the copy") << true;
    QTest::newRow("in the state folder") << false;
}

void TestStartup::aRecordIsNeverWrittenThroughALink()
{
    QFETCH(bool, beside);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString list = dataFilePath("NES.txt");
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, twentyLines(QStringLiteral("Old"))));
    QVERIFY(test::writeBytes(list, twentyLines(QStringLiteral("Now"))));
    const QString records = home.copiesFolder() + "/offered";
    QVERIFY(QDir().mkpath(records));
    QCOMPARE(::chmod(QFile::encodeName(home.copiesFolder()).constData(), 0700), 0);
    QCOMPARE(::chmod(QFile::encodeName(records).constData(), 0700), 0);
    const QString place = QFileInfo(home.dataFolder()).canonicalFilePath() + "/.NES.txt.before-saving-a1B2c3";
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(place), QCryptographicHash::Sha256);
    const QString record = beside ? besideRecordOf(copy) : records + '/' + QString::fromLatin1(digest.toHex().left(32));
    const QString users = home.path() + "/users.txt";
    QVERIFY(test::writeBytes(users, "the user's own\n"));
    QVERIFY(QFile::link(users, record));

    QStringList shown;
    startAnswering({MessageAnswer::Cancel}, &shown);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(test::readBytes(users), QByteArray("the user's own\n"));
    QVERIFY(QFileInfo(record).isSymLink());
    if (!beside)
        QCOMPARE(namesIn(records), QStringList{QFileInfo(record).fileName()});
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
