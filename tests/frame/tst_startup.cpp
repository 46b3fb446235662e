// One running copy per data folder: the real program holds its folder, a
// second start on it ends without touching a file, a copy that was killed or
// a guard file left with anything in it keeps no start out, and a guard that
// cannot be taken is told as what it is. A save that was cut off midway is
// offered back at the next start.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "collection/CollectionFile.h"
#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "frame/Startup.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"

using namespace hoardlin;

namespace {

using Outcome = InstanceLock::Outcome;

// Every file under the folder with its bytes: what "touching" would change.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        contents.insert(path, test::readBytes(path));
    }
    return contents;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whether someone holds a lock on the file, asked without taking one.
bool lockedByAnother(const QString &path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = ::fcntl(handle, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(handle);
    return held;
}

// Sets or clears an environment variable for the life of the object.
class EnvironmentSetting {
public:
    EnvironmentSetting(const char *name, const QByteArray &value, bool set)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentSetting()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

const QString kAlreadyRunning = QStringLiteral("Dediredo Hoardlin is already running with the collection in\n%1\n\n"
                                               "Use the window that is open. This copy ends without changing "
                                               "anything.");

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void oneCopyPerDataFolder_data();
    void oneCopyPerDataFolder();
    void theRuntimeFolderDecidesNothing_data();
    void theRuntimeFolderDecidesNothing();
    void aRefusedStartMakesNoFile();
    void aKilledCopyLeavesTheFolderFree();
    void aLeftoverGuardFileKeepsNoStartOut_data();
    void aLeftoverGuardFileKeepsNoStartOut();
    void aGuardThatCannotBeTakenIsTold_data();
    void aGuardThatCannotBeTakenIsTold();
    void anInterruptedSaveIsOfferedBack_data();
    void anInterruptedSaveIsOfferedBack();
    void aSaveKilledMidwayIsOfferedBack_data();
    void aSaveKilledMidwayIsOfferedBack();

private:
    // Starts the real program on the test's data folder and waits until it
    // holds the folder.
    bool startRealProgram(QProcess &program, const QString &runtimeFolder);
};

bool TestStartup::startRealProgram(QProcess &program, const QString &runtimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (runtimeFolder.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    program.setProcessEnvironment(environment);
    program.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/hoardlin"));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    const auto made = [] {
        for (const QString &name : requiredDataFiles()) {
            if (!QFileInfo::exists(dataFilePath(name)))
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(made(), 20000);
    const QMap<QString, QByteArray> before = contentsOf(home.path());

    const EnvironmentSetting runtime("XDG_RUNTIME_DIR", QFile::encodeName(testRuntime.path()), testHasOne);
    test::FrameWorld world;
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(!startProgram(lock, frame));

    QCOMPARE(world.messages.shown.size(), 1);
    QCOMPARE(world.messages.shown[0].text, kAlreadyRunning.arg(home.dataFolder()));
    QCOMPARE(world.messages.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    QVERIFY(!frame.hoardlin() && !frame.handheld() && !frame.splash());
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

    test::FrameWorld world;
    Frame frame;
    InstanceLock second(dataFolder());
    QVERIFY(!startProgram(second, frame));
    QCOMPARE(world.messages.shown.size(), 1);
    QCOMPARE(world.messages.shown[0].text, kAlreadyRunning.arg(home.dataFolder()));
    QCOMPARE(namesIn(home.dataFolder()), before);
    QCOMPARE(test::readBytes(running.path()), QByteArray());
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
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("starts");
    // The program goes on; only the data files it cannot make end it.
    QTest::newRow("a folder where the guard file goes") << "folder" << "made or opened" << "Is a directory" << true;
    if (::geteuid() == 0)
        QTest::newRow("a read-only file system") << "read-only" << "made or opened" << "Read-only file system" << false;
    else
        QTest::newRow("a folder the user may not write") << "read-only" << "made or opened" << "Permission denied"
                                                        << false;
}

void TestStartup::aGuardThatCannotBeTakenIsTold()
{
    QFETCH(QString, kind);
    QFETCH(QString, step);
    QFETCH(QString, reason);
    QFETCH(bool, starts);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString guard = InstanceLock(dataFolder()).path();
    bool mounted = false;
    const auto undo = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {home.dataFolder()});
        QFile::setPermissions(home.dataFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(guard));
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
    QVERIFY(!world.messages.shown.isEmpty());
    QCOMPARE(world.messages.shown[0].text,
             QStringLiteral("Dediredo Hoardlin could not make sure that no other copy of it is running with the "
                            "collection in\n%1\n\nIts guard file could not be %2:\n%3\n%4\n\nThe program starts all "
                            "the same. Before it adds to a list or saves one, it still checks whether another "
                            "program has changed it.")
                 .arg(home.dataFolder(), step, guard, reason));
    QCOMPARE(world.messages.shown[0].style, int(kStyleExclamation));
    QCOMPARE(bool(frame.splash()), starts);
    // The guard's failure is no other copy's doing.
    for (const auto &shown : world.messages.shown)
        QVERIFY(!shown.text.contains(QStringLiteral("already running")));
}

namespace {

QString offerText(const QString &name, const QString &copy)
{
    return QStringLiteral("The last save of %1 did not end: the program or the computer stopped while the file was "
                          "being written, so it may hold part of the new list and part of the old one.\n\n"
                          "A copy of %1 as it was before that save is kept in\n%2\n\n"
                          "Yes: put that copy back in place of %1.\n"
                          "No: keep %1 as it is now and delete the copy.\n"
                          "Cancel: leave both as they are; you will be asked again at the next start.")
        .arg(name, copy);
}

} // namespace

void TestStartup::anInterruptedSaveIsOfferedBack_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("listAfter");
    QTest::addColumn<bool>("copyStays");
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n");
    const QByteArray cut("\x95 Contra\r\n\x95 Metro");
    QTest::newRow("put back") << int(MessageAnswer::Yes) << old << false;
    QTest::newRow("kept as it is") << int(MessageAnswer::No) << cut << false;
    QTest::newRow("asked again") << int(MessageAnswer::Cancel) << cut << true;
}

void TestStartup::anInterruptedSaveIsOfferedBack()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, listAfter);
    QFETCH(bool, copyStays);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n\x95 Zelda\r\n");
    QVERIFY(test::writeBytes(dataFilePath("NES.txt"), "\x95 Contra\r\n\x95 Metro"));
    const QString copy = home.dataFolder() + ".NES.txt.before-saving-a1B2c3";
    QVERIFY(test::writeBytes(copy, old));

    test::FrameWorld world;
    world.messages.answers = {MessageAnswer(answer)};
    {
        Frame frame;
        InstanceLock lock(dataFolder());
        QVERIFY(startProgram(lock, frame));
    }
    QCOMPARE(world.messages.shown.size(), 1);
    QCOMPARE(world.messages.shown[0].text, offerText("NES.txt", copy));
    QCOMPARE(world.messages.shown[0].style, int(kStyleExclamationYesNoCancel));
    QCOMPARE(world.messages.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    QCOMPARE(test::readBytes(dataFilePath("NES.txt")), listAfter);
    QCOMPARE(QFileInfo::exists(copy), copyStays);
    if (copyStays)
        QCOMPARE(test::readBytes(copy), old);

    // The next start asks again only about a copy still there.
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(startProgram(lock, frame));
    QCOMPARE(world.messages.shown.size(), copyStays ? 2 : 1);
}

void TestStartup::aSaveKilledMidwayIsOfferedBack_data()
{
    QTest::addColumn<QStringList>("newList");
    QTest::newRow("a shorter list") << QStringList{"\u2022 Tetris"};
    QTest::newRow("a longer list") << QStringList{"\u2022 Contra", "\u2022 Metroid", "\u2022 Tetris", "\u2022 Zelda"};
}

void TestStartup::aSaveKilledMidwayIsOfferedBack()
{
    // A list with a second name is written in place. The writer is killed
    // once its new bytes are in the file and before they are synced: the
    // old list stands in its copy, and the next start names both.
    QFETCH(QStringList, newList);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString list = dataFilePath("NES.txt");
    const QString secondName = home.path() + "/synced NES.txt";
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(list, old));
    QCOMPARE(::link(QFile::encodeName(list).constData(), QFile::encodeName(secondName).constData()), 0);

    const pid_t writer = ::fork();
    if (writer == 0) {
        // The first sync puts the copy on the disk, the second the list.
        static int syncs = 0;
        SetSyncCallForTesting([](int handle) {
            if (++syncs == 2)
                ::kill(::getpid(), SIGKILL);
            return ::fdatasync(handle);
        });
        WriteCollectionLines(list, newList);
        ::_exit(0);
    }
    QVERIFY(writer > 0);
    int status = 0;
    QCOMPARE(::waitpid(writer, &status, 0), writer);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QVERIFY(test::readBytes(list) != old);

    const QStringList copies = QDir(home.dataFolder()).entryList({".NES.txt.before-saving-*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(copies.size(), 1);
    const QString copy = home.dataFolder() + copies[0];
    QCOMPARE(test::readBytes(copy), old);

    test::FrameWorld world;
    world.messages.answers = {MessageAnswer::Yes};
    Frame frame;
    InstanceLock lock(dataFolder());
    QVERIFY(startProgram(lock, frame));
    QCOMPARE(world.messages.shown.size(), 1);
    QCOMPARE(world.messages.shown[0].text, offerText("NES.txt", copy));
    QCOMPARE(test::readBytes(list), old);
    QCOMPARE(test::readBytes(secondName), old);
    QVERIFY(!QFileInfo::exists(copy));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
