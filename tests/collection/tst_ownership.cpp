// Whose the files that saves make are, and who may open them: a list made
// anew, a backup, a restored list, a copy of old bytes and an export, made
// by a member of a folder's group whose own group is another, and an export
// by root into a user's folder. Each has its owner, group and mode from its
// first moment; a file of another user is named as theirs.
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "disk/TestSeams.h"
#include "TestSupport.h"
#include "collection/BackupStore.h"
#include "collection/CollectionFile.h"
#include "ListFixtures.h"
#include "disk/Sync.h"
#include "disk/Users.h"

using namespace hoardlin;

namespace {

// A user (the member) other than root whom the user database puts in a
// group besides their own (on Debian, say, postgres in ssl-cert); false
// where there is none.
bool aMemberOfAnotherGroup(uid_t *member, gid_t *ownGroup, gid_t *group)
{
    ::setgrent();
    bool found = false;
    while (const struct group *entry = ::getgrent()) {
        for (char **name = entry->gr_mem; !found && name && *name; ++name) {
            const struct passwd *user = ::getpwnam(*name);
            if (user && user->pw_uid != 0 && user->pw_gid != entry->gr_gid) {
                *member = user->pw_uid;
                *ownGroup = user->pw_gid;
                *group = entry->gr_gid;
                found = true;
            }
        }
        if (found)
            break;
    }
    ::endgrent();
    return found;
}

// The user for root's export into a user's folder.
constexpr uid_t kUser = 65534;
constexpr gid_t kUsersGroup = 65534;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString ownerGroupMode(const QString &path)
{
    const struct stat info = test::statOf(path);
    return QStringLiteral("%1:%2 %3").arg(info.st_uid).arg(info.st_gid).arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString ownerGroupMode(uid_t owner, gid_t group, int mode)
{
    return QStringLiteral("%1:%2 %3").arg(owner).arg(group).arg(mode, 4, 8, QLatin1Char('0'));
}

// What a file held while the writer put it on the disk: its owner, group
// and mode, for every file whose name holds `watched`.
struct Watched {
    static inline QString name;
    static inline QStringList seen;
    static int sync(int handle)
    {
        const QString file = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(handle));
        struct stat info {};
        if (QFileInfo(file).fileName().contains(name) && ::fstat(handle, &info) == 0)
            seen << ownerGroupMode(info.st_uid, info.st_gid, int(info.st_mode & 07777));
        return ::fdatasync(handle);
    }
};

// Runs `work` in a child process as the user, with the groups the user
// database gives them and the state folder of a home of theirs: what it
// tells, or why it failed.
QByteArray asUser(uid_t user, const std::function<QByteArray()> &work, QString *failure)
{
    const test::SystemTempDir home;
    if (::chown(native(home.path()).constData(), user, gid_t(-1)) != 0) {
        *failure = QStringLiteral("chown: ") + qt_error_string(errno);
        return {};
    }
    return test::returnedByAChild(
        [&] {
            qputenv("XDG_STATE_HOME", native(home.path() + QStringLiteral("/state")));
            if (!test::becomeUser(user))
                return QByteArray("could not become the user");
            return work();
        },
        failure);
}

// A file of the test's making: these bytes, owner, group and mode.
bool put(const QString &path, const QByteArray &bytes, uid_t owner, gid_t group, mode_t mode)
{
    return test::writeBytes(path, bytes) && ::chown(native(path).constData(), owner, group) == 0 &&
        ::chmod(native(path).constData(), mode) == 0;
}

} // namespace

class TestOwnership : public QObject {
    Q_OBJECT
private slots:
    void whatAMemberMakesIsTheGroupsAlone_data();
    void whatAMemberMakesIsTheGroupsAlone();
    void rootsExportIntoAUsersFolderIsTheirs();
    void anotherUsersFileIsNamedAsTheirs_data();
    void anotherUsersFileIsNamedAsTheirs();
    void aMembersLinkLeadsNoOneElsesSave_data();
    void aMembersLinkLeadsNoOneElsesSave();
};

void TestOwnership::whatAMemberMakesIsTheGroupsAlone_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<bool>("setGroupId"); // the folder hands its group to what is made in it
    for (const bool setGroupId : {false, true}) {
        const char *folder = setGroupId ? "a set-group-ID folder" : "a plain group folder";
        QTest::addRow("a list made anew, %s", folder) << "list made anew" << setGroupId;
        QTest::addRow("a backup, %s", folder) << "backup" << setGroupId;
        QTest::addRow("a restored list, %s", folder) << "restored list" << setGroupId;
        QTest::addRow("the copy of a list written in place, %s", folder) << "copy" << setGroupId;
    }
}

void TestOwnership::whatAMemberMakesIsTheGroupsAlone()
{
    // A folder of root's and a group, 0775 or 2775; root's list 0660 of
    // the group. A member whose own group is another makes a file there: it
    // is theirs, of the folder's group, 0660, from its first moment, so that
    // no one of the member's own group outside the folder's may read it, nor
    // plant lines in it that a restore would bring into the list.
    QFETCH(QString, made);
    QFETCH(bool, setGroupId);
    if (::geteuid() != 0)
        QSKIP("a folder shared by a group, and a member of it, need root to set up");
    uid_t member = 0;
    gid_t ownGroup = 0, group = 0;
    if (!aMemberOfAnotherGroup(&member, &ownGroup, &group))
        QSKIP("the user database puts no user in a group besides their own");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chown(native(folder).constData(), 0, group), 0);
    QCOMPARE(::chmod(native(folder).constData(), setGroupId ? 02775 : 0775), 0);
    const QString list = folder + "/NES.txt";
    const QString backup = folder + "/NESbackup.txt";
    const QByteArray lines("\x95 Contra\r\n\x95 Metroid\r\n");
    if (made != QLatin1String("list made anew") && made != QLatin1String("restored list"))
        QVERIFY(put(list, lines, 0, group, 0660));
    if (made == QLatin1String("restored list"))
        QVERIFY(put(backup, lines, 0, group, 0660));

    QString failure;
    const QByteArray told = asUser(member, 
        [&]() -> QByteArray {
            if (made == QLatin1String("copy")) {
                // Root's list: written in place, after a copy beside it.
                Watched::name = QStringLiteral(".NES.txt.copying-");
                SetSyncCallForTesting(&Watched::sync);
            }
            CopyRun run;
            QString error;
            if (made == QLatin1String("backup"))
                run = copyFiles(folder + '/', {{"NES.txt", "NESbackup.txt", true}});
            else if (made == QLatin1String("restored list"))
                run = copyFiles(folder + '/', {{"NESbackup.txt", "NES.txt"}});
            else if (!WriteCollectionLines(list, {QStringLiteral("\u2022 Zelda")}, &error))
                return error.toUtf8();
            if (!run.ok())
                return run.error.toUtf8();
            return Watched::seen.join(QLatin1Char(' ')).toUtf8();
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString expected = ownerGroupMode(member, group, 0660);
    if (made == QLatin1String("copy")) {
        QCOMPARE(QString::fromUtf8(told), expected);
        QCOMPARE(ownerGroupMode(list), ownerGroupMode(0, group, 0660));
        QCOMPARE(test::readBytes(list), QByteArray("\x95 Zelda\r\n"));
        return;
    }
    QCOMPARE(QString::fromUtf8(told), QString());
    QCOMPARE(ownerGroupMode(made == QLatin1String("backup") ? backup : list), expected);
    QCOMPARE(test::readBytes(made == QLatin1String("backup") ? backup : list),
             made == QLatin1String("list made anew") ? QByteArray("\x95 Zelda\r\n") : lines);
}

void TestOwnership::rootsExportIntoAUsersFolderIsTheirs()
{
    // Root starts on folders of its own alone (a start on a user's data
    // folder ends before it makes anything), but Save To Phone / PC writes
    // where root chooses: a new file in a user's folder (0700, theirs) is
    // that user's, with the mode the umask leaves, as they would have made
    // it.
    if (::geteuid() != 0)
        QSKIP("root's export into another user's folder needs root");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chown(native(folder).constData(), kUser, kUsersGroup), 0);
    QCOMPARE(::chmod(native(folder).constData(), 0700), 0);
    const test::TempStateHome state;
    QVERIFY(WriteExportText(folder + "/NES export.txt", QStringLiteral("NES Games Collection\r\n")));
    QCOMPARE(ownerGroupMode(folder + "/NES export.txt"), ownerGroupMode(kUser, kUsersGroup, 0644));
}

void TestOwnership::anotherUsersFileIsNamedAsTheirs_data()
{
    QTest::addColumn<int>("owner");
    QTest::newRow("root's") << 0;
    QTest::newRow("another user's") << 1000;
}

void TestOwnership::anotherUsersFileIsNamedAsTheirs()
{
    // A list the user may not write, in a folder where they may: it is
    // another user's, which the message says, with that user's name.
    QFETCH(int, owner);
    if (::geteuid() != 0)
        QSKIP("a file of another user needs root to set up");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(native(dir.path()).constData(), 0777), 0);
    const QString list = dir.filePath("NES.txt");
    QVERIFY(put(list, "\x95 Contra\r\n", uid_t(owner), gid_t(owner), 0644));
    const struct passwd *entry = ::getpwuid(uid_t(owner));
    // Every message names a user the same way.
    const QString name = entry ? QStringLiteral("the user %1").arg(QString::fromLocal8Bit(entry->pw_name))
                               : QStringLiteral("user number %1").arg(owner);

    QString failure;
    const QByteArray told = asUser(kUser,
        [&]() -> QByteArray {
            QString error;
            return WriteCollectionLines(list, {QStringLiteral("\u2022 Zelda")}, &error) ? "written" : error.toUtf8();
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(QString::fromUtf8(told),
             QStringLiteral("The file could not be written:\n%1\nThe file belongs to %2, and its permissions do not "
                            "allow you to write it.")
                 .arg(list, name));
    QCOMPARE(test::readBytes(list), QByteArray("\x95 Contra\r\n"));
}

void TestOwnership::aMembersLinkLeadsNoOneElsesSave_data()
{
    // In a collection folder a group shares (root's, 2775), NESbackup.txt
    // is a link that one member made to a file of another's; the other
    // presses Create Backup.
    QTest::addColumn<QString>("savedBy"); // "root" or "member"
    QTest::addColumn<QString>("linkOf");  // "member" or "another"
    QTest::addColumn<bool>("followed");
    QTest::newRow("root's backup, a member's link to root's file") << "root" << "member" << false;
    QTest::newRow("a member's backup, another member's link to the member's file") << "member" << "another" << false;
    QTest::newRow("a member's backup, their own link") << "member" << "member" << true;
}

void TestOwnership::aMembersLinkLeadsNoOneElsesSave()
{
    QFETCH(QString, savedBy);
    QFETCH(QString, linkOf);
    QFETCH(bool, followed);
    if (::geteuid() != 0)
        QSKIP("a folder shared by a group, and a member of it, need root to set up");
    uid_t member = 0;
    gid_t ownGroup = 0, group = 0;
    if (!aMemberOfAnotherGroup(&member, &ownGroup, &group))
        QSKIP("the user database puts no user in a group besides their own");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("data");
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkdir(folder) && QDir().mkdir(elsewhere));
    QCOMPARE(::chown(native(folder).constData(), 0, group), 0);
    QCOMPARE(::chmod(native(folder).constData(), 02775), 0);
    const bool byRoot = savedBy == QLatin1String("root");
    const uid_t saver = byRoot ? 0 : member;
    const gid_t saversGroup = byRoot ? 0 : ownGroup;
    const mode_t saversMode = byRoot ? 0600 : 0644;
    // The saver's own file elsewhere: root's 0600, or the member's shell's
    // start file.
    QCOMPARE(::chown(native(elsewhere).constData(), saver, gid_t(-1)), 0);
    const QString theirs = elsewhere + "/.bashrc";
    const QByteArray own("# the saver's own\n");
    QVERIFY(put(theirs, own, saver, saversGroup, saversMode));
    const QByteArray lines("\x95 Contra\r\n");
    QVERIFY(put(folder + "/NES.txt", lines, 0, group, 0664));
    const QString link = folder + "/NESbackup.txt";
    QVERIFY(QFile::link(theirs, link));
    const uid_t linkOwner = linkOf == QLatin1String("member") ? member : kUser;
    QCOMPARE(::lchown(native(link).constData(), linkOwner, group), 0);

    const auto backUp = [&]() -> QByteArray {
        const CopyRun run = copyFiles(folder + '/', {{"NES.txt", "NESbackup.txt", true}});
        return run.ok() ? QByteArray("copied") : run.error.toUtf8();
    };
    QString failure;
    const QByteArray told = byRoot ? backUp() : asUser(member, backUp, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (followed) {
        QCOMPARE(told, QByteArray("copied"));
        QCOMPARE(test::readBytes(theirs), lines);
        return;
    }
    QVERIFY2(told.contains(QStringLiteral("%1 is a link that %2 made in %3, a folder that other users may put files "
                                          "in. Such a link is not followed")
                               .arg(link, userNameForMessage(linkOwner), folder)
                               .toUtf8()),
             told.constData());
    QCOMPARE(test::readBytes(theirs), own);
    QCOMPARE(ownerGroupMode(theirs), ownerGroupMode(saver, saversGroup, int(saversMode)));
    QVERIFY(QFileInfo(link).isSymLink());
}

QTEST_GUILESS_MAIN(TestOwnership)
#include "tst_ownership.moc"
