// What the disk layer answers of a file or folder before the program reads,
// removes or puts copies in it: whether it is an ordinary file of the
// user's own as a caller's rule asks, and who may change a folder's names.
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "disk/Folder.h"
#include "disk/Ownership.h"

using namespace hoardlin;
using hoardlin::test::writeBytes;

Q_DECLARE_METATYPE(hoardlin::FolderKeeping)
Q_DECLARE_METATYPE(hoardlin::NamesKept)

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Someone other than the user who runs the test.
constexpr uid_t kAnotherUser = 65534;

} // namespace

class TestOwnFiles : public QObject {
    Q_OBJECT
private slots:
    void anOwnFileIsAsTheCallersRuleAsks_data();
    void anOwnFileIsAsTheCallersRuleAsks();
    void aFolderTellsWhoMayChangeItsNames_data();
    void aFolderTellsWhoMayChangeItsNames();
};

void TestOwnFiles::anOwnFileIsAsTheCallersRuleAsks_data()
{
    QTest::addColumn<QString>("kind");     // file, link, folder
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("secondName");
    QTest::addColumn<bool>("anotherUsers");
    QTest::addColumn<bool>("oneName");
    QTest::addColumn<bool>("othersMayWrite");
    QTest::addColumn<qint64>("largest");   // the file holds 10 bytes
    QTest::addColumn<int>("unchanged");
    QTest::addColumn<bool>("own");

    QTest::newRow("private") << "file" << 0600 << false << false << true << false << qint64(-1) << 0 << true;
    QTest::newRow("group may write") << "file" << 0660 << false << false << true << false << qint64(-1) << 0 << false;
    QTest::newRow("others may write") << "file" << 0602 << false << false << true << false << qint64(-1) << 0 << false;
    QTest::newRow("group may write, allowed") << "file" << 0660 << false << false << true << true << qint64(-1) << 0
                                              << true;
    QTest::newRow("second name") << "file" << 0600 << true << false << true << false << qint64(-1) << 0 << false;
    QTest::newRow("second name, allowed") << "file" << 0600 << true << false << false << false << qint64(-1) << 0
                                          << true;
    QTest::newRow("as large as allowed") << "file" << 0600 << false << false << true << false << qint64(10) << 0
                                         << true;
    QTest::newRow("larger than allowed") << "file" << 0600 << false << false << true << false << qint64(9) << 0
                                         << false;
    QTest::newRow("another user's") << "file" << 0600 << false << true << false << true << qint64(-1) << 0 << false;
    QTest::newRow("changed just now") << "file" << 0600 << false << false << true << false << qint64(-1) << 60
                                      << false;
    QTest::newRow("a link to an own file") << "link" << 0600 << false << false << false << true << qint64(-1) << 0
                                           << false;
    QTest::newRow("a folder") << "folder" << 0700 << false << false << false << true << qint64(-1) << 0 << false;
}

void TestOwnFiles::anOwnFileIsAsTheCallersRuleAsks()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(bool, secondName);
    QFETCH(bool, anotherUsers);
    QFETCH(bool, oneName);
    QFETCH(bool, othersMayWrite);
    QFETCH(qint64, largest);
    QFETCH(int, unchanged);
    QFETCH(bool, own);
    if (anotherUsers && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("file"));
    QVERIFY(writeBytes(file, "ten bytes\n"));
    QCOMPARE(::chmod(native(file).constData(), mode_t(mode)), 0);
    if (secondName)
        QCOMPARE(::link(native(file).constData(), native(dir.filePath(QStringLiteral("second"))).constData()), 0);
    if (anotherUsers)
        QCOMPARE(::chown(native(file).constData(), kAnotherUser, gid_t(-1)), 0);
    QByteArray asked = "file";
    if (kind == QLatin1String("link")) {
        QCOMPARE(::symlink("file", native(dir.filePath(QStringLiteral("link"))).constData()), 0);
        asked = "link";
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        QCOMPARE(::chmod(native(dir.filePath(QStringLiteral("folder"))).constData(), mode_t(mode)), 0);
        asked = "folder";
    }

    const OwnFileRule rule{
        .oneName = oneName, .othersMayWrite = othersMayWrite, .largest = largest, .unchangedSeconds = unchanged};
    const FileHandle folder = holdFolder(AT_FDCWD, native(dir.path()), Links::Followed);
    QVERIFY(folder.isOpen());
    QCOMPARE(isOwnOrdinaryFileAt(folder.get(), asked, rule), own);
    const std::optional<struct stat> info = infoAt(folder.get(), asked);
    QVERIFY(info);
    QCOMPARE(isOwnOrdinaryFile(*info, rule), own);
    QCOMPARE(isLinkAt(folder.get(), asked), kind == QLatin1String("link"));
    QVERIFY(!isOwnOrdinaryFileAt(folder.get(), "missing", OwnFileRule{.oneName = false, .othersMayWrite = true}));
}

void TestOwnFiles::aFolderTellsWhoMayChangeItsNames_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("anotherUsers");
    QTest::addColumn<FolderKeeping>("keeping");
    QTest::addColumn<NamesKept>("kept");
    QTest::addColumn<bool>("ownPrivate");

    QTest::newRow("the user's alone") << 0700 << false << FolderKeeping::UsersAlone << NamesKept::Kept << true;
    QTest::newRow("read by all") << 0755 << false << FolderKeeping::UsersAlone << NamesKept::Kept << true;
    QTest::newRow("its group may write") << 0770 << false << FolderKeeping::OthersMayWrite << NamesKept::Kept
                                         << false;
    QTest::newRow("every user may write") << 0777 << false << FolderKeeping::OthersMayWrite
                                          << NamesKept::EveryUserMayMove << false;
    QTest::newRow("every user may write, sticky") << 01777 << false << FolderKeeping::OthersMayWrite
                                                  << NamesKept::Kept << false;
    QTest::newRow("another user's") << 0700 << true << FolderKeeping::AnotherUsers << NamesKept::AnotherUsersFolder
                                    << false;
}

void TestOwnFiles::aFolderTellsWhoMayChangeItsNames()
{
    QFETCH(int, mode);
    QFETCH(bool, anotherUsers);
    QFETCH(FolderKeeping, keeping);
    QFETCH(NamesKept, kept);
    QFETCH(bool, ownPrivate);
    if (anotherUsers && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray path = native(dir.filePath(QStringLiteral("folder")));
    QCOMPARE(::mkdir(path.constData(), 0700), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
    if (anotherUsers)
        QCOMPARE(::chown(path.constData(), kAnotherUser, gid_t(-1)), 0);

    const FileHandle folder = holdFolder(AT_FDCWD, path, Links::NotFollowed);
    QVERIFY(folder.isOpen());
    QCOMPARE(folderKeepingOf(folder.get()), std::optional<FolderKeeping>(keeping));
    const std::optional<struct stat> info = infoOf(folder.get());
    QVERIFY(info);
    QCOMPARE(namesKeptIn(*info), kept);
    QCOMPARE(namesKeptInHeld(folder.get()), std::optional<NamesKept>(kept));
    QCOMPARE(isOwnPrivateFolderHeld(folder.get()), ownPrivate);
}

QTEST_GUILESS_MAIN(TestOwnFiles)
#include "tst_ownfiles.moc"
