/*
 * Tests walkPath, which follows a path one part at a time, links included, and returns a
 * WalkedPath: the followed path, the last name, whether that name exists, and a handle to the
 * folder that holds it. Each test builds files and links in a temporary folder, walks a path
 * through them, then checks the result, the reason given on failure, or what a later open in the
 * held folder reads. bytesAt opens the name inside the held folder without following a link, so
 * the tests see what a caller would get. The shared-folder test changes owners, so it runs only as
 * the super-user.
 */
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/PathWalk.h"

using namespace hoardlin;

namespace {

QByteArray native(const QString &path)
{
    // QFile::encodeName gives the path as the bytes the system calls take.
    return QFile::encodeName(path);
}

bool link(const QString &target, const QString &at)
{
    // The target is stored as given, so a relative target is resolved from the link's own folder,
    // not from the working folder.
    return ::symlink(native(target).constData(), native(at).constData()) == 0;
}

// The bytes of what the walk found, opened in its folder without following
// a link, as a caller opens it.
QByteArray bytesAt(const WalkedPath &walked)
{
    // O_NOFOLLOW makes a link in the last place fail with ELOOP instead of being followed; the
    // last check of theFolderHeldIsTheOneWalkedThrough depends on this.
    const int handle = ::openat(walked.folder.get(), walked.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return "(" + QByteArray::number(errno) + ")";
    QFile file;
    // AutoCloseHandle hands the descriptor to the QFile, which closes it when the QFile goes out
    // of scope.
    file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    return file.readAll();
}

} // namespace

class TestPathWalk : public QObject {
    Q_OBJECT
private slots:
    void linksAreFollowedToWhatTheyName_data();
    void linksAreFollowedToWhatTheyName();
    void pathsThatLeadNowhereSayWhy_data();
    void pathsThatLeadNowhereSayWhy();
    void sharedFoldersFollowOnlyTheLinksTheSystemWould_data();
    void sharedFoldersFollowOnlyTheLinksTheSystemWould();
    void theFolderHeldIsTheOneWalkedThrough();
};

void TestPathWalk::linksAreFollowedToWhatTheyName_data()
{
    QTest::addColumn<QString>("walked");   // relative to the test folder
    QTest::addColumn<QString>("followed"); // relative to the test folder
    QTest::addColumn<bool>("exists");
    QTest::newRow("a file") << "real/NES.txt"
                            << "real/NES.txt" << true;
    QTest::newRow("a file still to be made") << "real/SNES.txt"
                                             << "real/SNES.txt" << false;
    QTest::newRow("a link to a file elsewhere") << "data/NES.txt"
                                                << "real/nes-real.txt" << true;
    QTest::newRow("a link to a link") << "data/again.txt"
                                      << "real/nes-real.txt" << true;
    QTest::newRow("a folder that is a link") << "linked/NES.txt"
                                             << "real/NES.txt" << true;
    // A dangling link still walks: the path is the link's target, and exists is false.
    QTest::newRow("a link to a file still to be made") << "data/dangling.txt"
                                                       << "real/later.txt" << false;
    QTest::newRow("dots on the way") << "data/./../real/NES.txt"
                                     << "real/NES.txt" << true;
    // linked names real, so linked/.. is the parent of real, which is the test folder. The dots
    // are applied after the link is followed, not by cutting the text.
    QTest::newRow("up from a linked folder goes up from its target") << "linked/../real/NES.txt"
                                                                     << "real/NES.txt" << true;
}

void TestPathWalk::linksAreFollowedToWhatTheyName()
{
    QFETCH(QString, walked);
    QFETCH(QString, followed);
    QFETCH(bool, exists);
    const QTemporaryDir dir;
    // The canonical form has no links in it, such as a temporary folder reached through one, so it
    // can equal a fully followed result.
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir(top).mkpath(QStringLiteral("real")) && QDir(top).mkpath(QStringLiteral("data")));
    QVERIFY(test::writeBytes(top + QStringLiteral("/real/NES.txt"), "NES"));
    QVERIFY(test::writeBytes(top + QStringLiteral("/real/nes-real.txt"), "linked"));
    // Resolved from data/, this gives real/nes-real.txt.
    QVERIFY(link(QStringLiteral("../real/nes-real.txt"), top + QStringLiteral("/data/NES.txt")));
    // An absolute target that is itself a link: two hops before the file.
    QVERIFY(link(top + QStringLiteral("/data/NES.txt"), top + QStringLiteral("/data/again.txt")));
    QVERIFY(link(QStringLiteral("real"), top + QStringLiteral("/linked")));
    QVERIFY(link(QStringLiteral("../real/later.txt"), top + QStringLiteral("/data/dangling.txt")));

    QString reason;
    const std::optional<WalkedPath> result = walkPath(top + QLatin1Char('/') + walked, &reason);
    QVERIFY2(result, qPrintable(reason));
    QCOMPARE(result->path, top + QLatin1Char('/') + followed);
    // The name is the last part of the followed path, as UTF-8 bytes.
    QCOMPARE(result->name, QFileInfo(followed).fileName().toUtf8());
    QCOMPARE(result->exists, exists);
    if (exists)
        QCOMPARE(bytesAt(*result), test::readBytes(top + QLatin1Char('/') + followed));

    // A relative path walks from the working folder.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(top));
    const std::optional<WalkedPath> relative = walkPath(walked, &reason);
    // The working folder belongs to the whole process, so it is restored before any check can end
    // the test.
    QDir::setCurrent(working);
    QVERIFY2(relative, qPrintable(reason));
    QCOMPARE(relative->path, result->path);
}

void TestPathWalk::pathsThatLeadNowhereSayWhy_data()
{
    QTest::addColumn<QString>("walked"); // relative to the test folder
    QTest::addColumn<QString>("at");     // the part named, relative to the test folder
    // An errno value, which the reason is expected to spell out in the system's words.
    QTest::addColumn<int>("error");
    QTest::newRow("a missing folder") << "gone/NES.txt"
                                      << "gone" << ENOENT;
    QTest::newRow("a file taken for a folder") << "file/NES.txt"
                                               << "file" << ENOTDIR;
    QTest::newRow("links round in circles") << "loop/NES.txt"
                                            << "loop" << ELOOP;
}

void TestPathWalk::pathsThatLeadNowhereSayWhy()
{
    QFETCH(QString, walked);
    QFETCH(QString, at);
    QFETCH(int, error);
    const QTemporaryDir dir;
    QVERIFY(test::writeBytes(dir.filePath(QStringLiteral("file")), "x"));
    // The link names itself, so following it never ends and the walk stops with ELOOP.
    QVERIFY(link(QStringLiteral("loop"), dir.filePath(QStringLiteral("loop"))));
    QString reason;
    QVERIFY(!walkPath(dir.filePath(walked), &reason));
    QCOMPARE(reason, QStringLiteral("%1: %2").arg(dir.filePath(at), qt_error_string(error)));
}

void TestPathWalk::sharedFoldersFollowOnlyTheLinksTheSystemWould_data()
{
    QTest::addColumn<uint>("folderMode");
    QTest::addColumn<int>("folderOwner"); // -1: the running user
    QTest::addColumn<int>("linkOwner");
    QTest::addColumn<bool>("followed");
    const int other = 65534;
    // The test runs as the super-user, so owner 0 is the running user. In a sticky folder that
    // anyone may write to, a link is followed only when it belongs to the runner or to the
    // folder's owner. The last two rows lack the sticky bit or the write access for others, so
    // there the link is followed.
    QTest::newRow("own link, shared sticky folder") << 01777u << 0 << -1 << true;
    QTest::newRow("folder owner's link, shared sticky folder") << 01777u << other << other << true;
    QTest::newRow("another user's link, shared sticky folder") << 01777u << -1 << other << false;
    QTest::newRow("another user's link, shared folder without the sticky bit") << 0777u << -1 << other << true;
    QTest::newRow("another user's link, a group's sticky folder") << 01770u << -1 << other << true;
}

void TestPathWalk::sharedFoldersFollowOnlyTheLinksTheSystemWould()
{
    QFETCH(uint, folderMode);
    QFETCH(int, folderOwner);
    QFETCH(int, linkOwner);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("Giving a folder and a link to another user needs the super-user.");
    test::SystemTempDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QString named = shared + QStringLiteral("/NES.txt");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(test::writeBytes(target, "target"));
    QVERIFY(link(target, named));
    const uid_t me = ::geteuid();
    // lchown changes the owner of the link itself, not of its target; a group of -1 leaves the
    // group as it is.
    QCOMPARE(::lchown(native(named).constData(), linkOwner < 0 ? me : uid_t(linkOwner), gid_t(-1)), 0);
    QCOMPARE(::chown(native(shared).constData(), folderOwner < 0 ? me : uid_t(folderOwner), gid_t(-1)), 0);
    QCOMPARE(::chmod(native(shared).constData(), mode_t(folderMode)), 0);

    // The second path climbs out of the folder and comes back in, so the rule must hold however
    // the link is reached.
    for (const QString &path : {named, shared + QStringLiteral("/../shared/NES.txt")}) {
        QString reason;
        const std::optional<WalkedPath> result = walkPath(path, &reason);
        QCOMPARE(bool(result), followed);
        if (followed) {
            QCOMPARE(result->path, target);
            QCOMPARE(bytesAt(*result), QByteArray("target"));
        } else {
            QCOMPARE(reason, QStringLiteral("%1 is a link that another user made in %2, a folder where every user "
                                            "may put files. Such a link is not followed.")
                                 .arg(named, shared));
        }
    }
    // The same for a link to a folder on the way.
    QVERIFY(QFile::remove(named));
    // Now the link is a middle part of the path, so the rule must also cover links met on the way.
    QVERIFY(link(dir.path(), named));
    QCOMPARE(::lchown(native(named).constData(), linkOwner < 0 ? me : uid_t(linkOwner), gid_t(-1)), 0);
    QString reason;
    QCOMPARE(bool(walkPath(named + QStringLiteral("/target.txt"), &reason)), followed);
}

void TestPathWalk::theFolderHeldIsTheOneWalkedThrough()
{
    // Once walked, the folder is held: a folder on the way swapped for a
    // link to another folder changes nothing for what is opened in it.
    const QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("data")) && QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    QVERIFY(test::writeBytes(dir.filePath(QStringLiteral("data/NES.txt")), "mine"));
    QVERIFY(test::writeBytes(dir.filePath(QStringLiteral("elsewhere/NES.txt")), "planted"));
    QString reason;
    const std::optional<WalkedPath> walked = walkPath(dir.filePath(QStringLiteral("data/NES.txt")), &reason);
    QVERIFY2(walked, qPrintable(reason));
    // The walked folder is renamed, and a link to elsewhere takes its name. The held handle still
    // points at the moved folder.
    QVERIFY(QDir(dir.path()).rename(QStringLiteral("data"), QStringLiteral("moved")));
    QVERIFY(link(QStringLiteral("elsewhere"), dir.filePath(QStringLiteral("data"))));
    QCOMPARE(bytesAt(*walked), QByteArray("mine"));

    // The name itself swapped for a link is refused where it is opened.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("moved/NES.txt"))));
    // The last name, replaced by a link, hits O_NOFOLLOW in bytesAt.
    QVERIFY(link(dir.filePath(QStringLiteral("elsewhere/NES.txt")), dir.filePath(QStringLiteral("moved/NES.txt"))));
    QCOMPARE(bytesAt(*walked), "(" + QByteArray::number(ELOOP) + ")");
}

// The tests need no GUI, so only a core application object is made.
QTEST_GUILESS_MAIN(TestPathWalk)
#include "tst_pathwalk.moc"
