#include <QProcess>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <dirent.h>
#include <grp.h>
#include <poll.h>
#include <linux/fs.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "disk/TestSeams.h"
#include "FailingSync.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "collection/BackupStore.h"
#include "collection/CollectionFile.h"
#include "ListFixtures.h"
#include "collection/SafetyCopies.h"
#include "platform/DataFolder.h"
#include "collection/InterruptedSaves.h"
#include "collection/ListRecord.h"
#include "platform/Codec.h"
#include "disk/Users.h"
#include "disk/Access.h"
#include "disk/Reading.h"
#include "disk/Folder.h"
#include "disk/Sync.h"
#include "disk/Writer.h"

using namespace hoardlin;

class TestCollectionFile : public QObject {
    Q_OBJECT
private slots:
    void theStoredDigestIsKnown_data();
    void theStoredDigestIsKnown();
    void readLines_data();
    void readLines();
    void readTextIsTheWholeFile();
    void missingFileIsAnError();
    void aFileAboveTheBoundIsNeitherReadNorWritten_data();
    void aFileAboveTheBoundIsNeitherReadNorWritten();
    void aFileAtTheBoundIsReadAndWrittenOver_data();
    void aFileAtTheBoundIsReadAndWrittenOver();
    void aFileUnderTheNewFilesNameIsNeverWrittenInto_data();
    void aFileUnderTheNewFilesNameIsNeverWrittenInto();
    void memoryThatRunsOutFailsTheRead_data();
    void memoryThatRunsOutFailsTheRead();
    void aChosenFileOfAnySizeIsReplacedWhole_data();
    void aChosenFileOfAnySizeIsReplacedWhole();
    void aPipeIsNotWaitedOn();
    void writeEndsEveryLineWithCrLf_data();
    void writeEndsEveryLineWithCrLf();
    void writeCreatesMissingFile();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void failedWriteOnFullDeviceKeepsOldFile();
    void fullDiskKeepsOldFile_data();
    void permissionsAreKept_data();
    void writesInPlaceOnlyWhereReplacingIsRefused_data();
    void writesInPlaceOnlyWhereReplacingIsRefused();
    void anotherUsersFileInASharedFolder_data();
    void anotherUsersFileInASharedFolder();
    void permissionsAreKept();
    void fullDiskKeepsOldFile();
    void writeTextIsExact();
    void ownerGroupAndModeAreKept_data();
    void ownerGroupAndModeAreKept();
    void accessListAndAttributesAreKept_data();
    void accessListAndAttributesAreKept();
    void aBackupHasItsListsAccessList_data();
    void aBackupHasItsListsAccessList();
    void aFileMadeMeanwhileIsNotReplaced_data();
    void aFileMadeMeanwhileIsNotReplaced();
    void aNewFileIsOpenToNoOneTheOldKeepsOut_data();
    void aNewFileIsOpenToNoOneTheOldKeepsOut();
    void linksAreFollowedAsTheSystemsGuardWould_data();
    void linksAreFollowedAsTheSystemsGuardWould();
    void nothingSwappedInAfterTheLookIsWritten_data();
    void nothingSwappedInAfterTheLookIsWritten();
    void aLinksTargetIsWrittenByItsBytes_data();
    void aLinksTargetIsWrittenByItsBytes();
    void immutableAndAppendOnlyFilesAreNamed_data();
    void immutableAndAppendOnlyFilesAreNamed();
    void fileFlagsAreKept_data();
    void fileFlagsAreKept();
    void hardLinksSeeTheNewList_data();
    void hardLinksSeeTheNewList();
    void specialFilesAreNeverReplaced_data();
    void specialFilesAreNeverReplaced();
    void syncFailureKeepsOldFile_data();
    void syncFailureKeepsOldFile();
    void aSaveIsOnTheDiskWhenItSaysSo_data();
    void aSaveIsOnTheDiskWhenItSaysSo();
    void stampTellsAnotherWritersChange_data();
    void stampTellsAnotherWritersChange();
    void settledStampsStillSeeChanges();
    void aListChangedInTheLastInstantIsNotWrittenOver_data();
    void aListChangedInTheLastInstantIsNotWrittenOver();
    void aFreshStatusChangeLeavesAStampUnsettled();
};

namespace {

// A backup as Create Backup makes it: `from` copied over `to`, both in the
// folder `from` stands in, with `from`'s rights. What the run said in
// *error (a failure, or a warning where it was made).
bool backUp(const QString &from, const QString &to, QString *error = nullptr)
{
    const QFileInfo source(from);
    const CopyRun run = copyFiles(source.path() + QLatin1Char('/'), {{source.fileName(), QFileInfo(to).fileName(), true}});
    if (error)
        *error = run.ok() ? run.warnings : run.error;
    return run.ok();
}

// Exactly these bytes over the file, as the program writes its files.
bool writeBytesOver(const QString &path, const QByteArray &bytes, QString *error)
{
    return writeFile(path, bytes, WayWithSafetyCopies(), error);
}

// What a write in a child process as another user did.
struct ChildWrite {
    bool written = false;
    bool newFileMade = false; // a new file to take the file's place, even for a moment
    QString error;
    QString failure; // of the child itself
};

bool newFileMade = false;

// Runs the write in a child process as user and group 65534 with the given
// supplementary groups.
ChildWrite writeAsOrdinaryUser(const QString &path, const QList<gid_t> &groups, bool exported = false)
{
    ChildWrite result;
    // That user's own home for what the program keeps for itself.
    const test::SystemTempDir home;
    if (::chown(QFile::encodeName(home.path()).constData(), 65534, 65534) != 0) {
        result.failure = QStringLiteral("chown: ") + qt_error_string(errno);
        return result;
    }
    const QByteArray told = test::returnedByAChild(
        [&] {
            qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + QStringLiteral("/state")));
            if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                return QByteArray("no such user");
            SetNewFileStepCallForTesting([] { newFileMade = true; });
            QString error;
            const bool written = exported ? WriteExportText(path, QStringLiteral("new\r\n"), &error)
                                          : WriteCollectionLines(path, {QStringLiteral("new")}, &error);
            return QByteArray(written ? "1" : "0") + (newFileMade ? "1" : "0") + error.toUtf8();
        },
        &result.failure);
    if (told.size() < 2 && result.failure.isEmpty())
        result.failure = QString::fromUtf8(told);
    result.written = told.startsWith('1');
    result.newFileMade = told.mid(1, 1) == "1";
    result.error = QString::fromUtf8(told.mid(2));
    return result;
}

// An access list as the system keeps it in a file's attribute
// "system.posix_acl_access" (or a folder's "system.posix_acl_default"):
// its owner, one more user, its group, the mask and the others.
QByteArray accessList(int owner, int otherUser, int otherUserRights, int group, int mask, int others)
{
    QByteArray list;
    const auto put = [&list](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            list.append(char((value >> (8 * i)) & 0xff));
    };
    put(2, 4); // the version
    const auto entry = [&](quint16 tag, int rights, quint32 id) {
        put(tag, 2);
        put(quint32(rights), 2);
        put(id, 4);
    };
    entry(0x01, owner, 0xffffffff);
    entry(0x02, otherUserRights, quint32(otherUser));
    entry(0x04, group, 0xffffffff);
    entry(0x10, mask, 0xffffffff);
    entry(0x20, others, 0xffffffff);
    return list;
}

// A file's extended attribute, or nothing.
std::optional<QByteArray> attributeOf(const QString &path, const char *name)
{
    QByteArray value(65536, Qt::Uninitialized);
    const ssize_t size = ::lgetxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    if (size < 0)
        return std::nullopt;
    value.truncate(size);
    return value;
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return ::lsetxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

// Another user (65534, in the given groups) who keeps opening every entry
// of a folder, from its start until stop(): what it managed to open, but for
// `open`, a file it may open, which shows it was at work.
class Prober {
public:
    Prober(const QString &folder, const QString &open, const QList<gid_t> &groups)
    {
        if (::pipe(m_stop) != 0 || ::pipe(m_report) != 0)
            return;
        m_child = ::fork();
        if (m_child != 0) {
            ::close(m_stop[0]);
            ::close(m_report[1]);
            return;
        }
        ::close(m_stop[1]);
        ::close(m_report[0]);
        ::alarm(60);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const QByteArray openName = QFile::encodeName(QFileInfo(open).fileName());
        QByteArray told;
        int seen = 0;
        bool ready = false;
        for (;;) {
            DIR *listing = ::opendir(QFile::encodeName(folder).constData());
            if (!listing)
                ::_exit(3);
            while (const struct dirent *entry = ::readdir(listing)) {
                const QByteArray name = entry->d_name;
                if (name == "." || name == "..")
                    continue;
                const int handle = ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
                if (handle < 0)
                    continue;
                if (name == openName)
                    ++seen;
                else
                    told += name + '\n';
                ::close(handle);
            }
            ::closedir(listing);
            if (seen > 0 && !ready) {
                ready = ::write(m_report[1], "r", 1) == 1;
            }
            struct pollfd stop {m_stop[0], POLLIN, 0};
            if (::poll(&stop, 1, 0) != 0)
                break;
        }
        told += "seen " + QByteArray::number(seen) + '\n';
        const bool reported = ::write(m_report[1], told.constData(), size_t(told.size())) == ssize_t(told.size());
        ::_exit(reported ? 0 : 4);
    }

    // Whether it has begun its work.
    bool ready()
    {
        char ready = 0;
        return m_child > 0 && ::read(m_report[0], &ready, 1) == 1;
    }

    // What it opened, but for the file it may open; the last line counts
    // those.
    QByteArray stop()
    {
        ::close(m_stop[1]);
        QFile reader;
        reader.open(m_report[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
        const QByteArray told = reader.readAll();
        int status = 0;
        ::waitpid(m_child, &status, 0);
        return told;
    }

private:
    pid_t m_child = -1;
    int m_stop[2] = {-1, -1};
    int m_report[2] = {-1, -1};
};

} // namespace

void TestCollectionFile::theStoredDigestIsKnown_data()
{
    // What a list held is kept on the disk (with kept text, and with a copy
    // once offered) as its size and digest: the same in every run and every
    // version that reads it, MurmurHash3 (x64, 128 bits, seed 0) in two
    // halves. Known answers of that hash, the empty text and all three
    // lengths of a last block among them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("nothing") << QByteArray("") << QByteArray("list 0 0 0\n");
    QTest::newRow("three bytes") << QByteArray("foo") << QByteArray("list 3 e271865701f54561 7eaf87e42bba7d87\n");
    QTest::newRow("a list of two lines") << QByteArray("\x95 Alpha\r\n\x95 Bravo\r\n")
                                         << QByteArray("list 18 7fd3ac7afba62e33 a01e21cb2f1a757e\n");
    QTest::newRow("two blocks and a tail") << QByteArray("The quick brown fox jumps over the lazy dog")
                                           << QByteArray("list 43 e34bbc7bbc071b6c 7a433ca9c49a9347\n");
}

void TestCollectionFile::theStoredDigestIsKnown()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, line);
    QCOMPARE(listSeenLine(stampOfBytes(bytes)), line);
    // And read back as it was written.
    const std::optional<ListSeen> read = readListSeenLine(line);
    QVERIFY(read && *read);
    QCOMPARE((*read)->size, qint64(bytes.size()));
    QVERIFY((*read)->digest == stampOfBytes(bytes).digest);
    QVERIFY(!listChangedSince(*read, stampOfBytes(bytes)));
}

void TestCollectionFile::readLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("crlf each") << QByteArray("Zelda\r\nmario\r\n") << QStringList{"Zelda", "mario"};
    QTest::newRow("no final end") << QByteArray("Zelda\r\nmario") << QStringList{"Zelda", "mario"};
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("lone cr then crlf") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("lone lf stays") << QByteArray("a\nb\n") << QStringList{QStringLiteral("a\nb\n")};
    QTest::newRow("empty line") << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
    QTest::newRow("two final ends") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
    QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("trailing blanks and tab kept") << QByteArray("x \t\r\n") << QStringList{"x \t"};
    QTest::newRow("bullet byte") << QByteArray("\x95 Tetris  \r\n") << QStringList{QStringLiteral("\u2022 Tetris  ")};
}

void TestCollectionFile::readLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, bytes));
    const auto lines = ReadCollectionLines(path);
    QVERIFY(lines.has_value());
    QCOMPARE(*lines, expected);
}

void TestCollectionFile::readTextIsTheWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 A\r\nB\rC\n"));
    QCOMPARE(ReadCollectionText(path).value_or(QString()), QStringLiteral("\u2022 A\r\nB\rC\n"));
}

void TestCollectionFile::missingFileIsAnError()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY(!ReadCollectionLines(dir.filePath("none.txt"), &error).has_value());
    QVERIFY(error.contains(QStringLiteral("none.txt")));
    QVERIFY(!ReadCollectionText(dir.filePath("none.txt")).has_value());
}

void TestCollectionFile::aFileAboveTheBoundIsNeitherReadNorWritten_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("told");
    const QString bound = QStringLiteral("%1 MiB").arg(kLargestFileRead / (1024 * 1024));
    // Sparse: they take no room on the disk. Where the rounded sizes would
    // read the same, the bytes tell them apart.
    QTest::newRow("one byte above") << kLargestFileRead + 1
                                    << QStringLiteral("%1 bytes, more than the %2 bytes (%3)")
                                           .arg(kLargestFileRead + 1)
                                           .arg(kLargestFileRead)
                                           .arg(bound);
    QTest::newRow("100 GiB") << qint64(100) * 1024 * 1024 * 1024
                             << QStringLiteral("100.0 GiB (107374182400 bytes), more than the %1").arg(bound);
}

void TestCollectionFile::aFileAboveTheBoundIsNeitherReadNorWritten()
{
    // Every reader and writer gives the same reason, naming the file and its
    // size, and the file stays exactly as it was.
    QFETCH(qint64, size);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QString small = dir.filePath("small.txt");
    QVERIFY(test::writeBytes(small, "\x95 Contra\r\n"));
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    FileStamp stamp;
    QVERIFY(ReadCollectionText(path, nullptr, &stamp));
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);
    const struct stat before = test::statOf(path);
    const QString reason =
        QStringLiteral("It is %1 that the program reads of any one file, so it is left as it is.").arg(told);
    const QString cannotRead = QStringLiteral("The file could not be read:\n%1\n%2").arg(path, reason);
    const QString cannotWrite = QStringLiteral("The file could not be written:\n%1\n%2").arg(path, reason);

    QString error;
    QVERIFY(!ReadCollectionLines(path, &error));
    QCOMPARE(error, cannotRead);
    QVERIFY(!ReadCollectionText(path, &error));
    QCOMPARE(error, cannotRead);
    QVERIFY(!readFile(path, &error));
    QCOMPARE(error, cannotRead);
    QVERIFY(!backUp(path, dir.filePath("NESbackup.txt"), &error));
    QCOMPARE(error, cannotRead);
    QVERIFY(ChangedSinceUpdatingStamp(path, stamp));

    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error));
    QCOMPARE(error, cannotWrite);
    QVERIFY(!WriteCollectionText(path, QStringLiteral("notes"), &error));
    QCOMPARE(error, cannotWrite);
    QVERIFY(!writeBytesOver(path, "x", &error));
    QCOMPARE(error, cannotWrite);
    QVERIFY(!backUp(small, path, &error));
    QCOMPARE(error, cannotWrite);
    // A file with a second name would be written in place.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error));
    QCOMPARE(error, cannotWrite);

    const struct stat after = test::statOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_blocks, before.st_blocks);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{"NES 2.txt", "NES.txt", "small.txt"}));
}

void TestCollectionFile::aFileAtTheBoundIsReadAndWrittenOver_data()
{
    QTest::addColumn<bool>("secondName");
    QTest::newRow("replaced by a new file") << false;
    QTest::newRow("a file with a second name, written in place") << true;
}

void TestCollectionFile::aFileAtTheBoundIsReadAndWrittenOver()
{
    QFETCH(bool, secondName);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(kLargestFileRead)), 0);
    if (secondName)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);
    QString error;
    const std::optional<QByteArray> bytes = readFile(path, &error);
    QVERIFY2(bytes, qPrintable(error));
    QCOMPARE(bytes->size(), kLargestFileRead);
    QVERIFY(bytes->startsWith("\x95 Contra\r\n"));

    QVERIFY2(WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error), qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("\x95 Tetris\r\n"));
}

namespace {

// The first name a new file asks for; the next ones are random.
QString takenNameFirst()
{
    static int calls = 0;
    return calls++ == 0 ? QStringLiteral("Taken1") : QStringLiteral("Free%1").arg(calls, 2, 10, QLatin1Char('0'));
}

} // namespace

void TestCollectionFile::aFileUnderTheNewFilesNameIsNeverWrittenInto_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("another file") << false;
    QTest::newRow("a link to a private file") << true;
}

void TestCollectionFile::aFileUnderTheNewFilesNameIsNeverWrittenInto()
{
    // Something stands under the first name the new file would take (left
    // by another writer, or planted): the save takes another name, and
    // neither that file nor what a link there names is touched.
    QFETCH(bool, link);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    const QString taken = dir.filePath(".NES.txt.saving-Taken1");
    const QString privateFile = dir.filePath("private.txt");
    const QByteArray planted("Another writer's file, longer than the list");
    QVERIFY(test::writeBytes(link ? privateFile : taken, planted));
    if (link)
        QVERIFY(QFile::link(privateFile, taken));
    SetUniqueEndingCallForTesting(&takenNameFirst);
    const auto restore = qScopeGuard([] { SetUniqueEndingCallForTesting(nullptr); });

    QString error;
    QVERIFY2(WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error), qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("\x95 Tetris\r\n"));
    QCOMPARE(test::readBytes(link ? privateFile : taken), planted);
    QCOMPARE(QFileInfo(taken).isSymLink(), link);
    QCOMPARE(test::everyFileIn(dir.path()),
             link ? (QStringList{".NES.txt.saving-Taken1", "NES.txt", "private.txt"})
                  : (QStringList{".NES.txt.saving-Taken1", "NES.txt"}));
}

void TestCollectionFile::aChosenFileOfAnySizeIsReplacedWhole_data()
{
    QTest::addColumn<bool>("secondName");
    QTest::newRow("replaced by a new file") << false;
    QTest::newRow("a file with a second name, written in place") << true;
}

void TestCollectionFile::aChosenFileOfAnySizeIsReplacedWhole()
{
    // Save To Phone / PC over a file the user chose and confirmed: however
    // large, it is replaced where a new file can take its place. In place,
    // its old content would have to be copied first, which it is too large
    // for: the reason says so, and the file stays as it was.
    QFETCH(bool, secondName);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "an earlier export"));
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(100) * 1024 * 1024 * 1024), 0);
    if (secondName)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);
    const struct stat before = test::statOf(path);

    QString error;
    const bool written = WriteExportText(path, QStringLiteral("NES Games Collection\r\n"), &error);
    QCOMPARE(written, !secondName);
    if (!secondName) {
        QCOMPARE(test::readBytes(path), QByteArray("NES Games Collection\r\n"));
        QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
        return;
    }
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nIt can only be written in place (it has a "
                                   "second name, or its folder does not let it be replaced), and before the program "
                                   "writes a file in place it keeps a copy of what the file holds: at 100.0 GiB "
                                   "(107374182400 bytes) it is more than the %2 MiB that the program copies, so "
                                   "nothing was written over it.")
                        .arg(path)
                        .arg(kLargestFileRead / (1024 * 1024)));
    const struct stat after = test::statOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{"NES 2.txt", "NES.txt"}));
}

namespace {

// The private writable memory this process has mapped (its data), in
// bytes: what RLIMIT_DATA caps, however the allocator reserved its room.
qint64 dataBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmData:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

void TestCollectionFile::memoryThatRunsOutFailsTheRead_data()
{
    QTest::addColumn<qint64>("room"); // address space left to the read
    // Too little for the file's bytes; enough for them, but not for the
    // text they decode to.
    QTest::newRow("reading") << kLargestFileRead / 2;
    QTest::newRow("decoding") << kLargestFileRead * 3 / 2;
}

void TestCollectionFile::memoryThatRunsOutFailsTheRead()
{
    // A child whose memory is capped reads a file at the bound (sparse: it
    // takes no room on the disk). It must be told, not ended.
#ifdef __SANITIZE_ADDRESS__
    QSKIP("the address sanitizer needs far more memory than the cap leaves the child");
#endif
    QFETCH(qint64, room);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(kLargestFileRead)), 0);
    QString failure;
    const QString told = QString::fromUtf8(test::returnedByAChild(
        [&] {
            // What the process freed goes back first, so that the read
            // must ask the system (and the cap) for its room.
            ::malloc_trim(0);
            const qint64 data = dataBytes();
            const rlimit cap{rlim_t(data + room), rlim_t(data + room)};
            if (data < 0 || ::setrlimit(RLIMIT_DATA, &cap) != 0)
                return QByteArray("no cap on the memory");
            QString error;
            return ReadCollectionLines(path, &error) ? QByteArray("read") : error.toUtf8();
        },
        &failure));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(told, QStringLiteral("The file could not be read:\n%1\nThere is not enough memory to read it.").arg(path));
}

void TestCollectionFile::aPipeIsNotWaitedOn()
{
    // No writer will ever come: a read that waited would never return.
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    QString error;
    QVERIFY(!ReadCollectionLines(path, &error));
    QCOMPARE(error, QStringLiteral("The file could not be read:\n%1\nIt is not an ordinary file (a folder, a device "
                                   "or a pipe), so it was not read.")
                        .arg(path));
    FileStamp stamp;
    QVERIFY(!ChangedSinceUpdatingStamp(path, stamp));
}

void TestCollectionFile::writeEndsEveryLineWithCrLf_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("none") << QStringList() << QByteArray();
    QTest::newRow("one empty") << QStringList{""} << QByteArray("\r\n");
    QTest::newRow("two") << QStringList{"Contra", "mario"} << QByteArray("Contra\r\nmario\r\n");
    QTest::newRow("bullet and blanks") << QStringList{QStringLiteral("\u2022 Tetris  ")}
                                       << QByteArray("\x95 Tetris  \r\n");
}

void TestCollectionFile::writeEndsEveryLineWithCrLf()
{
    QFETCH(QStringList, items);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "old contents that are longer than the new ones\r\n"));
    QVERIFY(WriteCollectionLines(path, items));
    QCOMPARE(test::readBytes(path), expected);
    QCOMPARE(ReadCollectionLines(path).value_or(QStringList{"?"}), items);
}

void TestCollectionFile::writeCreatesMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SNES.txt");
    QVERIFY(WriteCollectionLines(path, {"a"}));
    QCOMPARE(test::readBytes(path), QByteArray("a\r\n"));
}

void TestCollectionFile::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("missing folder") << QStringLiteral("missing-folder");
    QTest::newRow("name taken by a folder") << QStringLiteral("folder");
}

void TestCollectionFile::failedWriteKeepsOldFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QString path;
    if (how == QLatin1String("missing-folder")) {
        path = dir.filePath("gone/NES.txt");
    } else {
        path = dir.filePath("NES.txt");
        QVERIFY(QDir().mkpath(path + "/inside"));
    }
    QString error;
    QVERIFY(!WriteCollectionLines(path, {"a", "b"}, &error));
    QVERIFY2(error.contains(QStringLiteral("NES.txt")), qPrintable(error));
    if (how == QLatin1String("folder"))
        QVERIFY(QFileInfo(path + "/inside").isDir());
    QVERIFY(!WriteCollectionText(path, QStringLiteral("notes"), &error));
}

void TestCollectionFile::failedWriteOnFullDeviceKeepsOldFile()
{
    // A file-size limit makes the disk "full" for this process, even as root.
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra | Konami | 1988 | * Sealed *\r\n");
    QVERIFY(test::writeBytes(path, old));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);

    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("\u2022 Game number %1 | Company | 1990").arg(i);
    QString error;
    const bool written = WriteCollectionLines(path, many, &error);

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(test::readBytes(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"NES.txt"});
}

void TestCollectionFile::fullDiskKeepsOldFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("lines") << QStringLiteral("lines");
    QTest::newRow("text") << QStringLiteral("text");
    QTest::newRow("bytes") << QStringLiteral("bytes");
    QTest::newRow("copy") << QStringLiteral("copy");
    QTest::newRow("bytes, a file with two names") << QStringLiteral("linked");
}

void TestCollectionFile::fullDiskKeepsOldFile()
{
    // A few bytes, well under any write buffer: they fail only when flushed.
    // (The small disk is open to all, so a copy goes to the state folder.)
    QFETCH(QString, writer);
    const test::TempStateHome state;
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    {
        test::SmallDisk disk(folder);
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        const QString path = folder + "/NES.txt";
        const QByteArray old("\x95 Contra | Konami | 1988 | * Sealed *\r\n");
        QVERIFY(test::writeBytes(path, old));
        // A backup copies within its folder.
        const QString source = folder + "/NESstuff.txt";
        if (writer == QLatin1String("copy"))
            QVERIFY(test::writeBytes(source, "\x95 Tetris\r\n"));
        if (writer == QLatin1String("linked"))
            QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/NES 2.txt").constData()),
                     0);
        QVERIFY(disk.fill());
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        QString error;
        bool written = true;
        if (writer == QLatin1String("lines"))
            written = WriteCollectionLines(path, {QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Tetris")}, &error);
        else if (writer == QLatin1String("text"))
            written = WriteCollectionText(path, QStringLiteral("notes"), &error);
        else if (writer == QLatin1String("bytes"))
            written = writeBytesOver(path, "x", &error);
        else if (writer == QLatin1String("linked"))
            written = writeBytesOver(path, QByteArray(8192, 'x'), &error); // more than the file's page
        else
            written = backUp(source, path, &error);

        QVERIFY(!written);
        QVERIFY2(error.contains(QStringLiteral("NES.txt")) && error.contains(qt_error_string(ENOSPC)),
                 qPrintable(error));
        QCOMPARE(test::readBytes(path), old);
        if (writer == QLatin1String("linked"))
            QCOMPARE(test::readBytes(folder + "/NES 2.txt"), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    }
}

void TestCollectionFile::permissionsAreKept_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("writable");
    QTest::newRow("read-only for all") << 0444 << false;
    QTest::newRow("read-only for the owner") << 0400 << false;
    QTest::newRow("private") << 0600 << true;
    QTest::newRow("group may read") << 0640 << true;
    QTest::newRow("group may write") << 0664 << true;
    // A list shared through a group keeps the group's bit on the new file.
    QTest::newRow("set-group-id") << 02664 << true;
    QTest::newRow("sticky") << 01644 << true;
}

void TestCollectionFile::permissionsAreKept()
{
    // Whoever runs the program, root included: the bits decide.
    QFETCH(int, mode);
    QFETCH(bool, writable);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    const auto permissions = [&path] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    QCOMPARE(permissions(), mode);

    QString error;
    QCOMPARE(WriteCollectionLines(path, {"a"}, &error), writable);
    QCOMPARE(test::readBytes(path), writable ? QByteArray("a\r\n") : old);
    QCOMPARE(permissions(), mode);
    if (!writable)
        QVERIFY2(error.contains(QStringLiteral("NES.txt")) && error.contains(QStringLiteral("read-only")),
                 qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"NES.txt"});
}

void TestCollectionFile::writesInPlaceOnlyWhereReplacingIsRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("exported");
    for (const bool exported : {false, true}) {
        const char *what = exported ? "a file saved to" : "a collection file";
        QTest::addRow("%s, an ordinary folder", what) << "ordinary" << exported;
        QTest::addRow("%s, a file mounted on its own", what) << "mounted file" << exported;
        QTest::addRow("%s, a folder that takes no new file", what) << "closed folder" << exported;
    }
}

void TestCollectionFile::writesInPlaceOnlyWhereReplacingIsRefused()
{
    QFETCH(QString, folder);
    QFETCH(bool, exported);
    const bool root = ::geteuid() == 0;
    // A folder that takes no new file takes no copy either.
    const test::TempStateHome state;
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "an earlier export"));
    const QString mountedFrom = dir.filePath("behind.txt");
    bool mounted = false;
    const auto undo = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {path});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    if (folder == QLatin1String("mounted file")) {
        // A file mounted over the chosen one cannot be renamed over.
        if (!root)
            QSKIP("mounting a file needs root");
        QVERIFY(test::writeBytes(mountedFrom, "an earlier export"));
        mounted = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), mountedFrom, path}) == 0;
        if (!mounted)
            QSKIP("mount --bind failed");
    } else if (folder == QLatin1String("closed folder")) {
        if (root)
            QSKIP("a folder that takes no new file needs a user other than root (root may make a file in any folder)");
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const ino_t before = test::statOf(path).st_ino;

    QString error;
    const QString text = QStringLiteral("NES Games Collection\r\n\u2022 Contra\r\n");
    QVERIFY2(exported ? WriteExportText(path, text, &error) : WriteCollectionText(path, text, &error),
             qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("NES Games Collection\r\n\x95 Contra\r\n"));
    // A new file renamed into place wherever the folder allows it.
    QCOMPARE(test::statOf(path).st_ino != before, folder == QLatin1String("ordinary"));
    if (mounted)
        QCOMPARE(test::readBytes(mountedFrom), test::readBytes(path));
    QCOMPARE(test::everyFileIn(dir.path()), mounted ? (QStringList{"NES.txt", "behind.txt"}) : QStringList{"NES.txt"});
}

void TestCollectionFile::anotherUsersFileInASharedFolder_data()
{
    QTest::addColumn<bool>("byRoot"); // else by user 65534
    QTest::addColumn<bool>("exported");
    QTest::addColumn<int>("fileOwner");
    QTest::addColumn<int>("folderOwner");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("written");
    // A folder like /tmp (sticky, open to all): a file of someone who is
    // neither the writer nor the folder's owner is left alone, even by the
    // super-user, as the system's guard of such folders would have it.
    QTest::newRow("an export by root over another user's file, a shared folder")
        << true << true << 65534 << 0 << 01777 << false;
    QTest::newRow("a user's save of another user's list, a shared folder") << false << false << 1000 << 0 << 01777
                                                                           << false;
    // The folder owner's file anyone may write: it cannot be replaced
    // there, so it is written in place.
    QTest::newRow("a user's save of the folder owner's list, a shared folder")
        << false << false << 1000 << 1000 << 01777 << true;
    // Beyond the guard's reach.
    QTest::newRow("an export by root over another user's file, a folder open to all, not sticky")
        << true << true << 65534 << 0 << 0777 << true;
    QTest::newRow("an export by root over another user's file, a group's sticky folder")
        << true << true << 65534 << 0 << 01770 << true;
}

void TestCollectionFile::anotherUsersFileInASharedFolder()
{
    QFETCH(bool, byRoot);
    QFETCH(bool, exported);
    QFETCH(int, fileOwner);
    QFETCH(int, folderOwner);
    QFETCH(int, folderMode);
    QFETCH(bool, written);
    if (::geteuid() != 0)
        QSKIP("giving a file and a folder to other users needs root");
    test::SystemTempDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    QCOMPARE(::chown(folder.constData(), uid_t(folderOwner), gid_t(-1)), 0);
    QCOMPARE(::chmod(folder.constData(), mode_t(folderMode)), 0);
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n\x95 Metroid\r\n");
    QVERIFY(test::writeBytes(path, old));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), uid_t(fileOwner), uid_t(fileOwner)), 0);
    QCOMPARE(::chmod(native.constData(), 0666), 0);

    ChildWrite write;
    if (byRoot) {
        write.written = exported ? WriteExportText(path, QStringLiteral("new\r\n"), &write.error)
                                 : WriteCollectionLines(path, {QStringLiteral("new")}, &write.error);
    } else {
        write = writeAsOrdinaryUser(path, {}, exported);
        QVERIFY2(write.failure.isEmpty(), qPrintable(write.failure));
        // Another user's file is never replaced by a user who is not root.
        QVERIFY(!write.newFileMade);
    }
    QCOMPARE(write.written, written);
    QCOMPARE(test::readBytes(path), written ? QByteArray("new\r\n") : old);
    const struct stat after = test::statOf(path);
    QCOMPARE(int(after.st_uid), fileOwner);
    QCOMPARE(int(after.st_mode & 07777), 0666);
    QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
    if (!written)
        QCOMPARE(write.error, QStringLiteral("The file could not be written:\n%1\n%1 is another user's file in %2, a "
                                             "folder where every user may put files. Such a file is not written into "
                                             "or over, so nothing was written.")
                                  .arg(path, dir.path()));
}

void TestCollectionFile::writeTextIsExact()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NESstuff.txt");
    const QString notes = QStringLiteral("<PRE>A & B</PRE>\r\nline 2 \u2022");
    QVERIFY(WriteCollectionText(path, notes));
    QCOMPARE(test::readBytes(path), QByteArray("<PRE>A & B</PRE>\r\nline 2 \x95"));
    QVERIFY(backUp(path, dir.filePath("NESstuffbackup.txt")));
    QCOMPARE(test::readBytes(dir.filePath("NESstuffbackup.txt")), test::readBytes(path));
    QVERIFY(!backUp(dir.filePath("none.txt"), dir.filePath("copy.txt")));
    QVERIFY(!QFileInfo::exists(dir.filePath("copy.txt")));
}

void TestCollectionFile::ownerGroupAndModeAreKept_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("folderGroup");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<int>("droppable"); // bits the system may drop at any write by this user
    // The super-user gives a new file all the old one had.
    QTest::newRow("root, a user's file") << "root" << 1000 << 1000 << 0644 << 0 << 0777 << false << 0;
    QTest::newRow("root, a list shared through a group") << "root" << 1000 << 2000 << 0664 << 0 << 0777 << false << 0;
    QTest::newRow("root, its own file with a group") << "root" << 0 << 2000 << 0640 << 0 << 0777 << false << 0;
    QTest::newRow("root, a set-group-ID file") << "root" << 1000 << 2000 << 02664 << 0 << 0777 << false << 0;
    // A change of owner takes the set-user-ID bit away: the mode comes after.
    QTest::newRow("root, a set-user-ID file") << "root" << 1000 << 2000 << 04664 << 0 << 0777 << false << 0;
    // A user gives a new file a group they belong to.
    QTest::newRow("a member of the file's group") << "member" << 65534 << 2000 << 0664 << 0 << 0777 << false << 0;
    // Where the new file could not have the file's group, the file itself
    // is written.
    QTest::newRow("outside the file's group") << "outsider" << 65534 << 2000 << 0666 << 0 << 0777 << true << 0;
    // A new file gets the group from its folder, but its owner is not in
    // it: the system drops the set-group-ID bit without a word, so the file
    // is written in place (where the system may drop it all the same).
    QTest::newRow("outside the file's group, a set-group-ID list, the folder hands it the group")
        << "outsider" << 65534 << 2000 << 02666 << 2000 << 02777 << true << int(S_ISGID);
    // A list of another user in a folder shared through a group: only its
    // owner could give a new file away.
    QTest::newRow("a group member, another user's list in a shared folder")
        << "member" << 1 << 100 << 0660 << 100 << 02775 << true << 0;
}

void TestCollectionFile::ownerGroupAndModeAreKept()
{
    QFETCH(QString, writer);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);
    QFETCH(int, folderGroup);
    QFETCH(int, folderMode);
    QFETCH(bool, inPlace);
    QFETCH(int, droppable);
    if (::geteuid() != 0)
        QSKIP("giving a file to another owner and group needs root");
    test::SystemTempDir dir; // where those users reach it
    const QByteArray folder = QFile::encodeName(dir.path());
    QCOMPARE(::chown(folder.constData(), 0, gid_t(folderGroup)), 0);
    QCOMPARE(::chmod(folder.constData(), mode_t(folderMode)), 0);
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), uid_t(owner), gid_t(group)), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
    const ino_t before = test::statOf(path).st_ino;

    if (writer == QLatin1String("root")) {
        QVERIFY(WriteCollectionLines(path, {QStringLiteral("new")}));
    } else {
        const QList<gid_t> groups = writer == QLatin1String("member") ? QList<gid_t>{gid_t(group)} : QList<gid_t>{};
        const ChildWrite write = writeAsOrdinaryUser(path, groups);
        QVERIFY2(write.failure.isEmpty(), qPrintable(write.failure));
        QVERIFY2(write.written, qPrintable(write.error));
        // Another user's file is written in place straight away: no new
        // file stands beside it, not even for a moment.
        if (owner != 65534)
            QVERIFY(!write.newFileMade);
    }
    QCOMPARE(test::readBytes(path), QByteArray("new\r\n"));
    const struct stat after = test::statOf(path);
    QCOMPARE(int(after.st_uid), owner);
    QCOMPARE(int(after.st_gid), group);
    QCOMPARE(int(after.st_mode & 07777 & ~droppable), mode & ~droppable);
    QCOMPARE(after.st_ino == before, inPlace);
    // Its owner reads it through the owner's rights alone.
    QString failure;
    const QByteArray read = test::returnedByAChild(
        [&] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(uid_t(owner)) != 0)
                return QByteArray("no such user");
            return test::readBytes(path);
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(read, QByteArray("new\r\n"));
    QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
}

void TestCollectionFile::accessListAndAttributesAreKept_data()
{
    QTest::addColumn<bool>("byRoot");
    QTest::addColumn<bool>("listOnTheFile");
    QTest::addColumn<bool>("listOnTheFolder");
    QTest::newRow("a list with an access list and an attribute") << false << true << false;
    QTest::newRow("root, a user's list with an access list and an attribute") << true << true << false;
    // A new file in the folder would get an access list the list has not,
    // letting in the user it names.
    QTest::newRow("a folder that hands new files an access list") << false << false << true;
}

void TestCollectionFile::accessListAndAttributesAreKept()
{
    QFETCH(bool, byRoot);
    QFETCH(bool, listOnTheFile);
    QFETCH(bool, listOnTheFolder);
    if (byRoot && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    if (byRoot)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
    // Another user may read and write the list, the group may read it.
    if (listOnTheFile && !setAttribute(path, "system.posix_acl_access", accessList(6, 1, 6, 4, 6, 0)))
        QSKIP("this file system keeps no access lists");
    if (!setAttribute(path, "user.tag", "collection"))
        QSKIP("this file system keeps no user attributes");
    if (listOnTheFolder && !setAttribute(dir.path(), "system.posix_acl_default", accessList(7, 1, 7, 5, 7, 5)))
        QSKIP("this file system keeps no access lists");
    const std::optional<QByteArray> list = attributeOf(path, "system.posix_acl_access");
    QCOMPARE(list.has_value(), listOnTheFile);
    const struct stat before = test::statOf(path);

    QString error;
    QVERIFY2(WriteCollectionLines(path, {QStringLiteral("new")}, &error), qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("new\r\n"));
    const struct stat after = test::statOf(path);
    QVERIFY(after.st_ino != before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(attributeOf(path, "system.posix_acl_access"), list);
    QCOMPARE(attributeOf(path, "user.tag"), std::optional<QByteArray>("collection"));
    QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
}

void TestCollectionFile::aBackupHasItsListsAccessList_data()
{
    QTest::addColumn<bool>("listHasOne");
    QTest::addColumn<QString>("backup"); // none yet, a backup with or without a list of its own, one with a second name
    for (const bool listHasOne : {true, false}) {
        const char *list = listHasOne ? "a list with an access list" : "a list without one";
        QTest::addRow("%s, no backup yet", list) << listHasOne << "none";
        QTest::addRow("%s, over a backup without one", list) << listHasOne << "plain";
        QTest::addRow("%s, over a backup with another", list) << listHasOne << "another list";
        QTest::addRow("%s, over a backup with a second name", list) << listHasOne << "second name";
    }
}

void TestCollectionFile::aBackupHasItsListsAccessList()
{
    // A backup is open to exactly those its list is open to: the users its
    // list's access list names, and no one an earlier backup's named.
    QFETCH(bool, listHasOne);
    QFETCH(QString, backup);
    QTemporaryDir dir;
    const QString list = dir.filePath("NES.txt");
    const QString copy = dir.filePath("NESbackup.txt");
    QVERIFY(test::writeBytes(list, "\x95 Contra\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(list).constData(), 0640), 0);
    QVERIFY(test::writeBytes(dir.filePath("probe"), ""));
    if (!setAttribute(dir.filePath("probe"), "system.posix_acl_access", accessList(6, 1, 6, 4, 6, 0)))
        QSKIP("this file system keeps no access lists");
    QVERIFY(QFile::remove(dir.filePath("probe")));
    // Another user may read and write the list, the group may read it.
    if (listHasOne)
        QVERIFY(setAttribute(list, "system.posix_acl_access", accessList(6, 1, 6, 4, 6, 0)));
    if (backup != QLatin1String("none")) {
        QVERIFY(test::writeBytes(copy, "\x95 Metroid\r\n"));
        QCOMPARE(::chmod(QFile::encodeName(copy).constData(), 0600), 0);
    }
    if (backup == QLatin1String("another list") || backup == QLatin1String("second name"))
        QVERIFY(setAttribute(copy, "system.posix_acl_access", accessList(6, 2, 6, 0, 6, 0)));
    if (backup == QLatin1String("second name"))
        QCOMPARE(::link(QFile::encodeName(copy).constData(), QFile::encodeName(dir.filePath("old.txt")).constData()), 0);

    QString error;
    QVERIFY2(backUp(list, copy, &error), qPrintable(error));
    QCOMPARE(test::readBytes(copy), QByteArray("\x95 Contra\r\n"));
    QCOMPARE(attributeOf(copy, "system.posix_acl_access"), attributeOf(list, "system.posix_acl_access"));
    QCOMPARE(test::statOf(copy).st_mode, test::statOf(list).st_mode);
}

void TestCollectionFile::aFileMadeMeanwhileIsNotReplaced_data()
{
    QTest::addColumn<QString>("written");
    QTest::newRow("a list saved for the first time") << "list";
    QTest::newRow("an export to a new file") << "export";
    QTest::newRow("a first backup") << "backup";
}

void TestCollectionFile::aFileMadeMeanwhileIsNotReplaced()
{
    // Another writer makes the file between the writer's look (nothing
    // there) and the name it gives its new file: theirs stays whole, and
    // nothing of the write is left.
    QFETCH(QString, written);
    QTemporaryDir dir;
    static QString path;
    path = dir.filePath(written == QLatin1String("backup") ? "NESbackup.txt" : "NES.txt");
    const QString source = dir.filePath("NESstuff.txt");
    QVERIFY(test::writeBytes(source, "\x95 Ours\r\n"));
    SetLookedAtCallForTesting([] {
        if (!test::writeBytes(path, "\x95 Theirs\r\n"))
            qFatal("the other writer's file could not be made");
    });
    const auto restore = qScopeGuard([] { SetLookedAtCallForTesting(nullptr); });

    QString error;
    const bool saved = written == QLatin1String("list")     ? WriteCollectionLines(path, {"\u2022 Ours"}, &error)
        : written == QLatin1String("export") ? WriteExportText(path, "\u2022 Ours\r\n", &error)
                                             : backUp(source, path, &error);
    QVERIFY(!saved);
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\n%2").arg(path, qt_error_string(EEXIST)));
    QCOMPARE(test::readBytes(path), QByteArray("\x95 Theirs\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QFileInfo(path).fileName(), "NESstuff.txt"}));
}

void TestCollectionFile::aNewFileIsOpenToNoOneTheOldKeepsOut_data()
{
    QTest::addColumn<QString>("made"); // a list saved again, a list made anew, or a backup of the list
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("secondName");
    QTest::newRow("a private list") << "list" << 0 << 0 << 0600 << false;
    QTest::newRow("a user's private list") << "list" << 1000 << 1000 << 0600 << false;
    QTest::newRow("a list its group may read") << "list" << 1000 << 2000 << 0640 << false;
    // Written in place: the copy of its old bytes.
    QTest::newRow("a private list with a second name") << "list" << 0 << 0 << 0600 << true;
    // Deleted before each save: made as a first start makes it.
    QTest::newRow("a list made anew") << "anew" << 0 << 0 << 0600 << false;
    // The backup takes the list's owner, group and mode.
    QTest::newRow("the backup of a user's list its group may read") << "backup" << 1000 << 2000 << 0640 << false;
}

void TestCollectionFile::aNewFileIsOpenToNoOneTheOldKeepsOut()
{
    // While the list is saved again and again (or made anew, or backed up),
    // with each step that changes who may open the new file drawn out,
    // another user in the writer's group keeps trying to open everything in
    // the folder: nothing but the open file.
    QFETCH(QString, made);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);
    QFETCH(bool, secondName);
    if (::geteuid() != 0)
        QSKIP("another user at work beside the test needs root");
    test::SystemTempDir dir; // where that user reaches it
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), uid_t(owner), gid_t(group)), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (secondName)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("NES 2.txt")).constData()), 0);
    const QString open = dir.filePath("open.txt");
    QVERIFY(test::writeBytes(open, "anyone may read this"));
    QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0644), 0);
    SetNewFileStepCallForTesting([] { ::usleep(1000); });
    const auto restore = qScopeGuard([] { SetNewFileStepCallForTesting(nullptr); });

    // In the writer's own group: a new file open to that group before it
    // has the list's group would show.
    Prober prober(dir.path(), open, {::getegid()});
    QVERIFY(prober.ready());
    const QString backup = dir.filePath("NESbackup.txt");
    for (int i = 0; i < 50; ++i) {
        QString error;
        if (made == QLatin1String("anew"))
            QVERIFY(QFile::remove(path));
        QVERIFY2(made == QLatin1String("backup")
                     ? backUp(path, backup, &error)
                     : WriteCollectionLines(path, {QStringLiteral("\u2022 Save %1").arg(i)}, &error),
                 qPrintable(error));
    }
    const QByteArray told = prober.stop();
    QVERIFY2(told.startsWith("seen "), told.constData());
    const QString written = made == QLatin1String("backup") ? backup : path;
    QCOMPARE(int(test::statOf(written).st_uid), owner);
    QCOMPARE(int(test::statOf(written).st_gid), group);
    QCOMPARE(int(test::statOf(written).st_mode & 07777), mode);
}

void TestCollectionFile::linksAreFollowedAsTheSystemsGuardWould_data()
{
    // "user", "folder's owner", "another user", or the user whose number is
    // the folder's group (a folder owned by another has another group)
    QTest::addColumn<QString>("linkOwner");
    QTest::addColumn<bool>("folderOwnedByAnother");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("linkToFolder"); // a link on the way to the file
    QTest::addColumn<bool>("followed");
    QTest::newRow("the user's link to a list") << "user" << false << 0755 << false << true;
    QTest::newRow("the user's link in a shared folder") << "user" << false << 01777 << false << true;
    QTest::newRow("the folder owner's link in a shared folder") << "folder's owner" << true << 01777 << false << false;
    QTest::newRow("a link of the user numbered as the folder's group, in a shared folder")
        << "folder's group" << true << 01777 << false << false;
    QTest::newRow("another user's link in a folder open to all, not sticky")
        << "another user" << false << 0777 << false << false;
    QTest::newRow("another user's link in a folder a group shares")
        << "another user" << false << 02770 << false << false;
    QTest::newRow("another user's link in a folder only its owner may change")
        << "another user" << false << 0755 << false << true;
    QTest::newRow("another user's link in a shared folder") << "another user" << false << 01777 << false << false;
    QTest::newRow("another user's link to a folder, in a shared folder")
        << "another user" << false << 01777 << true << false;
}

void TestCollectionFile::linksAreFollowedAsTheSystemsGuardWould()
{
    // Save To Phone / PC into a folder like /tmp, where the chosen name is a
    // link to a private file of the user's.
    QFETCH(QString, linkOwner);
    QFETCH(bool, folderOwnedByAnother);
    QFETCH(int, folderMode);
    QFETCH(bool, linkToFolder);
    QFETCH(bool, followed);
    if (::geteuid() != 0 && (linkOwner != QLatin1String("user") || folderOwnedByAnother))
        QSKIP("giving a link or a folder to another user needs root");
    QTemporaryDir privateDir;
    const QString privateFile = privateDir.filePath("NES.txt");
    QVERIFY(test::writeBytes(privateFile, "\x95 Private\r\n"));
    QTemporaryDir sharedDir;
    const QByteArray shared = QFile::encodeName(sharedDir.path());
    if (folderOwnedByAnother)
        QCOMPARE(::chown(shared.constData(), 65534, 1000), 0);
    QCOMPARE(::chmod(shared.constData(), mode_t(folderMode)), 0);
    const QString link = sharedDir.filePath(linkToFolder ? "phone" : "NES.txt");
    const QByteArray linkName = QFile::encodeName(link);
    QCOMPARE(::symlink(QFile::encodeName(linkToFolder ? privateDir.path() : privateFile).constData(), linkName.constData()), 0);
    if (linkOwner == QLatin1String("folder's group"))
        QCOMPARE(::lchown(linkName.constData(), 1000, 1000), 0);
    else if (linkOwner != QLatin1String("user"))
        QCOMPARE(::lchown(linkName.constData(), 65534, 65534), 0);
    const QString chosen = linkToFolder ? link + QStringLiteral("/NES.txt") : link;

    QString error;
    const bool written = WriteExportText(chosen, QStringLiteral("NES Games Collection\r\n"), &error);
    QCOMPARE(written, followed);
    QCOMPARE(test::readBytes(privateFile), followed ? QByteArray("NES Games Collection\r\n") : QByteArray("\x95 Private\r\n"));
    QCOMPARE(QFileInfo(link).isSymLink(), true);
    QCOMPARE(test::everyFileIn(privateDir.path()), QStringList{"NES.txt"});
    if (!followed)
        QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\n%2 is a link that %4 made in %3, a "
                                       "folder that other users may put files in. Such a link is not followed, so "
                                       "nothing was written.")
                            .arg(chosen, link, sharedDir.path(),
                                 userNameForMessage(linkOwner == QLatin1String("folder's group") ? 1000 : 65534)));
}

namespace {

// What a test swaps in between the writer's look at a file and its write;
// and every file the writer then put on the disk, as the system names it.
struct Swap {
    static inline QString from; // renamed away to `to`
    static inline QString to;
    static inline QString linkTo; // what a link under `from` then names
    static inline QStringList synced;
    static void swap()
    {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 ||
            ::symlink(QFile::encodeName(linkTo).constData(), QFile::encodeName(from).constData()) != 0)
            qFatal("the swap failed");
    }
    static int sync(int handle)
    {
        synced << QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(handle));
        return ::fdatasync(handle);
    }
};

} // namespace

void TestCollectionFile::nothingSwappedInAfterTheLookIsWritten_data()
{
    QTest::addColumn<bool>("folderSwapped"); // else the list itself
    QTest::addColumn<bool>("secondName");
    QTest::newRow("the list swapped for a link, replaced") << false << false;
    QTest::newRow("the list swapped for a link, written in place") << false << true;
    QTest::newRow("its folder swapped for a link, replaced") << true << false;
    QTest::newRow("its folder swapped for a link, written in place") << true << true;
}

void TestCollectionFile::nothingSwappedInAfterTheLookIsWritten()
{
    // Once the writer has looked at the list, its name, or the folder that
    // holds it, becomes a link to a private file of the user's: the private
    // file is never written. A folder swapped away keeps the new list, and,
    // written in place, the copy of its old bytes, made where the list is;
    // a link in the list's place is replaced, or refused where the list is
    // written in place.
    QFETCH(bool, folderSwapped);
    QFETCH(bool, secondName);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("data") && QDir(dir.path()).mkpath("private"));
    const QString path = dir.filePath("data/NES.txt");
    const QString privateFile = dir.filePath("private/NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    QVERIFY(test::writeBytes(privateFile, "\x95 Private\r\n"));
    const QString second = dir.filePath("data/NES 2.txt");
    if (secondName)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()), 0);
    Swap::from = folderSwapped ? dir.filePath("data") : path;
    Swap::to = folderSwapped ? dir.filePath("moved") : dir.filePath("data/moved.txt");
    Swap::linkTo = folderSwapped ? dir.filePath("private") : privateFile;
    Swap::synced.clear();
    SetLookedAtCallForTesting(&Swap::swap);
    SetSyncCallForTesting(&Swap::sync);
    const auto restore = qScopeGuard([] {
        SetLookedAtCallForTesting(nullptr);
        SetSyncCallForTesting(nullptr);
    });

    QString error;
    const bool written = WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error);
    QCOMPARE(test::readBytes(privateFile), QByteArray("\x95 Private\r\n"));
    QCOMPARE(test::everyFileIn(dir.filePath("private")), QStringList{"NES.txt"});
    const QString real = QFileInfo(dir.path()).canonicalFilePath();
    for (const QString &file : std::as_const(Swap::synced))
        QVERIFY2(!file.startsWith(real + "/private/"), qPrintable(file));
    if (folderSwapped) {
        QVERIFY2(written, qPrintable(error));
        QCOMPARE(test::readBytes(dir.filePath("moved/NES.txt")), QByteArray("\x95 Tetris\r\n"));
        QCOMPARE(test::everyFileIn(dir.filePath("moved")),
                 secondName ? (QStringList{"NES 2.txt", "NES.txt"}) : QStringList{"NES.txt"});
        if (secondName)
            QVERIFY2(Swap::synced.first().startsWith(real + "/moved/.NES.txt.copying-"),
                     qPrintable(Swap::synced.join(", ")));
        return;
    }
    QCOMPARE(written, !secondName);
    QCOMPARE(test::readBytes(dir.filePath("data/moved.txt")), old);
    if (secondName) {
        QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\n%2").arg(path, qt_error_string(ELOOP)));
        QVERIFY(QFileInfo(path).isSymLink());
        return;
    }
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(test::readBytes(path), QByteArray("\x95 Tetris\r\n"));
}

namespace {

// The names in a folder as the system gives them, sorted.
QList<QByteArray> namesOf(const QByteArray &folder)
{
    QList<QByteArray> names;
    DIR *listing = ::opendir(folder.constData());
    while (const struct dirent *entry = listing ? ::readdir(listing) : nullptr) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
            names << entry->d_name;
    }
    if (listing)
        ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void TestCollectionFile::aLinksTargetIsWrittenByItsBytes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("replaced") << "replaced";
    QTest::newRow("written in place") << "in place";
    // The new file, whole, left beside the target: the start's clean-up
    // finds it there by the target's own name.
    QTest::newRow("cut off before its rename") << "cut off";
}

void TestCollectionFile::aLinksTargetIsWrittenByItsBytes()
{
    // NES.txt is a link to real/list-\xff\xfe.txt, a name that is not
    // UTF-8: the save writes that file, and makes no other.
    QFETCH(QString, how);
    const test::TempStateHome state;
    QTemporaryDir dir;
    const QByteArray top = QFile::encodeName(dir.path());
    const QByteArray target = "list-\xff\xfe.txt";
    // A name Qt cannot spell is not removed with the temporary folder.
    const auto removeTarget = qScopeGuard([&] {
        for (const QByteArray &name : namesOf(top + "/real"))
            ::unlink((top + "/real/" + name).constData());
    });
    QCOMPARE(::mkdir((top + "/real").constData(), 0700), 0);
    QVERIFY(test::writeNewFileAt(top + "/real/" + target, "\x95 Contra\r\n"));
    QList<QByteArray> names{target};
    if (how == QLatin1String("in place")) {
        QCOMPARE(::link((top + "/real/" + target).constData(), (top + "/real/second.txt").constData()), 0);
        names << "second.txt";
    }
    QCOMPARE(::symlink("real/" + target, (top + "/NES.txt").constData()), 0);
    const QString list = dir.filePath("NES.txt");

    if (how == QLatin1String("cut off")) {
        QVERIFY(test::killedAfterTheFirstSync([&] { WriteCollectionLines(list, {QStringLiteral("\u2022 Tetris")}); }));
        const QList<QByteArray> left = namesOf(top + "/real");
        QCOMPARE(left.size(), 2);
        QVERIFY2(left[0].startsWith('.' + target + ".saving-"), left[0].constData());
        QCOMPARE(test::readBytesAt(top + "/real/" + target), QByteArray("\x95 Contra\r\n"));
        RemoveUnfinishedSaves(dir.path(), {QStringLiteral("NES.txt")});
        // It holds a line the list lacks, and the name of the file the
        // link names cannot be spelled in a copy's name: it stays.
        names << left[0];
    } else {
        QString error;
        QVERIFY2(WriteCollectionLines(list, {QStringLiteral("\u2022 Tetris")}, &error), qPrintable(error));
        QCOMPARE(test::readBytesAt(top + "/real/" + target), QByteArray("\x95 Tetris\r\n"));
    }
    std::sort(names.begin(), names.end());
    QCOMPARE(namesOf(top + "/real"), names);
    QVERIFY(QFileInfo(list).isSymLink());
}

namespace {

// A file's flags as lsattr shows them; nothing where the file system keeps
// none.
std::optional<int> fileFlagsOf(const QString &path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool read = handle >= 0 && ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    if (handle >= 0)
        ::close(handle);
    return read ? std::optional<int>(flags) : std::nullopt;
}

// Sets and clears file flags, as chattr does; false where they cannot be.
bool changeFileFlags(const QString &path, int set, int clear)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    bool changed = handle >= 0 && ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0;
    flags = (flags | set) & ~clear;
    changed = changed && ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
    if (handle >= 0)
        ::close(handle);
    return changed;
}

} // namespace

void TestCollectionFile::immutableAndAppendOnlyFilesAreNamed_data()
{
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("byOwner"); // else by root
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("mode");
    const QString immutable = QStringLiteral(
        "The file is immutable (its file flag \"i\" is set, as lsattr shows): no one may change it, not even the "
        "super-user, until that flag is taken away (chattr -i), so nothing was written.");
    const QString appendOnly = QStringLiteral(
        "The file is append-only (its file flag \"a\" is set, as lsattr shows): it may only be added to, never "
        "written over, until that flag is taken away (chattr -a), so nothing was written.");
    QTest::newRow("immutable, saved by its owner") << int(FS_IMMUTABLE_FL) << true << immutable << 0644;
    QTest::newRow("immutable, saved by root") << int(FS_IMMUTABLE_FL) << false << immutable << 0644;
    QTest::newRow("append-only, saved by its owner") << int(FS_APPEND_FL) << true << appendOnly << 0644;
    QTest::newRow("append-only, saved by root") << int(FS_APPEND_FL) << false << appendOnly << 0644;
    // Its flags cannot be read through a handle opened for reading.
    QTest::newRow("immutable, saved by its owner, who may write it but not read it")
        << int(FS_IMMUTABLE_FL) << true << immutable << 0200;
}

void TestCollectionFile::immutableAndAppendOnlyFilesAreNamed()
{
    // The permissions allow the write: the flag alone forbids it, and the
    // message says so.
    QFETCH(int, flag);
    QFETCH(bool, byOwner);
    QFETCH(QString, reason);
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("setting the immutable or append-only flag needs root");
    test::SystemTempDir dir; // where the owner reaches it
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra\r\n");
    QVERIFY(test::writeBytes(path, old));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    if (!changeFileFlags(path, flag, 0))
        QSKIP("this file system keeps no immutable or append-only flag");
    const auto clear = qScopeGuard([&] { changeFileFlags(path, 0, flag); });

    QString error;
    if (byOwner) {
        QString failure;
        error = QString::fromUtf8(test::returnedByAChild(
            [&] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    return QByteArray("no such user");
                QString error;
                return WriteCollectionLines(path, {QStringLiteral("new")}, &error) ? QByteArray("written")
                                                                                   : error.toUtf8();
            },
            &failure));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        QVERIFY(!WriteCollectionLines(path, {QStringLiteral("new")}, &error));
    }
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\n%2").arg(path, reason));
    QCOMPARE(test::readBytes(path), old);
    QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
}

void TestCollectionFile::fileFlagsAreKept_data()
{
    QTest::addColumn<int>("flags");       // the list's
    QTest::addColumn<int>("folderFlags"); // handed to every new file in the folder
    QTest::addColumn<bool>("byRoot");     // a user's list saved by root
    QTest::newRow("no dump") << int(FS_NODUMP_FL) << 0 << false;
    QTest::newRow("no access times") << int(FS_NOATIME_FL) << 0 << false;
    QTest::newRow("no dump and no access times, a user's list saved by root")
        << int(FS_NODUMP_FL | FS_NOATIME_FL) << 0 << true;
    QTest::newRow("none, in a folder that hands new files some") << 0 << int(FS_NODUMP_FL | FS_NOATIME_FL) << false;
}

void TestCollectionFile::fileFlagsAreKept()
{
    QFETCH(int, flags);
    QFETCH(int, folderFlags);
    QFETCH(bool, byRoot);
    if (byRoot && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    if (byRoot)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 1000, 1000), 0);
    if (!changeFileFlags(path, flags, 0) || !changeFileFlags(dir.path(), folderFlags, 0))
        QSKIP("this file system keeps no such file flags");
    const int kept = FS_NODUMP_FL | FS_NOATIME_FL;
    QCOMPARE(fileFlagsOf(path).value_or(-1) & kept, flags);
    const ino_t before = test::statOf(path).st_ino;

    QString error;
    QVERIFY2(WriteCollectionLines(path, {QStringLiteral("new")}, &error), qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("new\r\n"));
    QVERIFY(test::statOf(path).st_ino != before);
    QCOMPARE(fileFlagsOf(path).value_or(-1) & kept, flags);
    QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
}

void TestCollectionFile::hardLinksSeeTheNewList_data()
{
    QTest::addColumn<bool>("exported");
    QTest::addColumn<QStringList>("lines");
    const QStringList sameSize{"\u2022 Contra", "\u2022 Metroix"};
    const QStringList shorter{"\u2022 Kid"};
    const QStringList longer{"\u2022 Contra", "\u2022 Metroid", "\u2022 Tetris", "\u2022 Zelda II"};
    for (const bool exported : {false, true}) {
        const char *what = exported ? "a file saved to" : "a collection file";
        QTest::addRow("%s, as long as before", what) << exported << sameSize;
        QTest::addRow("%s, shorter", what) << exported << shorter;
        QTest::addRow("%s, longer", what) << exported << longer;
    }
}

void TestCollectionFile::hardLinksSeeTheNewList()
{
    // A list with a second name (say in a sync folder): both names show
    // the new list, whole and nothing after it, and nothing is left beside
    // them.
    QFETCH(bool, exported);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QString other = dir.filePath("synced NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n\x95 Metroid\r\n"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QCOMPARE(int(test::statOf(path).st_nlink), 2);

    QString error;
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const bool written = exported ? WriteExportText(path, text, &error) : WriteCollectionLines(path, lines, &error);
    QVERIFY2(written, qPrintable(error));
    const QByteArray expected = encodeWindows1252(text);
    QCOMPARE(test::readBytes(path), expected);
    QCOMPARE(test::readBytes(other), expected);
    QCOMPARE(test::statOf(path).st_ino, test::statOf(other).st_ino);
    QCOMPARE(test::everyFileIn(dir.path()), (QStringList{"NES.txt", "synced NES.txt"}));
    QCOMPARE(FindInterruptedSaves(dir.path(), {"NES.txt"}).size(), 0);
}

void TestCollectionFile::specialFilesAreNeverReplaced_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exported");
    QTest::newRow("save to a pipe") << "pipe" << true;
    QTest::newRow("save to a device") << "device" << true;
    QTest::newRow("a collection file that is a pipe") << "pipe" << false;
}

void TestCollectionFile::specialFilesAreNeverReplaced()
{
    QFETCH(QString, kind);
    QFETCH(bool, exported);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QByteArray native = QFile::encodeName(path);
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
    } else {
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        // The null device's numbers: harmless even if it were written.
        QCOMPARE(::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    const mode_t type = test::statOf(path).st_mode & S_IFMT;

    QString error;
    const bool written = exported ? WriteExportText(path, QStringLiteral("NES Games Collection\r\n"), &error)
                                  : WriteCollectionLines(path, {QStringLiteral("a")}, &error);
    QVERIFY(!written);
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nIt is not an ordinary file (a folder, a "
                                   "device or a pipe), so nothing was written over it.")
                        .arg(path));
    QCOMPARE(test::statOf(path).st_mode & S_IFMT, type);
    QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
}

void TestCollectionFile::syncFailureKeepsOldFile_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("failingCall");
    QTest::addColumn<int>("failingCount");
    // A new file: its one sync fails. A file with two names, written in
    // place: the copy of the old bytes is synced first, then the file.
    QTest::newRow("replaced whole") << false << 1 << 1;
    QTest::newRow("written in place") << true << 2 << 1;
    // The old bytes cannot be synced back either: their copy stays.
    QTest::newRow("written in place, not put back") << true << 2 << 2;
}

void TestCollectionFile::syncFailureKeepsOldFile()
{
    // A file system that reports a lost write only when the data is synced.
    QFETCH(bool, linked);
    QFETCH(int, failingCall);
    QFETCH(int, failingCount);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra | Konami | 1988 | * Sealed *\r\n");
    QVERIFY(test::writeBytes(path, old));
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("second name.txt")).constData()),
                 0);
    const QStringList before = test::everyFileIn(dir.path());

    const test::FailingSync disk(failingCall, failingCount);
    QString error;
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Tetris")}, &error));

    QCOMPARE(test::readBytes(path), old);
    if (failingCount == 1) {
        QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\n%2").arg(path, qt_error_string(EIO)));
        QCOMPARE(test::everyFileIn(dir.path()), before);
        return;
    }
    const QStringList copies = test::everyFileIn(dir.path()).filter(QStringLiteral(".NES.txt.before-saving-"));
    QCOMPARE(copies.size(), 1);
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\n%2\nIts old content could not be put back; a "
                                   "copy of it is kept in %3")
                        .arg(path, qt_error_string(EIO), dir.filePath(copies[0])));
    QCOMPARE(test::readBytes(dir.filePath(copies[0])), old);
}

namespace {

// The folder sync a test watches: what the file held at each call, and
// whether the call fails.
struct WatchedFolderSync {
    static inline QString file;
    static inline QList<QByteArray> held;
    static inline bool fails = false;
    static int sync(int handle)
    {
        held.append(test::readBytes(file));
        if (fails) {
            errno = EIO;
            return -1;
        }
        return ::fsync(handle);
    }
};

} // namespace

void TestCollectionFile::aSaveIsOnTheDiskWhenItSaysSo_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("fails");
    QTest::newRow("a list replaced") << true << false;
    QTest::newRow("a new list") << false << false;
    QTest::newRow("a list replaced, its folder not synced") << true << true;
    QTest::newRow("a new list, its folder not synced") << false << true;
}

void TestCollectionFile::aSaveIsOnTheDiskWhenItSaysSo()
{
    // The new file's name in the folder is synced before the save returns;
    // where that fails, the save says so, though the file holds the new text.
    QFETCH(bool, existing);
    QFETCH(bool, fails);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    if (existing)
        QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    WatchedFolderSync::file = path;
    WatchedFolderSync::held.clear();
    WatchedFolderSync::fails = fails;
    SetFolderSyncCallForTesting(&WatchedFolderSync::sync);
    const auto restore = qScopeGuard([] { SetFolderSyncCallForTesting(nullptr); });

    QString error;
    QVERIFY(WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error));
    QCOMPARE(WatchedFolderSync::held, QList<QByteArray>{QByteArray("\x95 Tetris\r\n")});
    QCOMPARE(test::readBytes(path), QByteArray("\x95 Tetris\r\n"));
    QCOMPARE(error, fails ? QStringLiteral("The file was written, but it may not survive a power cut:\n%1\nIt holds "
                                           "the new text, but its folder could not be put on the disk "
                                           "(%2), so a power cut soon may undo this save.")
                                .arg(path, qt_error_string(EIO))
                          : QString());
    QCOMPARE(test::everyFileIn(dir.path()), QStringList{"NES.txt"});
}

namespace {

// What another writer does to a file the program has stamped, and whether
// that is a change of its lines.
struct OutsideWrite {
    const char *name;
    bool changed;
};
const OutsideWrite kOutsideWrites[] = {
    {"nothing", false},
    {"touched", false},
    {"changed and changed back", false},
    {"the same size, other bytes", true},
    {"the same size and times, other bytes", true},
    {"replaced by the same bytes", false},
    {"replaced by other bytes of the same size", true},
    {"grown", true},
    {"gone", false},
    {"a folder in its place", false},
};

const QByteArray kStamped("\x95 Contra\r\n\x95 Metroid\r\n");

bool setTimes(const QString &path, const struct timespec &modified)
{
    const struct timespec times[2] = {modified, modified};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool writeOutside(const QString &path, const QString &what)
{
    const QByteArray other("\x95 Contra\r\n\x95 Metroix\r\n");
    const struct stat before = test::statOf(path);
    if (what == QLatin1String("nothing"))
        return true;
    if (what == QLatin1String("touched")) {
        struct timespec later = before.st_mtim;
        later.tv_sec += 10;
        return setTimes(path, later);
    }
    if (what == QLatin1String("changed and changed back"))
        return test::writeBytes(path, other) && test::writeBytes(path, kStamped);
    if (what == QLatin1String("the same size, other bytes"))
        return test::writeBytes(path, other);
    if (what == QLatin1String("the same size and times, other bytes"))
        return test::writeBytes(path, other) && setTimes(path, before.st_mtim);
    if (what.startsWith(QLatin1String("replaced by"))) {
        const QString fresh = path + ".new";
        return test::writeBytes(fresh, what.endsWith(QLatin1String("same bytes")) ? kStamped : other) &&
            ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0;
    }
    if (what == QLatin1String("grown"))
        return test::writeBytes(path, kStamped + "\x95 Zelda\r\n");
    if (what == QLatin1String("gone"))
        return QFile::remove(path);
    return QFile::remove(path) && QDir().mkpath(path);
}

} // namespace

void TestCollectionFile::stampTellsAnotherWritersChange_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("coarse");
    for (const bool coarse : {false, true}) {
        for (const OutsideWrite &w : kOutsideWrites)
            QTest::addRow("%s%s", w.name, coarse ? ", times in clock ticks" : "")
                << QString::fromLatin1(w.name) << w.changed << coarse;
    }
}

void TestCollectionFile::stampTellsAnotherWritersChange()
{
    // Right after the program's own write: the file's times may not have
    // moved yet for a change made within the same tick, so the bytes tell.
    // A file system that keeps its times in clock ticks (ramfs) shows it.
    QFETCH(QString, what);
    QFETCH(bool, changed);
    QFETCH(bool, coarse);
    QTemporaryDir dir;
    bool mounted = false;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            QProcess::execute(QStringLiteral("umount"), {dir.path()});
    });
    if (coarse) {
        if (::geteuid() != 0)
            QSKIP("mounting a file system needs root");
        mounted = QProcess::execute(QStringLiteral("mount"),
                                    {QStringLiteral("-t"), QStringLiteral("ramfs"), QStringLiteral("ramfs"), dir.path()}) == 0;
        if (!mounted)
            QSKIP("mount -t ramfs failed");
    }
    const QString path = dir.filePath("NES.txt");
    FileStamp stamp;
    QVERIFY(WriteCollectionLines(path, {QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Metroid")}, nullptr,
                                 &stamp));
    FileStamp read;
    QVERIFY(ReadCollectionText(path, nullptr, &read));
    QCOMPARE(read, stamp);

    QVERIFY(writeOutside(path, what));
    QCOMPARE(ChangedSinceUpdatingStamp(path, stamp), changed);
    // A file only touched takes its new times: no change the next time either.
    if (!changed)
        QVERIFY(!ChangedSinceUpdatingStamp(path, stamp));
}

void TestCollectionFile::settledStampsStillSeeChanges()
{
    // Once a file's times are old enough to tell a later change, the stamp
    // trusts them and reads nothing; a change that keeps the size and sets
    // the modification time back still moves the status-change time.
    QTemporaryDir dir;
    QMap<QString, QString> paths;
    for (const OutsideWrite &w : kOutsideWrites) {
        const QString path = dir.filePath(QString::fromLatin1(w.name));
        QVERIFY(test::writeBytes(path, kStamped));
        paths.insert(QString::fromLatin1(w.name), path);
    }
    QTest::qSleep(3200);
    QMap<QString, FileStamp> stamps;
    for (const OutsideWrite &w : kOutsideWrites) {
        FileStamp stamp;
        QVERIFY(ReadCollectionText(paths.value(QString::fromLatin1(w.name)), nullptr, &stamp));
        QVERIFY(stamp.settled);
        stamps.insert(QString::fromLatin1(w.name), stamp);
    }
    for (const OutsideWrite &w : kOutsideWrites) {
        const QString name = QString::fromLatin1(w.name);
        const QString path = paths.value(name);
        FileStamp stamp = stamps.value(name);
        QVERIFY2(writeOutside(path, name), w.name);
        QVERIFY2(ChangedSinceUpdatingStamp(path, stamp) == w.changed, w.name);
        if (!w.changed && name != QLatin1String("gone") && name != QLatin1String("a folder in its place")) {
            // The stamp took the file's new times.
            QCOMPARE(stamp.modifiedNs, qint64(test::statOf(path).st_mtim.tv_sec) * 1000000000 + test::statOf(path).st_mtim.tv_nsec);
            QCOMPARE(stamp.inode, quint64(test::statOf(path).st_ino));
        }
    }
    // A file that exists is a change from one that did not.
    FileStamp none;
    QVERIFY(ChangedSinceUpdatingStamp(paths.value("nothing"), none));
}

namespace {

// What another writer does to a file in the last instant of a write (see
// SetBeforeReplacingCallForTesting).
QString g_lastInstantPath;
QString g_lastInstantWrite;
void writeInTheLastInstant()
{
    if (!g_lastInstantWrite.isEmpty() && !writeOutside(g_lastInstantPath, g_lastInstantWrite))
        qFatal("the other writer could not write");
    g_lastInstantWrite.clear();
}

} // namespace

void TestCollectionFile::aListChangedInTheLastInstantIsNotWrittenOver_data()
{
    QTest::addColumn<bool>("swapped"); // the names swapped in one step, or the list moved aside and looked at there
    // When the other writer writes: before the last look at the list, or
    // between that look and the swap (or the move aside).
    QTest::addColumn<bool>("afterTheLastLook");
    QTest::newRow("names swapped") << true << false;
    QTest::newRow("no swap of names here") << false << false;
    QTest::newRow("names swapped, after the last look") << true << true;
    QTest::newRow("no swap of names here, after the last look") << false << true;
}

void TestCollectionFile::aListChangedInTheLastInstantIsNotWrittenOver()
{
    // Another writer changes the list between the sync of the new bytes and
    // their taking its name, against a stamp whose times tell (settled): the
    // write goes only where the list still holds what the decision was made
    // on. A touch, or bytes changed and changed back, are no change; a list
    // gone holds no one's lines; what is no ordinary file now, nor one that
    // appeared where none was, was not decided on.
    QFETCH(bool, swapped);
    QFETCH(bool, afterTheLastLook);
    QTemporaryDir dir;
    for (const OutsideWrite &w : kOutsideWrites)
        QVERIFY(test::writeBytes(dir.filePath(QString::fromLatin1(w.name)), kStamped));
    QTest::qSleep(3200);
    QMap<QString, FileStamp> stamps;
    for (const OutsideWrite &w : kOutsideWrites) {
        FileStamp stamp;
        QVERIFY(ReadCollectionText(dir.filePath(QString::fromLatin1(w.name)), nullptr, &stamp));
        QVERIFY(stamp.settled);
        stamps.insert(QString::fromLatin1(w.name), stamp);
    }
    (afterTheLastLook ? SetBeforeSwapCallForTesting : SetBeforeReplacingCallForTesting)(&writeInTheLastInstant);
    SetExchangeUnsupportedForTesting(!swapped);
    const auto restore = qScopeGuard([] {
        SetBeforeReplacingCallForTesting(nullptr);
        SetBeforeSwapCallForTesting(nullptr);
        SetExchangeUnsupportedForTesting(false);
    });
    const QByteArray mine("\x95 Mine\r\n");
    for (const OutsideWrite &w : kOutsideWrites) {
        const QString name = QString::fromLatin1(w.name);
        // Bytes changed in place with the times set back, once the list was
        // looked at right before the swap: the swap moves its status time,
        // and nothing but its bytes could tell then (not read, so that a
        // write reads no list twice).
        if (afterTheLastLook && swapped && name == QLatin1String("the same size and times, other bytes"))
            continue;
        const QString path = dir.filePath(name);
        g_lastInstantPath = path;
        g_lastInstantWrite = name;
        const bool folder = name == QLatin1String("a folder in its place");
        QString error;
        const WriteOver over = WriteCollectionLinesOver(path, {QStringLiteral("\u2022 Mine")}, stamps.value(name), &error);
        QVERIFY2(g_lastInstantWrite.isEmpty(), w.name);
        // Seen once the names were swapped, the new bytes stood in the
        // list's place for a moment.
        const WriteOver notWritten = swapped ? WriteOver::TakenBack : WriteOver::ChangedSince;
        QVERIFY2(over == (w.changed || folder ? notWritten : WriteOver::Written), w.name);
        if (over == WriteOver::Written)
            QVERIFY2(test::readBytes(path) == mine, w.name);
        else if (!folder)
            QVERIFY2(test::readBytes(path) != mine && test::readBytes(path) != kStamped, w.name);
    }
    // A list made where none was decided on is not written over either.
    const QString made = dir.filePath(QStringLiteral("made meanwhile"));
    g_lastInstantPath = made;
    SetBeforeReplacingCallForTesting([] {
        if (!test::writeBytes(g_lastInstantPath, "\x95 Theirs\r\n"))
            qFatal("the other writer could not write");
    });
    QCOMPARE(WriteCollectionLinesOver(made, {QStringLiteral("\u2022 Mine")}, FileStamp()), WriteOver::ChangedSince);
    QCOMPARE(test::readBytes(made), QByteArray("\x95 Theirs\r\n"));
    // Nothing of the writes stays beside the lists.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".saving-")),
             QStringList());
}

void TestCollectionFile::aFreshStatusChangeLeavesAStampUnsettled()
{
    // Times set an hour back by another writer: the status-change time is
    // still fresh, and until it settles only the bytes can tell a change.
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, kStamped));
    struct timespec anHourAgo {};
    QCOMPARE(::clock_gettime(CLOCK_REALTIME, &anHourAgo), 0);
    anHourAgo.tv_sec -= 3600;
    QVERIFY(setTimes(path, anHourAgo));
    FileStamp stamp;
    QVERIFY(ReadCollectionText(path, nullptr, &stamp));
    QVERIFY(!stamp.settled);
}

QTEST_GUILESS_MAIN(TestCollectionFile)
#include "tst_collectionfile.moc"
