// One running copy per data folder: the real program holds its folder, a
// second start on it ends without touching a file, and a copy that was
// killed does not keep the folder.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include "FrameTestSupport.h"
#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "frame/Startup.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"

using namespace hoardlin;

namespace {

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

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void oneCopyPerDataFolder();
    void aSecondStartEndsWithoutTouchingAFile();
    void aKilledCopyLeavesTheFolderFree();

private:
    // Starts the real program on the test's data folder and waits until it
    // holds the folder.
    bool startRealProgram(QProcess &program, const QString &lockPath);
};

bool TestStartup::startRealProgram(QProcess &program, const QString &lockPath)
{
    program.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/hoardlin"));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start();
    if (!program.waitForStarted(20000))
        return false;
    // The lock file names its holder; probing with a lock of our own could
    // take it first.
    for (int i = 0; i < 400; ++i) {
        qint64 pid = 0;
        QString host, app;
        if (QLockFile(lockPath).getLockInfo(&pid, &host, &app) && pid == program.processId())
            return true;
        if (program.state() != QProcess::Running)
            return false;
        QTest::qWait(50);
    }
    return false;
}

void TestStartup::oneCopyPerDataFolder()
{
    test::TempDataHome home;
    QVERIFY(QDir().mkpath(home.path() + "/elsewhere"));
    QVERIFY(QFile::link(home.path(), home.path() + "/linked"));

    InstanceLock first(home.dataFolder());
    QVERIFY(first.tryLock());
    // The same folder however it is named, made yet or not.
    InstanceLock again(home.dataFolder());
    QVERIFY(!again.tryLock());
    InstanceLock throughALink(home.path() + "/linked/DediredoHoardlin/");
    QVERIFY(!throughALink.tryLock());
    InstanceLock spelledOtherwise(home.path() + "/elsewhere/../DediredoHoardlin");
    QVERIFY(!spelledOtherwise.tryLock());
    // Another folder is another collection.
    InstanceLock other(home.path() + "/elsewhere/DediredoHoardlin/");
    QVERIFY(other.tryLock());
    // The data folder itself holds nothing of it.
    QVERIFY(!QFileInfo::exists(home.dataFolder()));
}

void TestStartup::aSecondStartEndsWithoutTouchingAFile()
{
    test::TempDataHome home;
    QProcess running;
    const auto stop = qScopeGuard([&running] {
        running.kill();
        running.waitForFinished();
    });
    InstanceLock lock(dataFolder());
    QVERIFY(startRealProgram(running, lock.path()));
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

    test::FrameWorld world;
    Frame frame;
    QVERIFY(!startProgram(lock, frame));

    QCOMPARE(world.messages.shown.size(), 1);
    QCOMPARE(world.messages.shown[0].text,
             QStringLiteral("Dediredo Hoardlin is already running with the collection in\n%1\n\n"
                            "Use the window that is open. This copy ends without changing anything.")
                 .arg(home.dataFolder()));
    QCOMPARE(world.messages.shown[0].title, QStringLiteral("Dediredo Hoardlin"));
    QVERIFY(!frame.hoardlin() && !frame.handheld() && !frame.splash());
    QCOMPARE(contentsOf(home.path()), before);
    QCOMPARE(running.state(), QProcess::Running);
}

void TestStartup::aKilledCopyLeavesTheFolderFree()
{
    test::TempDataHome home;
    InstanceLock lock(dataFolder());
    QProcess killed;
    QVERIFY(startRealProgram(killed, lock.path()));
    QVERIFY(!lock.tryLock());
    killed.kill();
    QVERIFY(killed.waitForFinished(20000));
    QVERIFY(QFileInfo::exists(lock.path()));

    test::FrameWorld world;
    Frame frame;
    QVERIFY(startProgram(lock, frame));
    QVERIFY(world.messages.shown.isEmpty());
    QVERIFY(frame.splash());
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
