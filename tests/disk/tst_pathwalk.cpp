#include <QtTest>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "disk/TestSeams.h"
#include "disk/PathWalk.h"

using namespace hoardlin;

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool link(const QString &target, const QString &at)
{
    return ::symlink(native(target).constData(), native(at).constData()) == 0;
}

// The bytes of what the walk found, opened in its folder without following
// a link, as a caller opens it.
QByteArray bytesAt(const WalkedPath &walked)
{
    const int handle = ::openat(walked.folder.get(), walked.name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0)
        return "(" + QByteArray::number(errno) + ")";
    QFile file;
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
    void aLinksTargetIsFollowedByItsBytes();
    void upGoesFromTheFolderHeldAtAnyDepth();
    void aFolderSwappedForALinkIsLookedAtAgain_data();
    void aFolderSwappedForALinkIsLookedAtAgain();
    void aPathIsShownOnOneLine_data();
    void aPathIsShownOnOneLine();
    void aFolderIsMadeWhereItIsMissing_data();
    void aFolderIsMadeWhereItIsMissing();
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
    QTest::newRow("a link to a file still to be made") << "data/dangling.txt"
                                                       << "real/later.txt" << false;
    QTest::newRow("dots on the way") << "data/./../real/NES.txt"
                                     << "real/NES.txt" << true;
    QTest::newRow("up from a linked folder goes up from its target") << "linked/../real/NES.txt"
                                                                     << "real/NES.txt" << true;
}

void TestPathWalk::linksAreFollowedToWhatTheyName()
{
    QFETCH(QString, walked);
    QFETCH(QString, followed);
    QFETCH(bool, exists);
    const QTemporaryDir dir;
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir(top).mkpath(QStringLiteral("real")) && QDir(top).mkpath(QStringLiteral("data")));
    QVERIFY(test::writeBytes(top + QStringLiteral("/real/NES.txt"), "NES"));
    QVERIFY(test::writeBytes(top + QStringLiteral("/real/nes-real.txt"), "linked"));
    QVERIFY(link(QStringLiteral("../real/nes-real.txt"), top + QStringLiteral("/data/NES.txt")));
    QVERIFY(link(top + QStringLiteral("/data/NES.txt"), top + QStringLiteral("/data/again.txt")));
    QVERIFY(link(QStringLiteral("real"), top + QStringLiteral("/linked")));
    QVERIFY(link(QStringLiteral("../real/later.txt"), top + QStringLiteral("/data/dangling.txt")));

    QString reason;
    const std::optional<WalkedPath> result = walkPath(top + QLatin1Char('/') + walked, &reason);
    QVERIFY2(result, qPrintable(reason));
    QCOMPARE(result->path, top + QLatin1Char('/') + followed);
    QCOMPARE(result->name, QFileInfo(followed).fileName().toUtf8());
    QCOMPARE(result->exists, exists);
    if (exists)
        QCOMPARE(bytesAt(*result), test::readBytes(top + QLatin1Char('/') + followed));

    // A relative path walks from the working folder.
    const QString working = QDir::currentPath();
    QVERIFY(QDir::setCurrent(top));
    const std::optional<WalkedPath> relative = walkPath(walked, &reason);
    QDir::setCurrent(working);
    QVERIFY2(relative, qPrintable(reason));
    QCOMPARE(relative->path, result->path);
}

void TestPathWalk::pathsThatLeadNowhereSayWhy_data()
{
    QTest::addColumn<QString>("walked"); // relative to the test folder
    QTest::addColumn<QString>("at");     // the part named, relative to the test folder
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
    QTest::newRow("own link, shared sticky folder") << 01777u << 0 << -1 << true;
    QTest::newRow("folder owner's link, shared sticky folder") << 01777u << other << other << false;
    QTest::newRow("another user's link, shared sticky folder") << 01777u << -1 << other << false;
    QTest::newRow("another user's link, shared folder without the sticky bit") << 0777u << -1 << other << false;
    QTest::newRow("another user's link, a group's sticky folder") << 01770u << -1 << other << false;
    QTest::newRow("another user's link, a group's folder") << 02775u << -1 << other << false;
    QTest::newRow("a member's link, the member's folder a group shares") << 02775u << other << other << false;
    QTest::newRow("another user's link, a folder only its owner may change") << 0755u << -1 << other << true;
    QTest::newRow("own link, a group's folder") << 02775u << other << -1 << true;
}

void TestPathWalk::sharedFoldersFollowOnlyTheLinksTheSystemWould()
{
    QFETCH(uint, folderMode);
    QFETCH(int, folderOwner);
    QFETCH(int, linkOwner);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("giving a folder and a link to another user needs root");
    test::SystemTempDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QString named = shared + QStringLiteral("/NES.txt");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(test::writeBytes(target, "target"));
    QVERIFY(link(target, named));
    const uid_t me = ::geteuid();
    QCOMPARE(::lchown(native(named).constData(), linkOwner < 0 ? me : uid_t(linkOwner), gid_t(-1)), 0);
    QCOMPARE(::chown(native(shared).constData(), folderOwner < 0 ? me : uid_t(folderOwner), gid_t(-1)), 0);
    QCOMPARE(::chmod(native(shared).constData(), mode_t(folderMode)), 0);

    for (const QString &path : {named, shared + QStringLiteral("/../shared/NES.txt")}) {
        QString reason;
        const std::optional<WalkedPath> result = walkPath(path, &reason);
        QCOMPARE(bool(result), followed);
        if (followed) {
            QCOMPARE(result->path, target);
            QCOMPARE(bytesAt(*result), QByteArray("target"));
        } else {
            QCOMPARE(reason, QStringLiteral("%1 is a link that the user nobody made in %2, a folder that other "
                                            "users may put files in. Such a link is not followed.")
                                 .arg(named, shared));
        }
    }
    // The same for a link to a folder on the way.
    QVERIFY(QFile::remove(named));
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
    QVERIFY(QDir(dir.path()).rename(QStringLiteral("data"), QStringLiteral("moved")));
    QVERIFY(link(QStringLiteral("elsewhere"), dir.filePath(QStringLiteral("data"))));
    QCOMPARE(bytesAt(*walked), QByteArray("mine"));

    // The name itself swapped for a link is refused where it is opened.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("moved/NES.txt"))));
    QVERIFY(link(dir.filePath(QStringLiteral("elsewhere/NES.txt")), dir.filePath(QStringLiteral("moved/NES.txt"))));
    QCOMPARE(bytesAt(*walked), "(" + QByteArray::number(ELOOP) + ")");
}

void TestPathWalk::aLinksTargetIsFollowedByItsBytes()
{
    // A target named in bytes that are not UTF-8 is that file, and no other
    // whose name would come out of the bytes turned into text and back.
    const QTemporaryDir dir;
    const QByteArray top = native(QFileInfo(dir.path()).canonicalFilePath());
    const QByteArray target = "list-\xff\xfe.txt";
    // A name Qt cannot spell is not removed with the temporary folder.
    const auto removeTarget = qScopeGuard([&] { ::unlink((top + "/real/" + target).constData()); });
    QCOMPARE(::mkdir((top + "/real").constData(), 0700), 0);
    QVERIFY(test::writeNewFileAt(top + "/real/" + target, "the list"));
    QCOMPARE(::symlink("real/" + target, (top + "/NES.txt").constData()), 0);

    QString reason;
    const std::optional<WalkedPath> walked = walkPath(QFile::decodeName(top + "/NES.txt"), &reason);
    QVERIFY2(walked, qPrintable(reason));
    QCOMPARE(walked->name, target);
    QCOMPARE(walked->followed, top + "/real/" + target);
    QCOMPARE(walked->path, QFile::decodeName(top) + QStringLiteral("/real/list-\\xFF\\xFE.txt"));
    QCOMPARE(bytesAt(*walked), QByteArray("the list"));
}

void TestPathWalk::upGoesFromTheFolderHeldAtAnyDepth()
{
    // Below a chain of folders longer than any path the system takes whole,
    // "deep/../NES.txt" is the NES.txt beside deep: only the folder held
    // can be gone up from, never the path walked so far.
    const QTemporaryDir dir;
    const QByteArray part(200, 'd');
    int folder = ::open(native(dir.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QByteArray chain = native(dir.path());
    while (chain.size() <= PATH_MAX + 400) {
        QVERIFY(folder >= 0);
        QCOMPARE(::mkdirat(folder, part.constData(), 0700), 0);
        const int inner = ::openat(folder, part.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(folder);
        folder = inner;
        chain += '/' + part;
    }
    QCOMPARE(::mkdirat(folder, "deep", 0700), 0);
    const int list = ::openat(folder, "NES.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QVERIFY(list >= 0);
    QCOMPARE(::write(list, "deep down", 9), ssize_t(9));
    ::close(list);
    ::close(folder);
    const auto removeChain = qScopeGuard([&] {
        // Taken down from the bottom, each folder through the one above it.
        QList<int> folders{::open(native(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        while (folders.last() >= 0 && ::openat(folders.last(), part.constData(), O_PATH | O_DIRECTORY) >= 0)
            folders << ::openat(folders.last(), part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::unlinkat(folders.last(), "NES.txt", 0);
        ::unlinkat(folders.last(), "deep", AT_REMOVEDIR);
        for (qsizetype i = folders.size() - 1; i > 0; --i) {
            ::close(folders[i]);
            ::unlinkat(folders[i - 1], part.constData(), AT_REMOVEDIR);
        }
        ::close(folders.first());
    });

    QString reason;
    const std::optional<WalkedPath> walked = walkPath(chain + "/deep/../NES.txt", &reason);
    QVERIFY2(walked, qPrintable(reason));
    QCOMPARE(walked->followed, chain + "/NES.txt");
    QCOMPARE(bytesAt(*walked), QByteArray("deep down"));
}

namespace {

// What a test swaps in once the walk has looked at a part and before it
// opens it: the folder `from` goes to `to`, and a link to `linkTo` takes its
// place, owned by `linkOwner` (-1: the running user).
struct WalkSwap {
    static inline QByteArray part;
    static inline QByteArray from;
    static inline QByteArray to;
    static inline QByteArray linkTo;
    static inline int linkOwner = -1;
    static inline bool done = false;
    static void swap(const QByteArray &looked)
    {
        if (done || looked != part)
            return;
        done = true;
        if (::rename(from.constData(), to.constData()) != 0 || ::symlink(linkTo.constData(), from.constData()) != 0 ||
            (linkOwner >= 0 && ::lchown(from.constData(), uid_t(linkOwner), gid_t(-1)) != 0))
            qFatal("the swap failed");
    }
};

} // namespace

void TestPathWalk::aFolderSwappedForALinkIsLookedAtAgain_data()
{
    QTest::addColumn<bool>("shared");  // in a folder like /tmp, by another user
    QTest::newRow("a link of the user's own") << false;
    QTest::newRow("another user's link in a folder where every user may put files") << true;
}

void TestPathWalk::aFolderSwappedForALinkIsLookedAtAgain()
{
    // The folder "data" on the way becomes a link to another folder between
    // the walk's look at it and its open: the walk never opens through the
    // link unseen. It looks again, and follows the link as any link, or not
    // at all; the path it gives is where it went.
    QFETCH(bool, shared);
    if (shared && ::geteuid() != 0)
        QSKIP("giving a link to another user needs root");
    test::SystemTempDir dir;
    const QByteArray top = native(QFileInfo(dir.path()).canonicalFilePath());
    QCOMPARE(::chmod(top.constData(), shared ? 01777 : 0700), 0);
    QVERIFY(QDir().mkpath(QFile::decodeName(top + "/data")) && QDir().mkpath(QFile::decodeName(top + "/elsewhere")));
    QVERIFY(test::writeBytes(QFile::decodeName(top + "/data/NES.txt"), "mine"));
    QVERIFY(test::writeBytes(QFile::decodeName(top + "/elsewhere/NES.txt"), "elsewhere"));
    WalkSwap::part = "data";
    WalkSwap::from = top + "/data";
    WalkSwap::to = top + "/moved";
    WalkSwap::linkTo = top + "/elsewhere";
    WalkSwap::linkOwner = shared ? 65534 : -1;
    WalkSwap::done = false;
    SetWalkLookedAtCallForTesting(&WalkSwap::swap);
    const auto restore = qScopeGuard([] { SetWalkLookedAtCallForTesting(nullptr); });

    QString reason;
    const std::optional<WalkedPath> walked = walkPath(top + "/data/NES.txt", &reason);
    QVERIFY(WalkSwap::done);
    if (shared) {
        QVERIFY(!walked);
        QCOMPARE(reason, QStringLiteral("%1/data is a link that the user nobody made in %1, a folder that other "
                                        "users may put files in. Such a link is not followed.")
                             .arg(QFile::decodeName(top)));
        return;
    }
    QVERIFY2(walked, qPrintable(reason));
    QCOMPARE(walked->followed, top + "/elsewhere/NES.txt");
    QCOMPARE(bytesAt(*walked), QByteArray("elsewhere"));
}

void TestPathWalk::aPathIsShownOnOneLine_data()
{
    // What would break the line, or hide in it, is shown as its bytes, as a
    // byte that is no part of UTF-8 is; the rest as it is.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("text") << QByteArray("/home/b\xc3\xa9" "a/NES.txt") << QStringLiteral("/home/b\u00e9a/NES.txt");
    QTest::newRow("a line end") << QByteArray("/media/a\nb/NES.txt") << QStringLiteral("/media/a\\x0Ab/NES.txt");
    QTest::newRow("a carriage return and a tab") << QByteArray("/a\rb\tc") << QStringLiteral("/a\\x0Db\\x09c");
    QTest::newRow("an escape and a delete") << QByteArray("/a\x1b" "[2Jb\x7f") << QStringLiteral("/a\\x1B[2Jb\\x7F");
    QTest::newRow("a control character beyond ASCII")
        << QByteArray("/a\xc2\x85" "b") << QStringLiteral("/a\\xC2\\x85b");
    QTest::newRow("a line separator") << QByteArray("/a\xe2\x80\xa8" "b") << QStringLiteral("/a\\xE2\\x80\\xA8b");
    QTest::newRow("not UTF-8 and a line end") << QByteArray("/a\xff\nb") << QStringLiteral("/a\\xFF\\x0Ab");
    // Invisible, or turning what follows around: a name that would make the
    // message read as another path.
    QTest::newRow("a zero-width space") << QByteArray("/a\xe2\x80\x8b" "b") << QStringLiteral("/a\\xE2\\x80\\x8Bb");
    QTest::newRow("a right-to-left override")
        << QByteArray("/a/\xe2\x80\xae" "txt.exe") << QStringLiteral("/a/\\xE2\\x80\\xAEtxt.exe");
    QTest::newRow("a left-to-right isolate") << QByteArray("/a\xe2\x81\xa6" "b") << QStringLiteral("/a\\xE2\\x81\\xA6b");
    QTest::newRow("an Arabic letter mark") << QByteArray("/a\xd8\x9c" "b") << QStringLiteral("/a\\xD8\\x9Cb");
    QTest::newRow("a byte order mark") << QByteArray("/a\xef\xbb\xbf" "b") << QStringLiteral("/a\\xEF\\xBB\\xBFb");
    QTest::newRow("the next format character, shown as it is") << QByteArray("/a\xe2\x81\xaa" "b") << QStringLiteral("/a\u206Ab");
}

void TestPathWalk::aPathIsShownOnOneLine()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(shownPath(bytes), shown);
    QCOMPARE(shownPath(QFile::decodeName(bytes)), shownPath(QFile::encodeName(QFile::decodeName(bytes))));
    // A walk that fails on such a path names it so, on one line.
    const QTemporaryDir dir;
    QString reason;
    QByteArray missing = bytes;
    missing.replace('/', '_');
    QVERIFY(!walkPath(native(dir.path()) + '/' + missing + "/NES.txt", &reason));
    QString shownMissing = shown;
    shownMissing.replace(QLatin1Char('/'), QLatin1Char('_'));
    QVERIFY2(!reason.contains(QLatin1Char('\n')) && reason.contains(shownMissing), qPrintable(reason));
}

void TestPathWalk::aFolderIsMadeWhereItIsMissing_data()
{
    // Every folder missing on the way, and the folder itself, is made for
    // the user alone whatever the umask; what stands keeps its mode; a
    // link on the way is followed as the walk follows it.
    QTest::addColumn<QString>("walked");   // relative to the test folder
    QTest::addColumn<QString>("followed"); // relative to the test folder
    QTest::addColumn<QStringList>("made"); // folders made, relative to the test folder
    QTest::addColumn<int>("umask");
    QTest::newRow("nothing of it there") << "a/b/c"
                                         << "a/b/c" << QStringList{"a", "a/b", "a/b/c"} << 022;
    QTest::newRow("nothing of it there, a umask that keeps out the user") << "a/b"
                                                                           << "a/b" << QStringList{"a", "a/b"}
                                                                           << 0277;
    QTest::newRow("a group's umask") << "a/b"
                                     << "a/b" << QStringList{"a", "a/b"} << 002;
    QTest::newRow("the folder there, open to others") << "open"
                                                      << "open" << QStringList() << 022;
    QTest::newRow("in a folder there, open to others") << "open/x"
                                                       << "open/x" << QStringList{"open/x"} << 022;
    QTest::newRow("through a link of the user's own") << "linked/x/y"
                                                      << "real/x/y" << QStringList{"real/x", "real/x/y"} << 022;
}

void TestPathWalk::aFolderIsMadeWhereItIsMissing()
{
    QFETCH(QString, walked);
    QFETCH(QString, followed);
    QFETCH(QStringList, made);
    QFETCH(int, umask);
    const QTemporaryDir dir;
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    QVERIFY(QDir(top).mkpath(QStringLiteral("real")) && QDir(top).mkpath(QStringLiteral("open")));
    QCOMPARE(::chmod(native(top + QStringLiteral("/open")).constData(), 0775), 0);
    QVERIFY(link(QStringLiteral("real"), top + QStringLiteral("/linked")));
    const mode_t was = ::umask(mode_t(umask));
    QString reason;
    const std::optional<WalkedPath> result = walkFolderMade(native(top + QLatin1Char('/') + walked), &reason);
    ::umask(was);
    QVERIFY2(result, qPrintable(reason));
    QCOMPARE(result->followed, native(top + QLatin1Char('/') + followed));
    QCOMPARE(result->name, QByteArray("."));
    struct stat held {};
    QCOMPARE(::fstat(result->folder.get(), &held), 0);
    QCOMPARE(held.st_ino, test::statOf(top + QLatin1Char('/') + followed).st_ino);
    for (const QString &folder : made)
        QCOMPARE(test::statOf(top + QLatin1Char('/') + folder).st_mode & 07777, mode_t(0700));
    QCOMPARE(test::statOf(top + QStringLiteral("/open")).st_mode & 07777, mode_t(0775));
}

QTEST_GUILESS_MAIN(TestPathWalk)
#include "tst_pathwalk.moc"
