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

} // namespace

class TestWorkingFiles : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void aWriterKeepsOnlyAWorkingFileItsNameStillNames();
    void aCleanUpRemovesOnlyTheFileItLocked();
    void aFileOfTheProgramsOwnIsNeverWrittenThroughALink_data();
    void aFileOfTheProgramsOwnIsNeverWrittenThroughALink();
};

void TestWorkingFiles::cleanup()
{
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

QTEST_GUILESS_MAIN(TestWorkingFiles)
#include "tst_workingfiles.moc"
