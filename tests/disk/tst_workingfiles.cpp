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

#include "ChildProcess.h"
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
    static inline const QByteArray kIntoNew = "Theirs, into the new file\r\n";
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
    // A shell's `>>` where no file stands: the list made anew, with its line.
    static void makeAnew()
    {
        const int handle =
            ::open(native(list).constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (handle < 0 || ::write(handle, kLine.constData(), size_t(kLine.size())) != kLine.size())
            qFatal("the other writer could not make the list anew");
        ::close(handle);
    }
    // A line into the list moved aside (through the file it held open) and
    // another into the new file that holds the name now.
    static void intoBoth()
    {
        appendThroughHeld();
        const int handle = ::open(native(list).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (handle < 0 || ::write(handle, kIntoNew.constData(), size_t(kIntoNew.size())) != kIntoNew.size())
            qFatal("the other writer could not append");
        ::close(handle);
    }
    // Its version, as long as the new file and as last written at the same
    // instant, renamed over the list (the new file) before the swap back.
    static QByteArray ofSize(qsizetype size) { return QByteArray(size - 2, 'T') + "\r\n"; }
    static void sameSizeAndTimeOver()
    {
        struct stat mine {};
        const QString fresh = list + QStringLiteral(".theirs");
        if (::stat(native(list).constData(), &mine) != 0 || !test::writeBytes(fresh, ofSize(mine.st_size)))
            qFatal("the other writer could not write its version");
        const struct timespec times[2] = {mine.st_atim, mine.st_mtim};
        if (::utimensat(AT_FDCWD, native(fresh).constData(), times, 0) != 0 ||
            ::rename(native(fresh).constData(), native(list).constData()) != 0)
            qFatal("the other writer could not rename");
    }
    // An editor's save of the whole file, from another process: an open that
    // cuts it, then its text (the process is waited for in `editorDone`).
    static inline pid_t editor = -1;
    static inline QByteArray editorsText;
    static void editorSaves()
    {
        editor = test::childWaitingInOpen(list, O_WRONLY | O_TRUNC, [](int handle) {
            return ::write(handle, editorsText.constData(), size_t(editorsText.size())) == editorsText.size();
        });
        if (editor < 0)
            qFatal("the editor's open did not come to wait");
    }
    static bool editorDone() { return test::endedWell(std::exchange(editor, -1)); }
    // A program that only reads the list (a backup or sync tool), from
    // another process: an open to read, what it read written down in
    // `readBy` (the process is waited for in `editorDone`).
    static inline QString readBy;
    static void readerOpens()
    {
        if (editor >= 0)
            return; // once
        editor = test::childWaitingInOpen(list, O_RDONLY, [](int handle) {
            QByteArray read(4096, '\0');
            const ssize_t got = ::read(handle, read.data(), size_t(read.size()));
            return got >= 0 && test::writeBytes(readBy, read.left(got));
        });
        if (editor < 0)
            qFatal("the reader's open did not come to wait");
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
    void theGateLooksAgainAtWhatItRead();
    void aListWithASecondNameWithoutALease_data();
    void aListWithASecondNameWithoutALease();
    void aMembersSaveOfTheOwnersListWithASecondName();
    void aNewUniqueFileLeavesAnotherProgramsFileUnderItsName();
};

void TestWorkingFiles::cleanup()
{
    SetBeforeReplacingCallForTesting(nullptr);
    SetAfterSwapCallForTesting(nullptr);
    SetAfterMovedAsideNamingCallForTesting(nullptr);
    SetBeforeCutCallForTesting(nullptr);
    SetExchangeUnsupportedForTesting(false);
    SetLeaseRefusalForTesting(0);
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
    // Its append after the swap lands in the new file, which the swap back
    // puts under the working name: it stays there, for a start to offer.
    QTest::newRow("swapped, appended into the new file before the swap back")
        << "swapped" << "append, then append into the new file after the swap" << int(WriteOver::TakenBack) << longer
        << appended << QByteArray(longer + OtherWriter::kLine);
    // Its file with another file's size and last write, renamed over the
    // list between the swap and the swap back, is not taken for the new
    // file: it stays.
    QTest::newRow("swapped, a file of the new one's size and time renamed over before the swap back")
        << "swapped" << "append, then rename one of the same size and time after the swap"
        << int(WriteOver::TakenBack) << longer << appended << OtherWriter::ofSize(longer.size());
    // The old list is moved aside and looked at there: its rename (or an
    // append that makes the list anew) lands under the list's name while
    // the list stands aside, and stays; so does the list moved aside, whose
    // lines that file lacks: nothing is written, and the message names it.
    QTest::newRow("moved aside, renamed over meanwhile")
        << "moved aside" << "rename after the move" << int(WriteOver::Failed) << longer << OtherWriter::kNewest
        << base;
    QTest::newRow("moved aside, made anew by an append meanwhile")
        << "moved aside" << "make anew after the move" << int(WriteOver::Failed) << longer << OtherWriter::kLine
        << base;
    // Written into aside once the new file has the name, and the new file
    // written into too: the list takes its name back, and the new file,
    // which holds another program's line now, stays beside it.
    QTest::newRow("moved aside, a line into both after the naming")
        << "moved aside" << "a line into both after the naming" << int(WriteOver::TakenBack) << longer << appended
        << QByteArray(longer + OtherWriter::kIntoNew);
    // Its append through a file it held open lands in the list moved aside,
    // which goes back.
    QTest::newRow("moved aside, appended through a file held open")
        << "moved aside" << "append through the held file after the move" << int(WriteOver::ChangedSince) << longer
        << appended << QByteArray();
    // Written in place, held for the program alone: an editor's save of
    // the whole file (an open that cuts it, then its text) waits until the
    // write lets it go; the old bytes are put back first, and its save lands
    // whole, whether it is longer or shorter than the new bytes.
    const QByteArray editorsLonger = "Alpha\r\nBravo\r\nCharlie, the editor's, longer than the rest\r\n";
    QTest::newRow("second name, an editor's save before the cut, longer")
        << "second name" << "an editor's save before the cut" << int(WriteOver::ChangedSince) << longer
        << editorsLonger << QByteArray();
    QTest::newRow("second name, an editor's save before the cut, shorter")
        << "second name" << "an editor's save before the cut" << int(WriteOver::ChangedSince) << longer
        << QByteArray("Ed\r\n") << QByteArray();
    // A program that only reads it opens it right before the cut: it waits,
    // and reads the old bytes, whole; it changed nothing, so the write goes
    // on once it is done.
    QTest::newRow("second name, a reader's open before the cut")
        << "second name" << "a reader's open before the cut" << int(WriteOver::Written) << longer << longer
        << QByteArray();
    // Open elsewhere, it cannot be held for the program alone: nothing of
    // it is cut or written over, and the new version is kept beside it.
    QTest::newRow("second name, open elsewhere")
        << "second name" << "held open" << int(WriteOver::Failed) << shorter << base << shorter;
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
    // (Held open only where the other writer writes through it, or holds
    // the list open.)
    FileHandle held(what.contains(QLatin1String("held")) || what.contains(QLatin1String("into both"))
                        ? ::open(native(OtherWriter::list).constData(), O_WRONLY | O_APPEND | O_CLOEXEC)
                        : -1);
    OtherWriter::heldOpen = held.get();
    if (what.startsWith(QLatin1String("append, then rename one of the same size"))) {
        SetBeforeReplacingCallForTesting(&OtherWriter::append);
        SetAfterSwapCallForTesting(&OtherWriter::sameSizeAndTimeOver);
    } else if (what.startsWith(QLatin1String("append, then append into the new file"))) {
        SetBeforeReplacingCallForTesting(&OtherWriter::append);
        SetAfterSwapCallForTesting(&OtherWriter::append);
    } else if (what.startsWith(QLatin1String("append, then rename"))) {
        SetBeforeReplacingCallForTesting(&OtherWriter::append);
        SetAfterSwapCallForTesting(&OtherWriter::renameOver);
    } else if (what == QLatin1String("make anew after the move")) {
        SetAfterSwapCallForTesting(&OtherWriter::makeAnew);
    } else if (what == QLatin1String("a line into both after the naming")) {
        SetAfterMovedAsideNamingCallForTesting(&OtherWriter::intoBoth);
    } else if (what == QLatin1String("rename after the move")) {
        SetAfterSwapCallForTesting(&OtherWriter::renameOver);
    } else if (what == QLatin1String("append through the held file after the move")) {
        SetAfterSwapCallForTesting(&OtherWriter::appendThroughHeld);
    } else if (what == QLatin1String("an editor's save before the cut")) {
        OtherWriter::editorsText = list;
        SetBeforeCutCallForTesting(&OtherWriter::editorSaves);
    } else if (what == QLatin1String("a reader's open before the cut")) {
        OtherWriter::readBy = dir.filePath(QStringLiteral("read by the reader"));
        SetBeforeCutCallForTesting(&OtherWriter::readerOpens);
    }

    WriteWay writeWay;
    writeWay.inPlace = WriteWay::InPlace::WithoutCopy;
    writeWay.decidedOn = stampOfBytes(base);
    QString error;
    const int wrote = int(writeFileOver(OtherWriter::list, mine, writeWay, &error));
    QVERIFY2(wrote == over, qPrintable(QStringLiteral("%1 (%2)").arg(wrote).arg(error)));
    if (over == int(WriteOver::Written))
        QVERIFY2(error.isEmpty(), qPrintable(error));
    SetBeforeCutCallForTesting(nullptr);
    if (what == QLatin1String("an editor's save before the cut"))
        QVERIFY(OtherWriter::editorDone());
    if (what == QLatin1String("a reader's open before the cut")) {
        QVERIFY(OtherWriter::editorDone());
        QCOMPARE(test::readBytes(OtherWriter::readBy), base);
        QFile::remove(OtherWriter::readBy);
    }
    QVERIFY2(!error.contains(QLatin1String("nothing was written")) || over == int(WriteOver::ChangedSince),
             qPrintable(error));
    // What stays beside it is named, a take-back's too.
    const QStringList working = test::everyFileIn(dir.path()).filter(QStringLiteral(".saving-"));
    if (over == int(WriteOver::Failed) || !left.isEmpty())
        QVERIFY2(working.size() == 1 && error.contains(working[0]), qPrintable(error));
    // A new version kept beside a list is no new file a write cut off left.
    if (way == QLatin1String("second name") && !left.isEmpty()) {
        const FileHandle kept(::open(native(dir.filePath(working[0])).constData(), O_RDONLY | O_CLOEXEC));
        QVERIFY(!isUnnamedNewFile(kept.get(), native(working[0])));
        QVERIFY(isKeptBesideFile(kept.get(), native(working[0])));
    }
    QCOMPARE(test::readBytes(OtherWriter::list), list);
    if (way == QLatin1String("second name"))
        QCOMPARE(test::readBytes(dir.filePath("NES 2.txt")), list);
    QCOMPARE(working.size(), left.isEmpty() ? 0 : 1);
    if (!left.isEmpty())
        QCOMPARE(test::readBytes(dir.filePath(working[0])), left);
}

void TestWorkingFiles::theGateLooksAgainAtWhatItRead()
{
    // Another program writes a line into a leftover while the gate reads it
    // (here: while the gate asks whether its entries stand in the list):
    // the gate looks at the open file again, and keeps it, with that line.
    const QTemporaryDir dir;
    const QByteArray list = "Alpha\r\nBravo\r\n";
    QVERIFY(test::writeBytes(dir.filePath("NES.txt"), list));
    const QString leftover = dir.filePath(QStringLiteral(".NES.txt.saving-Ab12Cd"));
    QVERIFY(test::writeBytes(leftover, "Alpha\r\n"));
    const FileHandle folder = holdFolder(AT_FDCWD, native(dir.path()), Links::NotFollowed);
    QVERIFY(folder.isOpen());
    const EntriesStandIn standIn = [&](const QByteArray &, const QByteArray &) {
        const int handle = ::open(native(leftover).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const bool wrote = handle >= 0 && ::write(handle, "Theirs\r\n", 8) == 8;
        ::close(handle);
        return wrote; // what was read stands in the list
    };
    QCOMPARE(int(removeLeftover(folder.get(), ".NES.txt.saving-Ab12Cd", "NES.txt", standIn)),
             int(LeftoverFate::Kept));
    QCOMPARE(test::readBytes(leftover), QByteArray("Alpha\r\nTheirs\r\n"));
}

void TestWorkingFiles::aListWithASecondNameWithoutALease_data()
{
    // A list with a second name, decided on "Alpha, Bravo", where no lease
    // can be had: its file system grants none, or the user is not its owner.
    QTest::addColumn<int>("refusal");
    QTest::newRow("a file system without leases") << EINVAL;
    QTest::newRow("not the owner") << EACCES;
}

void TestWorkingFiles::aListWithASecondNameWithoutALease()
{
    // Unasked, nothing of the list is written: the write says why, truly,
    // and keeps its new version beside it; another try keeps its own in
    // place of the first, never a second. Once the user agreed, it is
    // written in place, and the version kept beside goes.
    QFETCH(int, refusal);
    const QTemporaryDir dir;
    const QByteArray base = "Alpha\r\nBravo\r\n";
    const QString list = dir.filePath(QStringLiteral("NES.txt"));
    QVERIFY(test::writeBytes(list, base));
    QCOMPARE(::link(native(list).constData(), native(dir.filePath("NES 2.txt")).constData()), 0);
    SetLeaseRefusalForTesting(refusal);
    const QString why = whyNotHeldAlone(refusal);
    QVERIFY(!why.contains(qt_error_string(refusal)));

    const auto write = [&](const QByteArray &bytes, UnleasedWrite &unleased, QString *error) {
        WriteWay way;
        way.inPlace = WriteWay::InPlace::WithoutCopy;
        way.decidedOn = stampOfBytes(base);
        way.unleased = &unleased;
        // (A list's entries are its lines here.)
        way.entriesStandIn = [](const QByteArray &leftover, const QByteArray &standing) {
            for (const QByteArray &line : leftover.split('\n'))
                if (!standing.split('\n').contains(line))
                    return false;
            return true;
        };
        return writeFileOver(list, bytes, way, error);
    };
    QStringList keptNames;
    for (const QByteArray &mine : {QByteArray(base + "Mine\r\n"), QByteArray(base + "Mine\r\nMore\r\n")}) {
        UnleasedWrite unleased;
        QString error;
        QCOMPARE(int(write(mine, unleased, &error)), int(WriteOver::Failed));
        QCOMPARE(unleased.refusal, refusal);
        QVERIFY2(error.contains(why), qPrintable(error));
        const QStringList kept = test::everyFileIn(dir.path()).filter(QStringLiteral(".saving-"));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(QString::fromLocal8Bit(unleased.keptBeside), kept[0]);
        QVERIFY2(error.contains(kept[0]), qPrintable(error));
        QCOMPARE(test::readBytes(dir.filePath(kept[0])), mine);
        QCOMPARE(test::readBytes(list), base);
        keptNames += kept;
    }
    QVERIFY(keptNames[0] != keptNames[1]);

    UnleasedWrite agreed;
    agreed.agreed = true;
    QString error;
    const QByteArray mine = base + "Mine\r\nMore\r\n";
    QCOMPARE(int(write(mine, agreed, &error)), int(WriteOver::Written));
    QCOMPARE(test::readBytes(list), mine);
    QCOMPARE(test::readBytes(dir.filePath("NES 2.txt")), mine);
    QCOMPARE(test::everyFileIn(dir.path()).filter(QStringLiteral(".saving-")), QStringList());
}

void TestWorkingFiles::aMembersSaveOfTheOwnersListWithASecondName()
{
    // In a folder a group shares, a member writes the owner's list, which
    // has a second name: she may write it, but only its owner may hold it
    // for a write alone. Unasked, nothing of it is written, and the reason
    // says so (not the system's "Permission denied"); agreed, it is written
    // in place, and the version kept beside it goes.
    if (::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    uid_t owner = 0;
    uid_t member = 0;
    gid_t group = 0;
    if (!test::twoUsersOfOneGroup(&owner, &member, &group))
        QSKIP("the user database has no two users of one group");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chown(native(folder).constData(), owner, group), 0);
    QCOMPARE(::chmod(native(folder).constData(), 02775), 0);
    const QString list = folder + QStringLiteral("/NES.txt");
    const QByteArray base = "Alpha\r\nBravo\r\n";
    const QByteArray mine = base + "Hers\r\n";
    QVERIFY(test::writeBytes(list, base));
    QCOMPARE(::chown(native(list).constData(), owner, group), 0);
    QCOMPARE(::chmod(native(list).constData(), 0664), 0);
    QCOMPARE(::link(native(list).constData(), native(folder + QStringLiteral("/NES 2.txt")).constData()), 0);

    // What each of her writes returned, with why it was not written.
    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&]() -> QByteArray {
            if (!test::becomeUser(member))
                return "could not become the member";
            QByteArray report;
            for (const bool agreed : {false, true}) {
                UnleasedWrite unleased;
                unleased.agreed = agreed;
                WriteWay way;
                way.inPlace = WriteWay::InPlace::WithoutCopy;
                way.decidedOn = stampOfBytes(base);
                way.unleased = &unleased;
                way.entriesStandIn = [](const QByteArray &leftover, const QByteArray &standing) {
                    return standing.startsWith(leftover);
                };
                QString error;
                const WriteOver over = writeFileOver(list, mine, way, &error);
                report += QByteArray::number(int(over)) + ' ' + QByteArray::number(unleased.refusal) + ' ' +
                    error.toUtf8().replace('\n', ' ') + '\n';
            }
            return report;
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QList<QByteArray> writes = told.split('\n');
    QVERIFY2(writes.size() == 3, told.constData());
    QVERIFY2(writes[0].startsWith(QByteArray::number(int(WriteOver::Failed)) + ' ' + QByteArray::number(EACCES) + ' '),
             writes[0].constData());
    QVERIFY2(writes[0].contains(whyNotHeldAlone(EACCES).toUtf8()), writes[0].constData());
    QVERIFY2(!writes[0].contains(qt_error_string(EACCES).toUtf8()), writes[0].constData());
    // Every user may read the list, and her version only the group: the
    // owner's start leaves it alone, and her words promise only her own.
    QVERIFY2(writes[0].contains("Only your own next start offers it back"), writes[0].constData());
    QVERIFY2(writes[1].startsWith(QByteArray::number(int(WriteOver::Written)) + " 0 "), writes[1].constData());
    QCOMPARE(test::readBytes(list), mine);
    QCOMPARE(test::everyFileIn(folder).filter(QStringLiteral(".saving-")), QStringList());
}

// Every ending the same, and on its second use (the first names the working
// file), another program's file renamed over the working file.
struct RenamedOverTheWorkingFile {
    static inline QString folder;
    static inline int calls = 0;
    static QString ending()
    {
        if (++calls == 2) {
            const QString theirs = folder + QStringLiteral("/theirs");
            if (!test::writeBytes(theirs, "Theirs\r\n") ||
                ::rename(native(theirs).constData(), native(folder + QStringLiteral("/.NES.txt.copying-Same")).constData()) != 0)
                qFatal("the other program could not rename its file");
        }
        return QStringLiteral("Same");
    }
};

void TestWorkingFiles::aNewUniqueFileLeavesAnotherProgramsFileUnderItsName()
{
    // A new file that cannot take a name of its own (each is taken) goes,
    // but only while its working name still names it: another program's
    // file renamed over that name meanwhile stays, unread as it is.
    const QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.filePath(QStringLiteral(".NES.txt.before-saving-Same")), "taken"));
    RenamedOverTheWorkingFile::folder = dir.path();
    RenamedOverTheWorkingFile::calls = 0;
    SetUniqueEndingCallForTesting(&RenamedOverTheWorkingFile::ending);
    const FileHandle folder = holdFolder(AT_FDCWD, native(dir.path()), Links::NotFollowed);
    QVERIFY(folder.isOpen());
    QString reason;
    QVERIFY(!writeNewUniqueFile(folder.get(), ".NES.txt.copying-", ".NES.txt.before-saving-", "Mine\r\n", {},
                                &reason));
    QVERIFY(RenamedOverTheWorkingFile::calls >= 2);
    QCOMPARE(test::readBytes(dir.filePath(QStringLiteral(".NES.txt.copying-Same"))), QByteArray("Theirs\r\n"));
}

QTEST_GUILESS_MAIN(TestWorkingFiles)
#include "tst_workingfiles.moc"
