// Where the program finds its pictures and music: the user's data home, the
// system's data folders, the installation folder, first found first; and how
// a file found there is read.
#include <QtTest>

#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AssetPlaces.h"
#include "ChildProcess.h"
#include "TestSupport.h"
#include "platform/AssetFolders.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;
using namespace hoardlin::test;

class TestAssetFolders : public QObject {
    Q_OBJECT
private slots:
    void theFirstPlaceThatHasTheFileWins_data();
    void theFirstPlaceThatHasTheFileWins();
    void placesFromTheVariables_data();
    void placesFromTheVariables();
    void relativeFoldersAreNotLookedIn();
    void whatIsNotReadSaysWhy_data();
    void whatIsNotReadSaysWhy();
    void aFileUpToTheBoundIsRead();
    void linksAreFollowedAsTheSystemWould_data();
    void linksAreFollowedAsTheSystemWould();
    void aDataHomeThroughALinkAndUpIsWhereTheSystemGoes();
    void aFileTheUserMayNotReadIsStillTheOneFound_data();
    void aFileTheUserMayNotReadIsStillTheOneFound();
};

void TestAssetFolders::theFirstPlaceThatHasTheFileWins_data()
{
    // Each "place:name" is a file put there, holding that text; the file
    // found is one of them, or the installation folder's name where none is.
    QTest::addColumn<QString>("name");
    // Each file's text is its own "place:name" string, so the bytes read back show which file was
    // found.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("found");
    const QString art = QStringLiteral("Box-Art/NES/1942.png");
    // The strings are split again at ':' in the test, so the names used must not contain one.
    const auto at = [](const char *place, const QString &name) { return QLatin1String(place) + QLatin1Char(':') + name; };
    QTest::newRow("the user's own first")
        << art << QStringList{at("home", art), at("system1", art), at("system2", art), at("install", art)}
        << at("home", art);
    QTest::newRow("then the system's, in their order")
        << art << QStringList{at("system1", art), at("system2", art), at("install", art)} << at("system1", art);
    QTest::newRow("the second system folder")
        << art << QStringList{at("system2", art), at("install", art)} << at("system2", art);
    QTest::newRow("the installation folder last") << art << QStringList{at("install", art)} << at("install", art);
    QTest::newRow("found nowhere: the installation folder's name") << art << QStringList{} << at("install", art);
    QTest::newRow("only another file in the user's folder")
        << art << QStringList{at("home", "Box-Art/NES/1943.png"), at("install", art)} << at("install", art);
    // A name that differs only in case still matches, and the path returned keeps the case the
    // file has on disk, as the expected path shows.
    QTest::newRow("the user's file in another case")
        << art << QStringList{at("home", "Box-Art/NES/1942.PNG"), at("install", art)}
        << at("home", "Box-Art/NES/1942.PNG");
    QTest::newRow("the user's folders in another case")
        << art << QStringList{at("home", "box-art/nes/1942.png"), at("install", art)}
        << at("home", "box-art/nes/1942.png");
    // The order of the places decides: system1's copy in another case wins over system2's copy
    // that matches exactly.
    QTest::newRow("an earlier place in any case before a later exact one")
        << art << QStringList{at("system1", "Box-Art/Nes/1942.Png"), at("system2", art)}
        << at("system1", "Box-Art/Nes/1942.Png");
    const QString track = QStringLiteral("8-Bit-Music/Zelda_2_Title_Theme.mp3");
    QTest::newRow("a track") << track << QStringList{at("home", track), at("install", track)} << at("home", track);
    const QString picture = QStringLiteral("Images/zelda2b.jpg");
    QTest::newRow("a track's picture")
        << picture << QStringList{at("system2", picture), at("install", picture)} << at("system2", picture);
}

void TestAssetFolders::theFirstPlaceThatHasTheFileWins()
{
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(QString, found);
    // The places object makes the folders that "home", "system1", "system2" and "install" stand
    // for, and folder() names each of them.
    const AssetPlaces places;
    for (const QString &file : files) {
        const QStringList parts = file.split(QLatin1Char(':'));
        QVERIFY(places.put(parts[0], parts[1], file.toUtf8()));
    }
    const QStringList answer = found.split(QLatin1Char(':'));
    const QString path = findAsset(name);
    // The expected path is built from the folder and the name as it was written to disk, so a
    // match in another case must return the on-disk spelling.
    QCOMPARE(path, places.folder(answer[0]) + QLatin1Char('/') + answer[1]);
    // With no file anywhere, the installation folder's path is still returned but has nothing to
    // read, so the read is only checked when files exist.
    if (!files.isEmpty()) {
        QString reason;
        // value_or turns a failed read into an empty array, which never equals the non-empty text
        // expected.
        QCOMPARE(readAsset(path, kLargestPictureRead, &reason).value_or(QByteArray()), found.toUtf8());
    }
}

void TestAssetFolders::placesFromTheVariables_data()
{
    // "@" stands for a temporary folder; a null text leaves the variable unset.
    QTest::addColumn<QString>("dataHome");
    QTest::addColumn<QString>("dataDirs");
    QTest::addColumn<QString>("install");
    QTest::addColumn<QStringList>("folders");
    const QString unset;
    // The trailing slash in "@/b/" does not give "@/b//hoardlin"; "hoardlin" is added to the data
    // home and to each data folder, but the installation folder is taken as it is.
    QTest::newRow("both set") << "@/home" << "@/a:@/b/" << "@/inst"
                              << QStringList{"@/home/hoardlin", "@/a/hoardlin", "@/b/hoardlin", "@/inst"};
    QTest::newRow("data home not set: under the home folder")
        << unset << "@/a" << "@/inst" << QStringList{"@/h/.local/share/hoardlin", "@/a/hoardlin", "@/inst"};
    QTest::newRow("relative data home: under the home folder")
        << "rel/share" << "@/a" << "@/inst" << QStringList{"@/h/.local/share/hoardlin", "@/a/hoardlin", "@/inst"};
    QTest::newRow("data folders not set: the usual two")
        << "@/home" << unset << "@/inst"
        << QStringList{"@/home/hoardlin", "/usr/local/share/hoardlin", "/usr/share/hoardlin", "@/inst"};
    // An empty XDG_DATA_DIRS is treated like an unset one: both fall back to /usr/local/share and
    // /usr/share.
    QTest::newRow("data folders empty: the usual two")
        << "@/home" << "" << "@/inst"
        << QStringList{"@/home/hoardlin", "/usr/local/share/hoardlin", "/usr/share/hoardlin", "@/inst"};
    // Of "rel", "@/a", the empty entry, "./b" and "share", only the absolute "@/a" remains.
    QTest::newRow("relative and empty data folders passed over")
        << "@/home" << "rel:@/a::./b:share" << "@/inst" << QStringList{"@/home/hoardlin", "@/a/hoardlin", "@/inst"};
    QTest::newRow("only relative data folders: none")
        << "@/home" << "rel:share" << "@/inst" << QStringList{"@/home/hoardlin", "@/inst"};
    // The data home "@/a" and the data folder "@/a/" name the same folder, and the installation
    // folder equals "@/b/hoardlin", so each folder appears once, in the place where it first
    // occurs.
    QTest::newRow("a folder named twice, once")
        << "@/a" << "@/a:@/b:@/a/" << "@/b/hoardlin" << QStringList{"@/a/hoardlin", "@/b/hoardlin"};
}

void TestAssetFolders::placesFromTheVariables()
{
    QFETCH(QString, dataHome);
    QFETCH(QString, dataDirs);
    QFETCH(QString, install);
    QFETCH(QStringList, folders);
    QTemporaryDir dir;
    // Every '@' becomes the temporary folder's path, in the variable values and in the expected
    // folders alike.
    const auto real = [&dir](QString text) { return text.replace(QLatin1Char('@'), dir.path()); };
    const auto value = [&real](const QString &text) {
        if (text.isNull())
            return QByteArray();
        return text.isEmpty() ? QByteArray("") : QFile::encodeName(real(text));
    };
    // HOME points at "@/h" so that the fallback for an unset or relative data home is
    // "@/h/.local/share/hoardlin"; that folder does not need to exist.
    const EnvironmentSetting home("HOME", QFile::encodeName(dir.path() + QStringLiteral("/h")));
    const EnvironmentSetting xdgHome("XDG_DATA_HOME", value(dataHome));
    const EnvironmentSetting xdgDirs("XDG_DATA_DIRS", value(dataDirs));
    const QString installed = installFolder();
    // The installation folder is restored before QCOMPARE, because a failing QCOMPARE returns at
    // once and would otherwise leave the changed folder for later tests.
    setInstallFolder(real(install));
    const QStringList found = assetFolders();
    setInstallFolder(installed);
    QStringList expected;
    for (const QString &folder : folders)
        expected.append(real(folder));
    QCOMPARE(found, expected);
}

void TestAssetFolders::relativeFoldersAreNotLookedIn()
{
    // The working folder holds the file under both relative names; the
    // installation folder's is the one found, and the one read.
    const AssetPlaces places;
    const QString name = QStringLiteral("Images/mario.jpg");
    QVERIFY(places.put(QStringLiteral("install"), name, "installed"));
    for (const QString &folder : {QStringLiteral("/rel-home/hoardlin/"), QStringLiteral("/rel-share/hoardlin/"),
                                  QStringLiteral("/h/.local/share/hoardlin/")}) {
        QVERIFY(QDir().mkpath(places.root() + folder + QStringLiteral("Images")));
        QVERIFY(writeBytes(places.root() + folder + name, "relative"));
    }
    const QString working = QDir::currentPath();
    // Making the root the working folder means the relative names, if they were followed, would
    // reach the "relative" copies; the scope guard restores the working folder even when a check
    // returns early.
    QVERIFY(QDir::setCurrent(places.root()));
    const auto back = qScopeGuard([&working] { QDir::setCurrent(working); });
    const EnvironmentSetting home("HOME", QFile::encodeName(places.root() + QStringLiteral("/nowhere")));
    const EnvironmentSetting xdgHome("XDG_DATA_HOME", "rel-home");
    const EnvironmentSetting xdgDirs("XDG_DATA_DIRS", "rel-share:./rel-share");
    const QString path = findAsset(name);
    QCOMPARE(path, places.folder(QStringLiteral("install")) + QLatin1Char('/') + name);
    QString reason;
    QCOMPARE(readAsset(path, kLargestPictureRead, &reason).value_or(QByteArray()), QByteArray("installed"));
}

void TestAssetFolders::whatIsNotReadSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a pipe") << "pipe";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a byte above the bound") << "too large";
    QTest::newRow("a part of the path that is no folder") << "not a folder";
}

void TestAssetFolders::whatIsNotReadSaysWhy()
{
    QFETCH(QString, kind);
    const AssetPlaces places;
    QVERIFY(QDir().mkpath(places.folder(QStringLiteral("home")) + QStringLiteral("/Images")));
    // As the walk names it, with no link in it.
    const QString folder = QFileInfo(places.folder(QStringLiteral("home")) + QStringLiteral("/Images")).canonicalFilePath();
    QString path = folder + QStringLiteral("/kirby.jpg");
    QString expected;
    if (kind == QLatin1String("missing")) {
        // A missing file gives its path followed by the system's text for ENOENT.
        expected = path + QStringLiteral(": ") + qt_error_string(ENOENT);
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        expected = path + QStringLiteral(" is not a regular file, so it is not read.");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        expected = path + QStringLiteral(" is not a regular file, so it is not read.");
    } else if (kind == QLatin1String("too large")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Resizing the file to one byte over the bound makes it larger than the read allows
        // without writing its content.
        QVERIFY(file.resize(kLargestPictureRead + 1));
        expected = path + QStringLiteral(" is larger than the %1 bytes that the program reads of such a file, so it "
                                         "is not read.")
                              .arg(kLargestPictureRead);
    } else {
        // Here kirby.jpg is a regular file and the path runs through it, so the reason names only
        // the part that is not a folder, with the text for ENOTDIR.
        QVERIFY(writeBytes(path, "a picture"));
        path += QStringLiteral("/inside.jpg");
        expected = folder + QStringLiteral("/kirby.jpg: ") + qt_error_string(ENOTDIR);
    }
    // A pipe is never opened, not even to be refused: whoever writes into
    // it would be let go.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    if (kind == QLatin1String("pipe"))
        QVERIFY(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_OPEN) >= 0);
    QString reason;
    QVERIFY(!readAsset(path, kLargestPictureRead, &reason).has_value());
    QCOMPARE(reason, expected);
    reason.clear();
    // Opening succeeds only for the oversized file: the size bound belongs to the read, not to the
    // open.
    QCOMPARE(openAsset(path, &reason).has_value(), kind == QLatin1String("too large"));
    char event[sizeof(struct inotify_event) + NAME_MAX + 1];
    // A failed read means no IN_OPEN event was queued: neither call opened the pipe.
    QCOMPARE(::read(watch, event, sizeof event), ssize_t(-1));
}

void TestAssetFolders::aFileUpToTheBoundIsRead()
{
    const AssetPlaces places;
    QVERIFY(places.put(QStringLiteral("home"), QStringLiteral("Images/kirby.jpg"), "head"));
    const QString path = places.folder(QStringLiteral("home")) + QStringLiteral("/Images/kirby.jpg");
    QFile file(path);
    // The file grows to exactly the bound, with zero bytes after "head", so the largest size
    // allowed is read in full.
    QVERIFY(file.resize(kLargestPictureRead));
    QString reason;
    const std::optional<QByteArray> bytes = readAsset(path, kLargestPictureRead, &reason);
    QVERIFY2(bytes.has_value(), qPrintable(reason));
    QCOMPARE(bytes->size(), kLargestPictureRead);
    QVERIFY(bytes->startsWith("head"));
}

void TestAssetFolders::linksAreFollowedAsTheSystemWould_data()
{
    QTest::addColumn<bool>("shared");   // the user's data home is a folder where every user may put files
    QTest::addColumn<bool>("another");  // the link belongs to another user
    QTest::addColumn<bool>("followed");
    QTest::newRow("a link in the user's own folder") << false << false << true;
    QTest::newRow("another user's link in a folder where every user may put files") << true << true << false;
    QTest::newRow("the user's own link there") << true << false << true;
}

void TestAssetFolders::linksAreFollowedAsTheSystemWould()
{
    QFETCH(bool, shared);
    QFETCH(bool, another);
    QFETCH(bool, followed);
    // Changing who owns a link needs root, so the row that hands the link to another user is
    // skipped for other users.
    if (another && ::geteuid() != 0)
        QSKIP("giving a link to another user needs root");
    // The user's "hoardlin" folder is a link to a picture set elsewhere, in a
    // data home that is either the user's own or shared like /tmp.
    SystemTempDir dir;
    const QString dataHome = dir.path() + QStringLiteral("/share");
    const QString set = dir.path() + QStringLiteral("/pictures");
    QVERIFY(QDir().mkpath(dataHome));
    QVERIFY(QDir().mkpath(set + QStringLiteral("/Box-Art/SNES")));
    QVERIFY(writeBytes(set + QStringLiteral("/Box-Art/SNES/F-Zero.png"), "the user's picture"));
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    // Mode 01777 makes the data home writable by everyone with the sticky bit set, like /tmp, the
    // kind of folder where Linux's protected-symlinks rule applies.
    QCOMPARE(::chmod(QFile::encodeName(dataHome).constData(), shared ? 01777 : 0755), 0);
    const QString link = dataHome + QStringLiteral("/hoardlin");
    QCOMPARE(::symlink(QFile::encodeName(set).constData(), QFile::encodeName(link).constData()), 0);
    if (another)
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), 65534, gid_t(-1)), 0);

    const AssetPlaces places;
    QVERIFY(places.put(QStringLiteral("install"), QStringLiteral("Box-Art/SNES/F-Zero.png"), "installed"));
    const EnvironmentSetting xdgHome("XDG_DATA_HOME", QFile::encodeName(dataHome));
    const QString path = findAsset(QStringLiteral("Box-Art/SNES/F-Zero.png"));
    // Found there all the same: the first place that has the file wins,
    // whether or not it may then be read.
    QCOMPARE(path, link + QStringLiteral("/Box-Art/SNES/F-Zero.png"));
    QString reason;
    const std::optional<QByteArray> bytes = readAsset(path, kLargestPictureRead, &reason);
    if (followed) {
        QCOMPARE(bytes.value_or(QByteArray()), QByteArray("the user's picture"));
        // openAsset reports the path the link leads to, inside the picture set, not the path
        // through the link.
        QCOMPARE(openAsset(path, &reason)->path, set + QStringLiteral("/Box-Art/SNES/F-Zero.png"));
    } else {
        QVERIFY(!bytes.has_value());
        QCOMPARE(reason, QStringLiteral("%1 is a link that the user nobody made in %2, a folder that other users "
                                        "may put files in. Such a link is not followed.")
                             .arg(link, dataHome));
    }
}

void TestAssetFolders::aDataHomeThroughALinkAndUpIsWhereTheSystemGoes()
{
    // XDG_DATA_HOME is "<dir>/lnk/..", lnk a link to real/sub: the user's
    // pictures are those in real/hoardlin, where the system goes, not those
    // of "<dir>/hoardlin", which the path cleaned as text would name.
    const AssetPlaces places;
    const QString top = places.root();
    QVERIFY(QDir().mkpath(top + QStringLiteral("/real/sub")));
    // lnk points at real/sub, so "lnk/.." taken through the link is real, while the same text
    // cleaned as a string is top.
    QVERIFY(QFile::link(top + QStringLiteral("/real/sub"), top + QStringLiteral("/lnk")));
    const QString name = QStringLiteral("Box-Art/NES/1942.png");
    for (const QString &folder : {QStringLiteral("/real/hoardlin/"), QStringLiteral("/hoardlin/")}) {
        QVERIFY(QDir().mkpath(top + folder + QStringLiteral("Box-Art/NES")));
        // Each copy holds its own folder name, so the bytes read show which folder the system
        // reached.
        QVERIFY(writeBytes(top + folder + name, folder.toUtf8()));
    }
    const EnvironmentSetting xdgHome("XDG_DATA_HOME", QFile::encodeName(top + QStringLiteral("/lnk/..")));
    // The folder list keeps the data home as the text given, "lnk/.." included; only opening the
    // file resolves it.
    QCOMPARE(assetFolders().first(), top + QStringLiteral("/lnk/../hoardlin"));
    QString reason;
    QCOMPARE(readAsset(findAsset(name), kLargestPictureRead, &reason).value_or(QByteArray()),
             QByteArray("/real/hoardlin/"));
}

void TestAssetFolders::aFileTheUserMayNotReadIsStillTheOneFound_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("box art") << "Box-Art/NES/1942.png";
    QTest::newRow("a track") << "8-Bit-Music/Zelda_2_Title_Theme.mp3";
}

void TestAssetFolders::aFileTheUserMayNotReadIsStillTheOneFound()
{
    // The user's own folder has the file, but root's and not for them to
    // read: it is the one found, and reading it fails (the program shows
    // its placeholder); a later folder's is never taken in its place.
    QFETCH(QString, name);
    // Making the file root's, and then acting as another user, needs root.
    if (::geteuid() != 0)
        QSKIP("a file the user may not read, and that user, need root to set up");
    const AssetPlaces places;
    QVERIFY(places.put(QStringLiteral("home"), name, "root's"));
    QVERIFY(places.put(QStringLiteral("install"), name, "installed"));
    const QString mine = places.folder(QStringLiteral("home")) + QLatin1Char('/') + name;
    // The file is created by root, and mode 0600 leaves it unreadable to user 65534.
    QCOMPARE(::chmod(QFile::encodeName(mine).constData(), 0600), 0);
    // The places open to that user; every folder above them must be.
    QCOMPARE(::chmod(QFile::encodeName(places.root()).constData(), 0755), 0);
    // Walking up from the root's parent to "/", every folder must let other users pass through it;
    // otherwise user 65534 could not even reach the places, and the test would check something
    // else.
    for (QString above = QFileInfo(places.root()).path(); above != QStringLiteral("/"); above = QFileInfo(above).path()) {
        if ((test::statOf(above).st_mode & 0001) == 0)
            QSKIP(qPrintable(above + QStringLiteral(" is out of other users' reach")));
    }

    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&]() -> QByteArray {
            // Supplementary groups go first, then the group, then the user, because once the user
            // ID is dropped there is no longer the right to change the other two.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                return "no such user";
            const QString found = findAsset(name);
            QString reason;
            const std::optional<QByteArray> bytes = readAsset(found, kLargestPictureRead, &reason);
            // The child sends back the path it found and, on a new line, either the bytes it read
            // or the reason the read failed.
            return (found + QLatin1Char('\n') + (bytes ? QString::fromUtf8(*bytes) : reason)).toUtf8();
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The path found is the home copy, and the reason is that path with the text for EACCES; the
    // installation folder's "installed" copy is never read in its place.
    QCOMPARE(QString::fromUtf8(told), mine + QLatin1Char('\n') + mine + QStringLiteral(": ") + qt_error_string(EACCES));
}

// The tests use no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestAssetFolders)
#include "tst_assetfolders.moc"
