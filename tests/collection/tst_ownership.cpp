// Whose the files that saves make are, and who may open them: a list made
// anew, a backup, a restored list, a copy of old bytes and an export, made
// by a member of a folder's group whose own group is another, or by root in
// a user's folder. Each has its owner, group and mode from its first moment;
// a file of another user is named as theirs.
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "collection/BackupStore.h"
#include "collection/CollectionFile.h"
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

// The user for root's saves in a user's folder.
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
    void whatRootMakesInAUsersFolderIsTheirs_data();
    void whatRootMakesInAUsersFolderIsTheirs();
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

void TestOwnership::whatRootMakesInAUsersFolderIsTheirs_data()
{
    QTest::addColumn<QString>("made");
    QTest::newRow("a backup") << "backup";
    // Made by root as root's own before: replaced, as the user may.
    QTest::newRow("a backup over root's own earlier one") << "backup over root's";
    QTest::newRow("a restored list") << "restored list";
    QTest::newRow("a list made anew") << "list made anew";
    QTest::newRow("an export into the data folder") << "export";
    QTest::newRow("the copy of a list written in place") << "copy";
}

void TestOwnership::whatRootMakesInAUsersFolderIsTheirs()
{
    // Root saves with a user's data folder (0700, theirs): what it makes
    // there is the user's, as a first start's files are, so that their own
    // Create Backup and Restore Backup go on working.
    QFETCH(QString, made);
    if (::geteuid() != 0)
        QSKIP("root's saves in another user's folder need root");
    test::SystemTempDir dir;
    QCOMPARE(::chmod(native(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath("data");
    QVERIFY(QDir().mkdir(folder));
    QCOMPARE(::chown(native(folder).constData(), kUser, kUsersGroup), 0);
    QCOMPARE(::chmod(native(folder).constData(), 0700), 0);
    const test::TempStateHome state;
    const QString list = folder + "/NES.txt";
    const QString backup = folder + "/NESbackup.txt";
    const QString notes = folder + "/NESstuff.txt";
    const QByteArray lines("\x95 Contra\r\n\x95 Metroid\r\n");
    if (made != QLatin1String("list made anew") && made != QLatin1String("restored list"))
        QVERIFY(put(list, lines, kUser, kUsersGroup, 0600));
    if (made == QLatin1String("restored list"))
        QVERIFY(put(backup, lines, kUser, kUsersGroup, 0600));
    if (made == QLatin1String("backup over root's"))
        QVERIFY(put(backup, "\x95 Root's\r\n", 0, 0, 0600));
    const QString yours = ownerGroupMode(kUser, kUsersGroup, 0600);

    QString made_;
    Watched::seen.clear();
    if (made.startsWith(QLatin1String("backup"))) {
        QVERIFY(copyFiles(folder + '/', {{"NES.txt", "NESbackup.txt", true}}).ok());
        made_ = backup;
    } else if (made == QLatin1String("restored list")) {
        QVERIFY(copyFiles(folder + '/', {{"NESbackup.txt", "NES.txt"}}).ok());
        made_ = list;
    } else if (made == QLatin1String("list made anew")) {
        QVERIFY(WriteCollectionLines(list, {QStringLiteral("\u2022 Zelda")}));
        made_ = list;
    } else if (made == QLatin1String("export")) {
        QVERIFY(WriteExportText(folder + "/NES export.txt", QStringLiteral("NES Games Collection\r\n")));
        QCOMPARE(ownerGroupMode(folder + "/NES export.txt"), ownerGroupMode(kUser, kUsersGroup, 0644));
        return;
    } else {
        // A second name, so that it is written in place.
        QCOMPARE(::link(native(list).constData(), native(folder + "/NES 2.txt").constData()), 0);
        Watched::name = QStringLiteral(".NES.txt.copying-");
        SetSyncCallForTesting(&Watched::sync);
        const bool written = WriteCollectionLines(list, {QStringLiteral("\u2022 Zelda")});
        SetSyncCallForTesting(nullptr);
        QVERIFY(written);
        QCOMPARE(Watched::seen, QStringList{yours});
        return;
    }
    QCOMPARE(ownerGroupMode(made_), yours);
    if (!made.startsWith(QLatin1String("backup")))
        return;

    // The user's own Create Backup, then their Restore Backup.
    QVERIFY(put(list, "\x95 Zelda\r\n", kUser, kUsersGroup, 0600));
    QVERIFY(put(notes, "A grey NES", kUser, kUsersGroup, 0600));
    QString failure;
    const QByteArray told = test::returnedByAChild(
        [&]() -> QByteArray {
            qputenv("XDG_STATE_HOME", native(folder + "/state"));
            if (!test::becomeUser(kUser))
                return "could not become the user";
            CopyRun run = copyFiles(folder + '/', backupCopies(QStringLiteral("NES")));
            if (!run.ok())
                return "backup: " + run.error.toUtf8();
            if (!test::writeBytes(list, "\x95 Tetris\r\n"))
                return "could not write the list";
            const RestorePlan plan = planRestore(folder + '/', QStringLiteral("NES"));
            if (plan.kind != RestorePlan::Ready)
                return "no restore: " + plan.unusable.toUtf8();
            run = copyFiles(folder + '/', plan.copies);
            return run.ok() ? QByteArray("restored") : "restore: " + run.error.toUtf8();
        },
        &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(told, QByteArray("restored"));
    QCOMPARE(test::readBytes(list), QByteArray("\x95 Zelda\r\n"));
    QCOMPARE(ownerGroupMode(backup), yours);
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
