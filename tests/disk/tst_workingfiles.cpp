// A working file is its writer's until it has its name: whoever takes its
// lock, the writer that made it or a clean-up after a kill, looks again
// that the name still names the file it locked, in the moment between the
// making (or the clean-up's opening) and the lock. A file of the program's
// own in its own folder is never written through a link in its place.
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "disk/TestSeams.h"
#include "disk/Folder.h"
#include "disk/Writer.h"

using namespace hoardlin;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// What a test does in the moment before a working file is locked, once.
struct BeforeTheLock {
    static inline std::function<void(int, const QByteArray &)> act;
    static void call(int folder, const QByteArray &name)
    {
        if (!act)
            return;
        const auto once = std::exchange(act, nullptr);
        once(folder, name);
    }
};

QString sameEnding()
{
    return QStringLiteral("AbC123");
}

// Whether `name` in `folder` is the file open as `handle`.
bool names(int folder, const QByteArray &name, int handle)
{
    const std::optional<struct stat> named = infoAt(folder, name);
    const std::optional<struct stat> open = infoOf(handle);
    return named && open && named->st_dev == open->st_dev && named->st_ino == open->st_ino;
}

// Whether another open file of it could take its lock now.
bool lockFree(int folder, const QByteArray &name)
{
    const int other = ::openat(folder, name.constData(), O_RDONLY | O_CLOEXEC);
    if (other < 0)
        return false;
    const bool free = ::flock(other, LOCK_EX | LOCK_NB) == 0;
    ::close(other);
    return free;
}

// Another writer of a list, acting at the instant a write comes to.
struct OtherWriter {
    static inline QString list;
    static inline int heldOpen = -1; // the list, open to append, since before the write
    static inline const QByteArray kLine = "Theirs\r\n";
    static inline const QByteArray kNewest = "Theirs, newest\r\n";
    static void append()
    {
        const int handle = ::open(native(list).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (handle < 0 || ::write(handle, kLine.constData(), size_t(kLine.size())) != kLine.size())
            qFatal("the other writer could not append");
        ::close(handle);
    }
    static void appendThroughHeld()
    {
        if (::write(heldOpen, kLine.constData(), size_t(kLine.size())) != kLine.size())
            qFatal("the other writer could not append");
    }
    static void renameOver()
    {
        const QString fresh = list + QStringLiteral(".theirs");
        if (!test::writeBytes(fresh, kNewest) || ::rename(native(fresh).constData(), native(list).constData()) != 0)
            qFatal("the other writer could not rename");
    }
};

// Whether this folder's file system swaps two names in one step.
bool exchangeWorksIn(const QString &folder)
{
    const QString one = folder + QStringLiteral("/one");
    const QString other = folder + QStringLiteral("/other");
    const FileHandle held = holdFolder(AT_FDCWD, native(folder), Links::NotFollowed);
    const bool works = test::writeBytes(one, "1") && test::writeBytes(other, "2") &&
        giveName(held.get(), "one", "other", Naming::Exchanging);
    QFile::remove(one);
    QFile::remove(other);
    return works;
}

} // namespace

class TestWorkingFiles : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void aWriterKeepsOnlyAWorkingFileItsNameStillNames();
    void aCleanUpRemovesOnlyTheFileItLocked();
    void aFileOfTheProgramsOwnIsNeverWrittenThroughALink_data();
    void aFileOfTheProgramsOwnIsNeverWrittenThroughALink();
    void noVersionOfAnotherWritersIsRemoved_data();
    void noVersionOfAnotherWritersIsRemoved();
};

void TestWorkingFiles::cleanup()
{
    SetBeforeReplacingCallForTesting(nullptr);
    SetAfterSwapCallForTesting(nullptr);
    SetBeforeCutCallForTesting(nullptr);
    SetExchangeUnsupportedForTesting(false);
    SetBeforeWorkingFileLockedCallForTesting(nullptr);
    SetUniqueEndingCallForTesting(nullptr);
    BeforeTheLock::act = nullptr;
}

void TestWorkingFiles::aWriterKeepsOnlyAWorkingFileItsNameStillNames()
{
    // A clean-up comes between the making of a writer's working file and
    // its lock, takes the file (its lock is free) and removes its name: the
    // writer, once it holds its lock, finds that the name names no file of
    // its, and makes another, which it holds and its name names.
    const QTemporaryDir dir;
    const FileHandle folder = holdFolder(AT_FDCWD, native(dir.path()), Links::NotFollowed);
    QVERIFY(folder.isOpen());
    bool removed = false;
    BeforeTheLock::act = [&](int at, const QByteArray &name) { removed = removeWorkingFileUnlessHeld(at, name); };
    SetBeforeWorkingFileLockedCallForTesting(&BeforeTheLock::call);

    QByteArray made;
    const FileHandle handle = makeWorkingFile(folder.get(), {}, 0600, &made, "NES.txt");
    QVERIFY(handle.isOpen());
    QVERIFY(removed);
    QVERIFY(names(folder.get(), made, handle.get()));
    QVERIFY(!lockFree(folder.get(), made));
}

void TestWorkingFiles::aCleanUpRemovesOnlyTheFileItLocked()
{
    // A clean-up opens a working file a kill left; before it takes its lock,
    // that file goes (another start's clean-up) and a writer makes its own
    // working file under the very same name, and holds it. The clean-up's
    // lock, on the old file, is free: it finds that the name names another
    // file now, and leaves it to its writer.
    const QTemporaryDir dir;
    const FileHandle folder = holdFolder(AT_FDCWD, native(dir.path()), Links::NotFollowed);
    QVERIFY(folder.isOpen());
    SetUniqueEndingCallForTesting(&sameEnding);
    const QByteArray name = workingNameOf("NES.txt");
    QVERIFY(test::writeBytes(dir.filePath(QString::fromLatin1(name)), "left by a kill"));
    FileHandle writers;
    QByteArray writersName;
    BeforeTheLock::act = [&](int at, const QByteArray &opened) {
        if (::unlinkat(at, opened.constData(), 0) != 0)
            qFatal("the left file could not be removed");
        writers = makeWorkingFile(at, {}, 0600, &writersName, "NES.txt");
    };
    SetBeforeWorkingFileLockedCallForTesting(&BeforeTheLock::call);

    QVERIFY(!removeWorkingFileUnlessHeld(folder.get(), name));
    QVERIFY(writers.isOpen());
    QCOMPARE(writersName, name);
    QVERIFY(names(folder.get(), name, writers.get()));
}

void TestWorkingFiles::aFileOfTheProgramsOwnIsNeverWrittenThroughALink_data()
{
    // A record or a kept text of the program's own, with a link in its
    // place: standing there at the look, or put there between the look
    // and the write.
    QTest::addColumn<bool>("meanwhile");
    QTest::newRow("a link at the look") << false;
    QTest::newRow("a link put there before the write") << true;
}

void TestWorkingFiles::aFileOfTheProgramsOwnIsNeverWrittenThroughALink()
{
    QFETCH(bool, meanwhile);
    const QTemporaryDir dir;
    static QString record;
    static QString users;
    record = dir.filePath(QStringLiteral("record"));
    users = dir.filePath(QStringLiteral("users.txt"));
    QVERIFY(test::writeBytes(users, "the user's own"));
    const FileHandle folder = holdFolder(AT_FDCWD, native(dir.path()), Links::NotFollowed);
    QVERIFY(folder.isOpen());
    const auto plant = [] { return ::symlink(native(users).constData(), native(record).constData()) == 0; };
    if (!meanwhile)
        QVERIFY(plant());
    QString reason;
    const std::optional<WriteTarget> target = ownTargetIn(folder.get(), native(dir.path()), "record", &reason);
    QCOMPARE(bool(target), meanwhile);
    if (meanwhile) {
        QVERIFY(plant());
        WriteWay way;
        way.inPlace = WriteWay::InPlace::Never;
        QString error;
        QVERIFY(!writeTo(*target, record, "the program's", way, &error));
        reason = error;
    }
    QVERIFY2(!reason.isEmpty(), "no reason told");
    QCOMPARE(test::readBytes(users), QByteArray("the user's own"));
    QVERIFY(QFileInfo(record).isSymLink());
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{"record", "users.txt"}));
}

void TestWorkingFiles::noVersionOfAnotherWritersIsRemoved_data()
{
    // A write over a list decided on "Alpha, Bravo": another writer changes
    // the list at one instant of it. What the list holds after, and the
    // working file left beside it with another writer's version (for the
    // next start to offer back); nothing of the write's own stays.
    QTest::addColumn<QString>("way"); // "swapped", "moved aside" (no swap of names), "second name" (in place)
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("over");
    QTest::addColumn<QByteArray>("mine");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QByteArray>("left");
    const QByteArray base = "Alpha\r\nBravo\r\n";
    const QByteArray longer = base + "Mine\r\n";
    const QByteArray shorter = "Alpha\r\n";
    const QByteArray appended = base + OtherWriter::kLine;
    // Its append is seen after the swap; its rename over the list, between
    // the swap and the swap back, leaves its newest version under the
    // working name, where the swap back put it.
    QTest::newRow("swapped, renamed over before the swap back")
        << "swapped" << "append, then rename after the swap" << int(WriteOver::TakenBack) << longer << appended
        << OtherWriter::kNewest;
    // The old list is moved aside and looked at there: its rename lands
    // under the list's name while the list stands aside, and stays.
    QTest::newRow("moved aside, renamed over meanwhile")
        << "moved aside" << "rename after the move" << int(WriteOver::ChangedSince) << longer << OtherWriter::kNewest
        << QByteArray();
    // Its append through a file it held open lands in the list moved aside,
    // which goes back.
    QTest::newRow("moved aside, appended through a file held open")
        << "moved aside" << "append through the held file after the move" << int(WriteOver::ChangedSince) << longer
        << appended << QByteArray();
    // Written in place: its append between the write and the cut puts the
    // old bytes back, with the append, whether the new bytes are longer or
    // shorter.
    QTest::newRow("second name, appended before the cut, longer")
        << "second name" << "append before the cut" << int(WriteOver::TakenBack) << longer << appended << QByteArray();
    QTest::newRow("second name, appended before the cut, shorter")
        << "second name" << "append before the cut" << int(WriteOver::TakenBack) << shorter << appended
        << QByteArray();
}

void TestWorkingFiles::noVersionOfAnotherWritersIsRemoved()
{
    QFETCH(QString, way);
    QFETCH(QString, what);
    QFETCH(int, over);
    QFETCH(QByteArray, mine);
    QFETCH(QByteArray, list);
    QFETCH(QByteArray, left);
    const QTemporaryDir dir;
    if (way == QLatin1String("swapped") && !exchangeWorksIn(dir.path()))
        QSKIP("this file system does not swap two names in one step");
    const QByteArray base = "Alpha\r\nBravo\r\n";
    OtherWriter::list = dir.filePath(QStringLiteral("NES.txt"));
    QVERIFY(test::writeBytes(OtherWriter::list, base));
    if (way == QLatin1String("second name"))
        QCOMPARE(::link(native(OtherWriter::list).constData(), native(dir.filePath("NES 2.txt")).constData()), 0);
    SetExchangeUnsupportedForTesting(way == QLatin1String("moved aside"));
    FileHandle held(::open(native(OtherWriter::list).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
    OtherWriter::heldOpen = held.get();
    if (what.startsWith(QLatin1String("append, then rename"))) {
        SetBeforeReplacingCallForTesting(&OtherWriter::append);
        SetAfterSwapCallForTesting(&OtherWriter::renameOver);
    } else if (what == QLatin1String("rename after the move")) {
        SetAfterSwapCallForTesting(&OtherWriter::renameOver);
    } else if (what == QLatin1String("append through the held file after the move")) {
        SetAfterSwapCallForTesting(&OtherWriter::appendThroughHeld);
    } else {
        SetBeforeCutCallForTesting(&OtherWriter::append);
    }

    WriteWay writeWay;
    writeWay.inPlace = WriteWay::InPlace::WithoutCopy;
    writeWay.decidedOn = stampOfBytes(base);
    QString error;
    QCOMPARE(int(writeFileOver(OtherWriter::list, mine, writeWay, &error)), over);
    QVERIFY2(!error.contains(QLatin1String("nothing was written")) || over == int(WriteOver::ChangedSince),
             qPrintable(error));
    QCOMPARE(test::readBytes(OtherWriter::list), list);
    if (way == QLatin1String("second name"))
        QCOMPARE(test::readBytes(dir.filePath("NES 2.txt")), list);
    const QStringList working = test::everyFileIn(dir.path()).filter(QStringLiteral(".saving-"));
    QCOMPARE(working.size(), left.isEmpty() ? 0 : 1);
    if (!left.isEmpty())
        QCOMPARE(test::readBytes(dir.filePath(working[0])), left);
}

QTEST_GUILESS_MAIN(TestWorkingFiles)
#include "tst_workingfiles.moc"
