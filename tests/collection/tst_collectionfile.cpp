#include <QProcess>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FailingSync.h"
#include "SmallDisk.h"
#include "TestSupport.h"
#include "collection/CollectionFile.h"

using namespace hoardlin;

class TestCollectionFile : public QObject {
    Q_OBJECT
private slots:
    void readLines_data();
    void readLines();
    void readTextIsTheWholeFile();
    void missingFileIsAnError();
    void writeEndsEveryLineWithCrLf_data();
    void writeEndsEveryLineWithCrLf();
    void writeCreatesMissingFile();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void failedWriteOnFullDeviceKeepsOldFile();
    void fullDiskKeepsOldFile_data();
    void permissionsAreKept_data();
    void exportWritesInPlaceOnlyWhereReplacingIsRefused_data();
    void exportWritesInPlaceOnlyWhereReplacingIsRefused();
    void permissionsAreKept();
    void fullDiskKeepsOldFile();
    void writeTextIsExact();
    void ownerGroupAndModeAreKept_data();
    void ownerGroupAndModeAreKept();
    void hardLinksSeeTheNewList_data();
    void hardLinksSeeTheNewList();
    void specialFilesAreNeverReplaced_data();
    void specialFilesAreNeverReplaced();
    void syncFailureKeepsOldFile_data();
    void syncFailureKeepsOldFile();
    void stampTellsAnotherWritersChange();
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

// Runs the write in a child process as user and group 65534 with the given
// supplementary groups; true when the write succeeded there.
bool writeAsOrdinaryUser(const QString &path, const QList<gid_t> &groups)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(WriteCollectionLines(path, {QStringLiteral("new")}) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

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
    QFETCH(QString, writer);
    QTemporaryDir dir;
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkpath(folder));
    QTemporaryDir elsewhere;
    const QString source = elsewhere.filePath("source.txt");
    QVERIFY(test::writeBytes(source, "\x95 Tetris\r\n"));
    {
        test::SmallDisk disk(folder);
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        const QString path = folder + "/NES.txt";
        const QByteArray old("\x95 Contra | Konami | 1988 | * Sealed *\r\n");
        QVERIFY(test::writeBytes(path, old));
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
            written = WriteFileBytes(path, "x", &error);
        else if (writer == QLatin1String("linked"))
            written = WriteFileBytes(path, QByteArray(8192, 'x'), &error); // more than the file's page
        else
            written = CopyFileAtomically(source, path, &error);

        QVERIFY(!written);
        QVERIFY2(error.contains(QStringLiteral("NES.txt")) && error.contains(QStringLiteral("No space left on device")),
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

void TestCollectionFile::exportWritesInPlaceOnlyWhereReplacingIsRefused_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("an ordinary folder") << "ordinary";
    QTest::newRow("a file mounted on its own") << "mounted file";
    QTest::newRow("a folder that takes no new file") << "closed folder";
}

void TestCollectionFile::exportWritesInPlaceOnlyWhereReplacingIsRefused()
{
    QFETCH(QString, folder);
    const bool root = ::geteuid() == 0;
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
        QVERIFY(!WriteCollectionText(path, QStringLiteral("data files are only ever replaced whole")));
    } else if (folder == QLatin1String("closed folder")) {
        if (root)
            QSKIP("root may make a file in any folder");
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto inode = [&path] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    const ino_t before = inode();

    QString error;
    QVERIFY2(WriteExportText(path, QStringLiteral("NES Games Collection\r\n\u2022 Contra\r\n"), &error),
             qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("NES Games Collection\r\n\x95 Contra\r\n"));
    // A new file renamed into place wherever the folder allows it.
    QCOMPARE(inode() != before, folder == QLatin1String("ordinary"));
    if (mounted)
        QCOMPARE(test::readBytes(mountedFrom), test::readBytes(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), mounted ? 2 : 1);
}

void TestCollectionFile::writeTextIsExact()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NESstuff.txt");
    const QString notes = QStringLiteral("<PRE>A & B</PRE>\r\nline 2 \u2022");
    QVERIFY(WriteCollectionText(path, notes));
    QCOMPARE(test::readBytes(path), QByteArray("<PRE>A & B</PRE>\r\nline 2 \x95"));
    QVERIFY(CopyFileAtomically(path, dir.filePath("NESstuffbackup.txt")));
    QCOMPARE(test::readBytes(dir.filePath("NESstuffbackup.txt")), test::readBytes(path));
    QVERIFY(!CopyFileAtomically(dir.filePath("none.txt"), dir.filePath("copy.txt")));
    QVERIFY(!QFileInfo::exists(dir.filePath("copy.txt")));
}

void TestCollectionFile::ownerGroupAndModeAreKept_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("groupAfter");
    // The super-user writes a user's ordinary file, and keeps its owner.
    QTest::newRow("root, a user's file") << "root" << 1000 << 1000 << 0644 << 1000;
    QTest::newRow("root, a list shared through a group") << "root" << 1000 << 2000 << 0664 << 2000;
    QTest::newRow("root, its own file with a group") << "root" << 0 << 2000 << 0640 << 2000;
    // A user keeps the group of a file where they belong to it.
    QTest::newRow("a member of the file's group") << "member" << 65534 << 2000 << 0664 << 2000;
    // Where the group cannot be kept, the write is not refused for it.
    QTest::newRow("outside the file's group") << "outsider" << 65534 << 2000 << 0666 << 65534;
}

void TestCollectionFile::ownerGroupAndModeAreKept()
{
    QFETCH(QString, writer);
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);
    QFETCH(int, groupAfter);
    if (::geteuid() != 0)
        QSKIP("giving a file to another owner and group needs root");
    QTemporaryDir dir;
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    const QByteArray native = QFile::encodeName(path);
    QCOMPARE(::chown(native.constData(), uid_t(owner), gid_t(group)), 0);
    QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);

    bool written = false;
    if (writer == QLatin1String("root"))
        written = WriteCollectionLines(path, {QStringLiteral("new")});
    else if (writer == QLatin1String("member"))
        written = writeAsOrdinaryUser(path, {gid_t(group)});
    else
        written = writeAsOrdinaryUser(path, {});
    QVERIFY(written);
    QCOMPARE(test::readBytes(path), QByteArray("new\r\n"));
    const struct stat after = statOf(path);
    QCOMPARE(int(after.st_uid), owner);
    QCOMPARE(int(after.st_gid), groupAfter);
    QCOMPARE(int(after.st_mode & 07777), mode);
}

void TestCollectionFile::hardLinksSeeTheNewList_data()
{
    QTest::addColumn<bool>("exported");
    QTest::newRow("a collection file") << false;
    QTest::newRow("a file saved to") << true;
}

void TestCollectionFile::hardLinksSeeTheNewList()
{
    // A list with a second name (say in a sync folder): both names show
    // the new list, and nothing is left beside them.
    QFETCH(bool, exported);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QString other = dir.filePath("synced NES.txt");
    QVERIFY(test::writeBytes(path, "\x95 Contra\r\n"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    QCOMPARE(int(statOf(path).st_nlink), 2);

    QString error;
    const bool written = exported ? WriteExportText(path, QStringLiteral("\u2022 Tetris\r\n"), &error)
                                  : WriteCollectionLines(path, {QStringLiteral("\u2022 Tetris")}, &error);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(test::readBytes(path), QByteArray("\x95 Tetris\r\n"));
    QCOMPARE(test::readBytes(other), QByteArray("\x95 Tetris\r\n"));
    QCOMPARE(statOf(path).st_ino, statOf(other).st_ino);
    QCOMPARE(everyFileIn(dir.path()), (QStringList{"NES.txt", "synced NES.txt"}));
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
    const mode_t type = statOf(path).st_mode & S_IFMT;

    QString error;
    const bool written = exported ? WriteExportText(path, QStringLiteral("NES Games Collection\r\n"), &error)
                                  : WriteCollectionLines(path, {QStringLiteral("a")}, &error);
    QVERIFY(!written);
    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nIt is not an ordinary file (a folder, a "
                                   "device or a pipe), so nothing was written over it.")
                        .arg(path));
    QCOMPARE(statOf(path).st_mode & S_IFMT, type);
    QCOMPARE(everyFileIn(dir.path()), QStringList{"NES.txt"});
}

void TestCollectionFile::syncFailureKeepsOldFile_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("failingCall");
    // A new file: its one sync fails. A file with two names, written in
    // place: the copy of the old bytes is synced first, then the file.
    QTest::newRow("replaced whole") << false << 1;
    QTest::newRow("written in place") << true << 2;
}

void TestCollectionFile::syncFailureKeepsOldFile()
{
    // A file system that reports a lost write only when the data is synced.
    QFETCH(bool, linked);
    QFETCH(int, failingCall);
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    const QByteArray old("\x95 Contra | Konami | 1988 | * Sealed *\r\n");
    QVERIFY(test::writeBytes(path, old));
    if (linked)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(dir.filePath("second name.txt")).constData()),
                 0);
    const QStringList before = everyFileIn(dir.path());

    const test::FailingSync disk(failingCall);
    QString error;
    QVERIFY(!WriteCollectionLines(path, {QStringLiteral("\u2022 Contra"), QStringLiteral("\u2022 Tetris")}, &error));

    QCOMPARE(error, QStringLiteral("The file could not be written:\n%1\nInput/output error").arg(path));
    QCOMPARE(test::readBytes(path), old);
    QCOMPARE(everyFileIn(dir.path()), before);
}

void TestCollectionFile::stampTellsAnotherWritersChange()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("NES.txt");
    FileStamp missing;
    QVERIFY(!ChangedSince(path, missing));

    FileStamp stamp;
    QVERIFY(WriteCollectionLines(path, {QStringLiteral("a")}, nullptr, &stamp));
    QVERIFY(ChangedSince(path, missing));
    QVERIFY(!ChangedSince(path, stamp));
    FileStamp read;
    QVERIFY(ReadCollectionText(path, nullptr, &read));
    QCOMPARE(read, stamp);

    // The same size and the same time of day are not enough to look alike.
    QVERIFY(test::writeBytes(path, "b\r\n"));
    QVERIFY(ChangedSince(path, stamp));
    QVERIFY(test::writeBytes(path, "a\r\n"));
    QVERIFY(!ChangedSince(path, stamp));
    // Nobody's lines are lost with a file that is gone.
    QVERIFY(QFile::remove(path));
    QVERIFY(!ChangedSince(path, stamp));
    QVERIFY(QDir().mkpath(path));
    QVERIFY(!ChangedSince(path, stamp));
}

QTEST_GUILESS_MAIN(TestCollectionFile)
#include "tst_collectionfile.moc"
