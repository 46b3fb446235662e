#include <QtTest>

#include <QScopeGuard>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "disk/TestSeams.h"
#include "platform/DataFolder.h"
#include "platform/InstanceLock.h"
#include "disk/Folder.h"

using namespace hoardlin;

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void exactlyOneTrailingSeparator_data();
    void exactlyOneTrailingSeparator();
    void foldersOnlyFromAbsolutePaths_data();
    void foldersOnlyFromAbsolutePaths();
    void firstStartCreatesOnlyMissingFiles();
    void folderThatCannotBeMadeIsReported();
    void aMembersLinkInASharedDataHomeLeadsNowhere();
    void madeFoldersAndFilesAreTheUsersAlone_data();
    void madeFoldersAndFilesAreTheUsersAlone();
    void aFileGetsItsNameOnlyOnceItIsGiven_data();
    void aFileGetsItsNameOnlyOnceItIsGiven();
    void aNameThatIsNotUtf8GivesNoFolder_data();
    void aNameThatIsNotUtf8GivesNoFolder();
    void aNewGuardIsTheUsersAloneFromItsFirstMoment_data();
    void aNewGuardIsTheUsersAloneFromItsFirstMoment();
};

namespace {

mode_t modeOf(const QString &path)
{
    return test::statOf(path).st_mode & 07777;
}


} // namespace

void TestDataFolder::exactlyOneTrailingSeparator_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("no separator") << QString();
    QTest::newRow("one separator") << QStringLiteral("/");
    QTest::newRow("two separators") << QStringLiteral("//");
}

void TestDataFolder::exactlyOneTrailingSeparator()
{
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + suffix).toLocal8Bit());
    const QString folder = GetSpecialFolderA(kAppDataFolder);
    QCOMPARE(folder, dir.path() + QStringLiteral("/"));
    QCOMPARE(GetSpecialFolderA(kAppDataFolder), folder);
    QCOMPARE(dataFolder(), dir.path() + QStringLiteral("/DediredoHoardlin/"));
    QCOMPARE(dataFilePath(QStringLiteral("NES.txt")), dir.path() + QStringLiteral("/DediredoHoardlin/NES.txt"));
}

void TestDataFolder::foldersOnlyFromAbsolutePaths_data()
{
    // A path that is not absolute would depend on the folder the program was
    // started from: the home folder stands in for it, and a home that is not
    // absolute gives way to the one the user database names ("~db").
    QTest::addColumn<QByteArray>("variable"); // XDG_STATE_HOME or XDG_DATA_HOME
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("under"); // "~" for the home folder
    for (const QByteArray &variable : {QByteArray("XDG_STATE_HOME"), QByteArray("XDG_DATA_HOME")}) {
        const QString local = variable == "XDG_STATE_HOME" ? QStringLiteral("/.local/state") : QStringLiteral("/.local/share");
        const char *v = variable.constData();
        QTest::addRow("%s not set", v) << variable << false << QByteArray() << QByteArray("/var/tmp/home") << "~" + local;
        QTest::addRow("%s empty", v) << variable << true << QByteArray() << QByteArray("/var/tmp/home") << "~" + local;
        QTest::addRow("%s relative", v) << variable << true << QByteArray("state") << QByteArray("/var/tmp/home")
                                        << "~" + local;
        QTest::addRow("%s relative, from the current folder", v)
            << variable << true << QByteArray("./state/") << QByteArray("/var/tmp/home") << "~" + local;
        QTest::addRow("%s absolute", v) << variable << true << QByteArray("/var/tmp/state") << QByteArray("rel")
                                        << "/var/tmp/state";
        QTest::addRow("%s absolute, with a final /", v)
            << variable << true << QByteArray("/var/tmp/state//") << QByteArray("/var/tmp/home") << "/var/tmp/state";
        QTest::addRow("%s not set, a relative home", v) << variable << false << QByteArray() << QByteArray("rel")
                                                         << "~db" + local;
        QTest::addRow("%s relative, an empty home", v) << variable << true << QByteArray("state") << QByteArray()
                                                        << "~db" + local;
    }
}

void TestDataFolder::foldersOnlyFromAbsolutePaths()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, home);
    QFETCH(QString, under);
    const QByteArray oldValue = qgetenv(variable.constData());
    const bool had = qEnvironmentVariableIsSet(variable.constData());
    const QByteArray oldHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&] {
        if (had)
            qputenv(variable.constData(), oldValue);
        else
            qunsetenv(variable.constData());
        qputenv("HOME", oldHome);
    });
    if (set)
        qputenv(variable.constData(), value);
    else
        qunsetenv(variable.constData());
    qputenv("HOME", home);
    const struct passwd *user = ::getpwuid(::geteuid());
    QVERIFY(user && user->pw_dir[0] == '/');
    const QString userHome = QString::fromLocal8Bit(user->pw_dir);
    under.replace(QStringLiteral("~db"), userHome == QLatin1String("/") ? QString() : userHome);
    under.replace(QLatin1Char('~'), QString::fromLocal8Bit(home));
    const QString folder = variable == "XDG_STATE_HOME" ? stateFolder() : dataFolder();
    QCOMPARE(folder, under + QStringLiteral("/DediredoHoardlin/"));
}

void TestDataFolder::firstStartCreatesOnlyMissingFiles()
{
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QByteArray existing("\x95 Contra | Konami | 1988 | * Sealed *\r\n");
    QVERIFY(test::writeBytes(home.dataFolder() + "NES.txt", existing));
    const QStringList names{"NES.txt", "SNES.txt", "Amiibo.txt", "NESstuff.txt"};

    QString error;
    QVERIFY2(ensureDataFiles(names, &error), qPrintable(error));
    QCOMPARE(test::readBytes(home.dataFolder() + "NES.txt"), existing);
    for (const QString &name : names.mid(1)) {
        QVERIFY2(QFileInfo::exists(home.dataFolder() + name), qPrintable(name));
        QCOMPARE(QFileInfo(home.dataFolder() + name).size(), 0);
    }
    QCOMPARE(QDir(home.dataFolder()).entryList(QDir::Files).size(), names.size());

    // A second start changes nothing.
    QVERIFY(test::writeBytes(home.dataFolder() + "SNES.txt", "x\r\n"));
    QVERIFY(ensureDataFiles(names, &error));
    QCOMPARE(test::readBytes(home.dataFolder() + "SNES.txt"), QByteArray("x\r\n"));
}

void TestDataFolder::folderThatCannotBeMadeIsReported()
{
    QTemporaryDir dir;
    // The data home is a plain file, so no folder can be made inside it.
    const QString blocker = dir.filePath("blocker");
    QVERIFY(test::writeBytes(blocker, "not a folder"));
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());
    QString error;
    QVERIFY(!ensureDataFiles({QStringLiteral("NES.txt")}, &error));
    QVERIFY2(error.contains(QStringLiteral("DediredoHoardlin")), qPrintable(error));
    QCOMPARE(test::readBytes(blocker), QByteArray("not a folder"));
}

void TestDataFolder::aMembersLinkInASharedDataHomeLeadsNowhere()
{
    // A data home a group shares (root's, 2775), where a member made the
    // program's folder a link to a folder of another's: a first start
    // makes nothing through it, and says which folder it could not use.
    if (::geteuid() != 0)
        QSKIP("a folder a group shares, and another user's link, need root");
    test::SystemTempDir dir;
    const QString shared = dir.filePath("games");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkdir(shared) && QDir().mkdir(elsewhere));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 02775), 0);
    const QByteArray link = QFile::encodeName(shared + "/DediredoHoardlin");
    QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(), link.constData()), 0);
    QCOMPARE(::lchown(link.constData(), 65534, gid_t(-1)), 0);
    const test::EnvironmentSetting dataHome("XDG_DATA_HOME", QFile::encodeName(shared));
    QString error;
    QVERIFY(!ensureDataFiles({QStringLiteral("NES.txt")}, &error));
    QVERIFY2(error.contains(QStringLiteral("%1/DediredoHoardlin is a link that the user nobody made in %1, a folder "
                                           "that other users may put files in. Such a link is not followed.")
                                .arg(shared)),
             qPrintable(error));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TestDataFolder::madeFoldersAndFilesAreTheUsersAlone_data()
{
    // A first start makes the data folder two levels below a folder that
    // exists: what it makes is the user's alone, whatever the umask, as the
    // XDG base directory rule asks; what the user made keeps its mode.
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 077") << 077;
    QTest::newRow("umask 277, the owner's own bits taken away") << 0277;
}

void TestDataFolder::madeFoldersAndFilesAreTheUsersAlone()
{
    QFETCH(int, mask);
    QTemporaryDir dir;
    const QString own = dir.filePath("own");
    QVERIFY(QDir().mkpath(own));
    QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0751), 0);
    const test::EnvironmentSetting dataHome("XDG_DATA_HOME", QFile::encodeName(own + "/made/share"));
    const QString folder = own + "/made/share/DediredoHoardlin/";
    QCOMPARE(dataFolder(), folder);
    const mode_t before = ::umask(mode_t(mask));
    const auto restore = qScopeGuard([before] { ::umask(before); });

    QString error;
    QVERIFY2(ensureDataFiles({"NES.txt", "NESstuff.txt"}, &error), qPrintable(error));
    QCOMPARE(modeOf(own), mode_t(0751));
    for (const QString &made : {own + "/made", own + "/made/share", folder})
        QCOMPARE(modeOf(made), mode_t(0700));
    QCOMPARE(modeOf(folder + "NES.txt"), mode_t(0600));
    QCOMPARE(modeOf(folder + "NESstuff.txt"), mode_t(0600));

    // A folder made again while the program runs (deleted meanwhile) is
    // made the same way; a file that is there keeps its mode.
    QVERIFY(QDir(own + "/made").removeRecursively());
    QVERIFY2(makeDataFolder(&error), qPrintable(error));
    QCOMPARE(modeOf(own + "/made"), mode_t(0700));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QVERIFY(test::writeBytes(folder + "NES.txt", "\x95 Contra\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(folder + "NES.txt").constData(), 0644), 0);
    QVERIFY(ensureDataFiles({"NES.txt"}, &error));
    QCOMPARE(modeOf(folder + "NES.txt"), mode_t(0644));
}

namespace {

// What stood under each name at the moment before a file made for it got
// that name.
QStringList &seenBeforeNaming()
{
    static QStringList seen;
    return seen;
}

} // namespace

void TestDataFolder::aFileGetsItsNameOnlyOnceItIsGiven_data()
{
    // Made unnamed, or where the file system cannot do that, under a
    // working name; and while another start (or the user) makes the file.
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<bool>("madeMeanwhile");
    for (const bool unnamed : {true, false}) {
        const char *how = unnamed ? "made unnamed" : "made under a working name";
        QTest::addRow("%s", how) << unnamed << false;
        QTest::addRow("%s, while another start makes it", how) << unnamed << true;
    }
}

void TestDataFolder::aFileGetsItsNameOnlyOnceItIsGiven()
{
    // No one can open a file of a first start before it has its owner,
    // group and mode: until then, nothing stands under its name. A file
    // another start made meanwhile stays whole, and nothing else stays.
    QFETCH(bool, unnamed);
    QFETCH(bool, madeMeanwhile);
    SetUnnamedFilesUnsupportedForTesting(!unnamed);
    const auto restoreUnnamed = qScopeGuard([] { SetUnnamedFilesUnsupportedForTesting(false); });
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    static QString folder;
    static bool theirs;
    folder = home.dataFolder();
    theirs = madeMeanwhile;
    seenBeforeNaming().clear();
    SetBeforeNamingCallForTesting([](const QByteArray &name) {
        const QString path = folder + QString::fromUtf8(name);
        seenBeforeNaming() << QString::fromUtf8(name) + (QFileInfo::exists(path) ? " there" : " not there");
        if (theirs && !test::writeBytes(path, "\x95 Theirs\r\n"))
            qFatal("the other start's file could not be made");
    });
    const auto restore = qScopeGuard([] { SetBeforeNamingCallForTesting(nullptr); });
    const mode_t before = ::umask(0);
    const auto restoreMask = qScopeGuard([before] { ::umask(before); });

    QString error;
    QVERIFY2(ensureDataFiles({"NES.txt", "NESstuff.txt"}, &error), qPrintable(error));
    QCOMPARE(seenBeforeNaming(), QStringList({"NES.txt not there", "NESstuff.txt not there"}));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({"NES.txt", "NESstuff.txt"}));
    QCOMPARE(test::readBytes(folder + "NES.txt"), madeMeanwhile ? QByteArray("\x95 Theirs\r\n") : QByteArray());
    if (!madeMeanwhile) {
        QCOMPARE(modeOf(folder + "NES.txt"), mode_t(0600));
        QCOMPARE(modeOf(folder + "NESstuff.txt"), mode_t(0600));
    }
}

void TestDataFolder::aNameThatIsNotUtf8GivesNoFolder_data()
{
    // A name in bytes that are not UTF-8 would come out as another folder's
    // name (the bytes replaced): no folder of the program's is found, and
    // the reason names the variable and the name as given.
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<bool>("dataGoes");
    QTest::addColumn<bool>("stateGoes");
    QTest::newRow("XDG_DATA_HOME") << QByteArray("XDG_DATA_HOME") << true << false;
    QTest::newRow("XDG_STATE_HOME") << QByteArray("XDG_STATE_HOME") << false << true;
    QTest::newRow("HOME, under which both are") << QByteArray("HOME") << true << true;
}

void TestDataFolder::aNameThatIsNotUtf8GivesNoFolder()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, dataGoes);
    QFETCH(bool, stateGoes);
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const test::EnvironmentSetting data("XDG_DATA_HOME", base + "/data", variable != "HOME");
    const test::EnvironmentSetting state("XDG_STATE_HOME", base + "/state", variable != "HOME");
    const test::EnvironmentSetting home("HOME", base + "/home");

    // UTF-8 that is not ASCII is a name like any other.
    {
        const test::EnvironmentSetting named(variable.constData(), base + "/caf\xc3\xa9");
        QCOMPARE(undecodableFolderReason(), QString());
        const QString cafe = dir.path() + QStringLiteral("/caf\u00e9");
        if (variable == "XDG_DATA_HOME")
            QCOMPARE(dataFolder(), cafe + "/DediredoHoardlin/");
        else if (variable == "XDG_STATE_HOME")
            QCOMPARE(stateFolder(), cafe + "/DediredoHoardlin/");
        else
            QCOMPARE(homeFolder(), cafe);
    }
    const test::EnvironmentSetting named(variable.constData(), base + "/caf\xe9");
    QCOMPARE(dataFolder().isEmpty(), dataGoes);
    QCOMPARE(stateFolder().isEmpty(), stateGoes);
    const QString reason = undecodableFolderReason();
    QCOMPARE(reason, QStringLiteral("%1 names the folder\n%2/caf\\xE9\nin bytes that are not valid UTF-8. Dediredo "
                                    "Hoardlin names every file and folder in UTF-8, so by that name it would make and "
                                    "use another folder; it makes and uses none. Give the folder a name in UTF-8, or "
                                    "set %1 to one.")
                         .arg(QString::fromLatin1(variable), dir.path()));
    QCOMPARE(noHomeFolderReason(), reason);
    QString error;
    QCOMPARE(makeDataFolder(&error), !dataGoes);
    QCOMPARE(test::everyFileIn(dir.path()) + QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             dataGoes ? QStringList() : QStringList{"data"});
}

namespace {

// The modes a guard's working file had in the moment between its making
// and its lock.
QList<mode_t> &guardModesBeforeTheLock()
{
    static QList<mode_t> seen;
    return seen;
}

} // namespace

void TestDataFolder::aNewGuardIsTheUsersAloneFromItsFirstMoment_data()
{
    // A guard made under a working name: one that takes the place of a
    // link in the guard's place, and a first start's where files cannot
    // be made unnamed. From the moment it is made, before it is locked,
    // no one but the user may open it, whatever the umask.
    QTest::addColumn<bool>("link");
    QTest::newRow("a link in the guard's place") << true;
    QTest::newRow("a first start that cannot make a file unnamed") << false;
}

void TestDataFolder::aNewGuardIsTheUsersAloneFromItsFirstMoment()
{
    QFETCH(bool, link);
    test::TempDataHome home;
    QVERIFY(home.makeDataFolder());
    const QString guard = home.dataFolder() + InstanceLock::guardName();
    QTemporaryDir elsewhere;
    if (link)
        QCOMPARE(::symlink(QFile::encodeName(elsewhere.filePath("guard")).constData(),
                           QFile::encodeName(guard).constData()),
                 0);
    SetUnnamedFilesUnsupportedForTesting(!link);
    guardModesBeforeTheLock().clear();
    SetBeforeWorkingFileLockedCallForTesting([](int folder, const QByteArray &name) {
        const std::optional<struct stat> made = infoAt(folder, name);
        if (fileOfWorkingName(name) == InstanceLock::guardName().toLatin1() && made)
            guardModesBeforeTheLock() << (made->st_mode & 07777);
    });
    const mode_t before = ::umask(0);
    const auto restore = qScopeGuard([before] {
        ::umask(before);
        SetBeforeWorkingFileLockedCallForTesting(nullptr);
        SetUnnamedFilesUnsupportedForTesting(false);
    });

    InstanceLock lock(dataFolder());
    QCOMPARE(lock.tryLock(), InstanceLock::Outcome::Held);
    QCOMPARE(guardModesBeforeTheLock(), QList<mode_t>{0600});
    QCOMPARE(modeOf(guard), mode_t(0600));
    QVERIFY(!QFileInfo(guard).isSymLink());
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
