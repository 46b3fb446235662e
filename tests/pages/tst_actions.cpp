/*
 * Qt Test suite for a platform page's Create Backup, Restore Backup, print and Save To Phone / PC
 * actions. Each test function gets a fresh ActionFixture. It writes files into the fixture's data
 * folder and queues answers for the fixture's message, printer and save-dialog doubles. It then
 * calls the action functions and checks the bytes left on disk, the messages shown, the reload
 * requests and how the button looks. Two tests drive the real Qt print and save-dialog services
 * instead of the doubles. The mode tests set umask 022 and put back the caller's umask when they
 * leave.
 */
#include <memory>

#include <QAccessible>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "ActionDoubles.h"
#include "FailingSync.h"
#include "TestSupport.h"
#include "pages/BackupActions.h"
#include "pages/PrintAndSave.h"
#include "pages/ButtonLook.h"
#include "collection/PageActionTexts.h"
#include "pages/PageActions.h"
#include "pages/PlatformPage.h"
#include "collection/PrintAndExport.h"
#include "platform/AppInfo.h"


using namespace hoardlin;
using test::ActionFixture;

namespace {

// Texts the actions must show word for word; the tests compare them with the recorded messages.
const QString kBackupQuestion = QStringLiteral("Are you sure you want to create a backup?");
const QString kBackupsCreated = QStringLiteral("Your backups have been created!");
// Only the head of the restore question: the restore tests append one paragraph to it for each
// live file that holds lines its backup lacks.
const QString kRestoreQuestion = QStringLiteral(
    "You're about to delete your lists and replace them with your backups.\r\n\r\n"
    "Dediredo Hoardlin will now restore your backups.");
const QString kNoBackup = QStringLiteral("You have no backup, create one first!");

// True when the button's Button colour equals a default palette's. The tests use it to check that
// an action returns the button to its normal face once it is done.
bool looksFaceColoured(const QPushButton &button)
{
    return button.palette().color(QPalette::Button) == QPalette().color(QPalette::Button);
}

} // namespace

// QTest runs each private slot as a test function, with init before it and cleanup after it, so
// each function starts from an empty fixture.
class TestActions : public QObject {
    Q_OBJECT
private slots:
    // A new fixture per test function, so files, queued answers and recorded messages never carry
    // over from one test to the next.
    void init() { f = std::make_unique<ActionFixture>(); }
    void cleanup() { f.reset(); }

    void backupCopiesEveryFileInOrder_data();
    void backupCopiesEveryFileInOrder();
    void backupCancelCopiesNothing();
    void backupQuestionDefaultsToWhatLosesNothing_data();
    void backupQuestionDefaultsToWhatLosesNothing();
    void backupOfAnIncompleteSetMakesNoneAndTells();
    void backupThroughThePage();

    void restorePicksTheFirstCaseThatHolds_data();
    void restorePicksTheFirstCaseThatHolds();
    void restoreCancelAndNoBackupTouchNothing();
    void restoreRefusesASetWithAGap_data();
    void restoreRefusesASetWithAGap();
    void restoreCreatesAMissingLiveFile();
    void restoreFailureMidwayKeepsTheLiveFiles();
    void failureMessagesTellWhatIsLeft_data();
    void failureMessagesTellWhatIsLeft();

    void printHeadingsPerPage_data();
    void printHeadingsPerPage();
    void printTheWholeList();
    void printCancelAndFault();
    void printAmiiboSectionOnWiiUAnd3DS();
    void qtPrinterWritesPdfAndReportsFaults();

    void exportHeadingsPerPage_data();
    void exportHeadingsPerPage();
    void exportSnesExampleBytes();
    void exportDialogAndCancel();
    void exportThatCannotBeWrittenLeavesNoFile();
    void anExportThatCannotBeNotedIsToldOnce();
    void qtSaveDialogShowsTheRequest();

    void backupsTakeTheirListsMode_data();
    void backupsTakeTheirListsMode();
    void aRestoreKeepsTheListsMode_data();
    void aRestoreKeepsTheListsMode();

private:
    // Owned fixture; created in init and released in cleanup.
    std::unique_ptr<ActionFixture> f;
};

// Each row gives a page code and the live files its backup copies, in the order the action takes
// them; the Wii U and 3DS pages each add a different amiibo list.
void TestActions::backupCopiesEveryFileInOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("sources");
    QTest::newRow("NES") << "NES" << QStringList{"NES.txt", "NESstuff.txt"};
    QTest::newRow("Wii U adds the amiibo list") << "Wiiu" << QStringList{"Wiiu.txt", "Wiiustuff.txt", "Amiibo.txt"};
    QTest::newRow("3DS adds its amiibo list") << "3DS" << QStringList{"3DS.txt", "3DSstuff.txt", "Amiibo3ds.txt"};
}

void TestActions::backupCopiesEveryFileInOrder()
{
    QFETCH(QString, code);
    QFETCH(QStringList, sources);
    // Both amiibo lists exist on every row, so the test can show that the other page's amiibo list
    // gets no backup.
    for (const char *name : {"Amiibo.txt", "Amiibo3ds.txt"})
        QVERIFY(f->write(QString::fromLatin1(name), "untouched\r\n"));
    for (const QString &name : sources) {
        // The content holds a non-ASCII byte, CRLF breaks, an empty line and a last line without a
        // break, so the backup must match byte for byte rather than line by line.
        QVERIFY(f->write(name, name.toLatin1() + "\x95 \r\n\r\nlast"));
        // An older backup already stands for each file. That makes the question default to Cancel,
        // which the style check below expects, and the copy must write over it.
        QVERIFY(f->write(backupNameOf(name), "older backup\r\n"));
    }
    QPushButton button(QStringLiteral("Create Backup!"));
    // No answers are queued, and the backup is still made, so the double's question is accepted by
    // default.
    QVERIFY(runCreateBackup(code, &button));

    for (const QString &name : sources)
        QCOMPARE(f->read(backupNameOf(name)), name.toLatin1() + "\x95 \r\n\r\nlast");
    // Only the page's own amiibo list is copied.
    const QString other = code == "3DS" ? "Amiibobackup.txt" : "Amiibo3dsbackup.txt";
    QVERIFY(!f->exists(other));

    // Exactly two messages: the question, then the information that the backups exist.
    QCOMPARE(f->messages.shown.size(), 2);
    QCOMPARE(f->messages.shown[0].text, kBackupQuestion);
    QCOMPARE(f->messages.shown[0].style, int(kStyleExclamationOkCancelDefaultCancel));
    QCOMPARE(f->messages.shown[0].title, kAppTitle);
    QCOMPARE(f->messages.shown[1].text, kBackupsCreated);
    QCOMPARE(f->messages.shown[1].style, int(kStyleInformation));
    // The button started as "Create Backup!", and the action leaves it reading "Create Backup"
    // with its default colour.
    QCOMPARE(button.text(), QStringLiteral("Create Backup"));
    QVERIFY(looksFaceColoured(button));
}

// Rows pair a page with the backups already standing and the question style expected. Cancel
// becomes the default whenever any backup the page would write is already there.
void TestActions::backupQuestionDefaultsToWhatLosesNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("standing"); // backups already made
    QTest::addColumn<int>("style");
    QTest::newRow("the first backup: OK") << "NES" << QStringList() << int(kStyleExclamationOkCancel);
    QTest::newRow("a list backup stands: Cancel")
        << "NES" << QStringList{"NESbackup.txt"} << int(kStyleExclamationOkCancelDefaultCancel);
    QTest::newRow("a notes backup stands: Cancel")
        << "NES" << QStringList{"NESstuffbackup.txt"} << int(kStyleExclamationOkCancelDefaultCancel);
    // Amiibobackup.txt counts for the Wii U page because the Wii U backup writes it.
    QTest::newRow("the amiibo backup a Wii U backup writes stands: Cancel")
        << "Wiiu" << QStringList{"Amiibobackup.txt"} << int(kStyleExclamationOkCancelDefaultCancel);
    // A backup of another page (NES here, for the SNES page) does not make the SNES question
    // default to Cancel.
    QTest::newRow("another page's backup only: OK") << "SNES" << QStringList{"NESbackup.txt"}
                                                   << int(kStyleExclamationOkCancel);
}

// The question's default button, the one Enter presses, is OK where OK
// replaces nothing, and Cancel where it writes over a backup.
void TestActions::backupQuestionDefaultsToWhatLosesNothing()
{
    QFETCH(QString, code);
    QFETCH(QStringList, standing);
    QFETCH(int, style);
    for (const QString &name : QStringList{code + ".txt", code + "stuff.txt", "Amiibo.txt"})
        QVERIFY(f->write(name, "live\r\n"));
    for (const QString &name : standing)
        QVERIFY(f->write(name, "older backup\r\n"));
    // The single queued answer cancels, so runCreateBackup returns false and the standing backups
    // must keep their bytes.
    f->messages.answers = {MessageAnswer::Cancel};
    QPushButton button;
    QVERIFY(!runCreateBackup(code, &button));
    QCOMPARE(f->shownTexts(), QStringList{kBackupQuestion});
    QCOMPARE(f->messages.shown[0].style, style);
    for (const QString &name : standing)
        QCOMPARE(f->read(name), QByteArray("older backup\r\n"));
}

// Cancelling the question writes no backup file and still resets the button's text and colour.
void TestActions::backupCancelCopiesNothing()
{
    QVERIFY(f->write("NES.txt", "a\r\n"));
    QVERIFY(f->write("NESstuff.txt", "b"));
    f->messages.answers = {MessageAnswer::Cancel};
    QPushButton button;
    QVERIFY(!runCreateBackup("NES", &button));
    QVERIFY(!f->exists("NESbackup.txt"));
    QVERIFY(!f->exists("NESstuffbackup.txt"));
    QCOMPARE(f->shownTexts(), QStringList{kBackupQuestion});
    QCOMPARE(button.text(), QStringLiteral("Create Backup"));
    QVERIFY(looksFaceColoured(button));
}

void TestActions::backupOfAnIncompleteSetMakesNoneAndTells()
{
    // The notes were never saved: no backup of the set is made, so the older
    // list and notes backups still belong together, and the user learns which
    // file is at fault.
    QVERIFY(f->write("SNES.txt", "new list\r\n"));
    // An older list and notes backup pair that must survive the failed run unchanged.
    QVERIFY(f->write("SNESbackup.txt", "old list\r\n"));
    QVERIFY(f->write("SNESstuffbackup.txt", "old notes"));
    QPushButton button;
    // SNESstuff.txt is missing, so the run fails before any backup is written.
    QVERIFY(!runCreateBackup("SNES", &button));
    QCOMPARE(f->read("SNESbackup.txt"), QByteArray("old list\r\n"));
    QCOMPARE(f->read("SNESstuffbackup.txt"), QByteArray("old notes"));
    // Two messages: the question, then an exclamation naming the unreadable file in quotes.
    QCOMPARE(f->messages.shown.size(), 2);
    QCOMPARE(f->messages.shown[1].style, int(kStyleExclamation));
    QVERIFY(f->messages.shown[1].text.contains("\"SNESstuff.txt\""));
    QVERIFY(!f->shownTexts().contains(kBackupsCreated));
    QCOMPARE(button.text(), QStringLiteral("Create Backup"));

    // The last backup cannot be written (a folder stands in its place): the
    // backups written before it get their old bytes back, a new one goes.
    QVERIFY(f->write("SNESstuff.txt", "new notes"));
    // Both old backups go, and a folder takes the notes backup's name. The list backup is written
    // first, the notes backup then fails, and the new list backup has to be removed again.
    QVERIFY(QFile::remove(f->path("SNESbackup.txt")));
    QVERIFY(QFile::remove(f->path("SNESstuffbackup.txt")));
    QVERIFY(QDir().mkpath(f->path("SNESstuffbackup.txt")));
    f->messages.shown.clear();
    QVERIFY(!runCreateBackup("SNES", &button));
    QVERIFY(!f->exists("SNESbackup.txt"));
    QVERIFY(f->messages.shown[1].text.contains("\"SNESstuffbackup.txt\""));
    // The folder is cleared before the Wii U case, which blocks the third backup,
    // Amiibobackup.txt, with a folder.
    QVERIFY(QDir().rmdir(f->path("SNESstuffbackup.txt")));
    QVERIFY(f->write("Wiiubackup.txt", "old list"));
    QVERIFY(f->write("Wiiustuffbackup.txt", "old notes"));
    QVERIFY(f->write("Wiiu.txt", "new list"));
    QVERIFY(f->write("Wiiustuff.txt", "new notes"));
    QVERIFY(f->write("Amiibo.txt", "new amiibo"));
    QVERIFY(QDir().mkpath(f->path("Amiibobackup.txt")));
    // The list and notes backups written before the amiibo backup failed get their older bytes
    // back.
    QVERIFY(!runCreateBackup("Wiiu", &button));
    QCOMPARE(f->read("Wiiubackup.txt"), QByteArray("old list"));
    QCOMPARE(f->read("Wiiustuffbackup.txt"), QByteArray("old notes"));

    // No data folder at all: told, nothing made.
    QVERIFY(QDir(f->home.dataFolder()).removeRecursively());
    f->messages.shown.clear();
    QVERIFY(!runCreateBackup("SNES", &button));
    QCOMPARE(f->messages.shown.size(), 2);
    QVERIFY(f->messages.shown[1].text.contains("\"SNES.txt\""));
}

// createBackup on a page takes the same path as runCreateBackup. With no answers queued, it copies
// both files and shows the question and the confirmation.
void TestActions::backupThroughThePage()
{
    QVERIFY(f->write("GW.txt", "g\r\n"));
    QVERIFY(f->write("GWstuff.txt", "n"));
    PlatformPage page(*pageSpec("GW"));
    createBackup(page);
    QCOMPARE(f->read("GWbackup.txt"), QByteArray("g\r\n"));
    QCOMPARE(f->read("GWstuffbackup.txt"), QByteArray("n"));
    QCOMPARE(f->shownTexts(), (QStringList{kBackupQuestion, kBackupsCreated}));
}

// Each row names the backups present, which live files must take their backup's bytes and which
// keep their own, and the window kind, tab and message of the reload that follows.
void TestActions::restorePicksTheFirstCaseThatHolds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("backups");  // names of the backups present
    QTest::addColumn<QStringList>("restored"); // live files that get their backup's bytes
    QTest::addColumn<QStringList>("kept");     // live files that keep their bytes
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("message");
    // With only the list backup there, the notes file is left as it is.
    QTest::newRow("list only") << "NES" << QStringList{"NESbackup.txt"} << QStringList{"NES.txt"}
                               << QStringList{"NESstuff.txt"} << int(WindowKind::Consoles) << 1
                               << "Your NES collection has been restored!";
    QTest::newRow("list and notes") << "NGC" << QStringList{"NGCbackup.txt", "NGCstuffbackup.txt"}
                                    << QStringList{"NGC.txt", "NGCstuff.txt"} << QStringList{}
                                    << int(WindowKind::Consoles) << 4 << "Your NGC collection has been restored!";
    // The Wii U restore leaves Amiibo.txt alone even when Amiibobackup.txt exists.
    QTest::newRow("Wii U leaves the amiibo list")
        << "Wiiu" << QStringList{"Wiiubackup.txt", "Wiiustuffbackup.txt", "Amiibobackup.txt"}
        << QStringList{"Wiiu.txt", "Wiiustuff.txt"} << QStringList{"Amiibo.txt"} << int(WindowKind::Consoles) << 6
        << "Your Wii U collection has been restored!";
    // The 3DS page restores Amiibo3ds.txt only when its backup is present, as the next row shows.
    QTest::newRow("3DS with its amiibo backup")
        << "3DS" << QStringList{"3DSbackup.txt", "3DSstuffbackup.txt", "Amiibo3dsbackup.txt"}
        << QStringList{"3DS.txt", "3DSstuff.txt", "Amiibo3ds.txt"} << QStringList{} << int(WindowKind::Handhelds) << 5
        << "Your 3DS collection has been restored!";
    QTest::newRow("3DS without it") << "3DS" << QStringList{"3DSbackup.txt", "3DSstuffbackup.txt"}
                                    << QStringList{"3DS.txt", "3DSstuff.txt"} << QStringList{"Amiibo3ds.txt"}
                                    << int(WindowKind::Handhelds) << 5 << "Your 3DS collection has been restored!";
    QTest::newRow("Switch") << "SW" << QStringList{"SWbackup.txt"} << QStringList{"SW.txt"}
                            << QStringList{"SWstuff.txt"} << int(WindowKind::Consoles) << 7
                            << "Your SW collection has been restored!";
}

void TestActions::restorePicksTheFirstCaseThatHolds()
{
    QFETCH(QString, code);
    QFETCH(QStringList, backups);
    QFETCH(QStringList, restored);
    QFETCH(QStringList, kept);
    QFETCH(int, window);
    QFETCH(int, tab);
    QFETCH(QString, message);
    for (const QString &live : restored + kept)
        QVERIFY(f->write(live, "live " + live.toLatin1()));
    for (const QString &backup : backups)
        QVERIFY(f->write(backup, "saved " + backup.toLatin1() + "\r\n"));

    PlatformPage page(*pageSpec(code));
    restoreBackup(page);

    for (const QString &live : restored)
        QCOMPARE(f->read(live), "saved " + backupNameOf(live).toLatin1() + "\r\n");
    for (const QString &live : kept)
        QCOMPARE(f->read(live), "live " + live.toLatin1());
    // A restore must not change or remove any backup, so the same backups can be restored again.
    for (const QString &backup : backups) // the backups are only read
        QCOMPARE(f->read(backup), "saved " + backup.toLatin1() + "\r\n");
    // A successful restore asks the host once to reload the page, by window kind and tab.
    QCOMPARE(f->host.platformReloads.size(), 1);
    QCOMPARE(int(f->host.platformReloads[0].first), window);
    QCOMPARE(f->host.platformReloads[0].second, tab);
    // The question names, for each list it replaces, the lines its backup
    // lacks.
    QString question = kRestoreQuestion;
    // Example for the NES row: "NES.txt holds 1 line that its backup does not:" then "live
    // NES.txt". Kept files, such as NESstuff.txt, get no paragraph.
    for (const QString &live : restored)
        question += QStringLiteral("\r\n\r\n%1 holds 1 line that its backup does not:\r\nlive %1").arg(live);
    QCOMPARE(f->shownTexts(), (QStringList{question, message}));
    QCOMPARE(f->messages.shown[0].style, int(kStyleExclamationOkCancelDefaultCancel));
    QCOMPARE(f->messages.shown[1].style, int(kStyleInformation));
}

// A cancelled restore reports that nothing changed and nothing succeeded, and it leaves the live
// file and the button as they were.
void TestActions::restoreCancelAndNoBackupTouchNothing()
{
    QVERIFY(f->write("GB.txt", "live"));
    QVERIFY(f->write("GBbackup.txt", "saved"));
    QPushButton button;
    f->messages.answers = {MessageAnswer::Cancel};
    RestoreRun run = runRestoreFiles("GB", &button);
    QVERIFY(!run.filesChanged && !run.succeeded);
    QCOMPARE(f->read("GB.txt"), QByteArray("live"));
    // The question is shown before the answer, so it already lists GB.txt's line "live", which
    // GBbackup.txt lacks.
    QCOMPARE(f->shownTexts(), QStringList{kRestoreQuestion + QStringLiteral("\r\n\r\nGB.txt holds 1 line that its "
                                                                            "backup does not:\r\nlive")});
    QCOMPARE(button.text(), QStringLiteral("Restore Backup"));
    QVERIFY(looksFaceColoured(button));

    f->messages.shown.clear();
    // With no backup at all, the question is shown without paragraphs, followed by the information
    // that there is nothing to restore.
    run = runRestoreFiles("GBC", &button);
    QVERIFY(!run.filesChanged && !run.succeeded);
    QCOMPARE(f->shownTexts(), (QStringList{kRestoreQuestion, kNoBackup}));
    QCOMPARE(f->messages.shown[1].style, int(kStyleInformation));
    QCOMPARE(button.text(), QStringLiteral("Restore Backup"));

    // Through the page, a restore without backups requests no reload.
    PlatformPage page(*pageSpec("GBC"));
    restoreBackup(page);
    QVERIFY(f->host.platformReloads.isEmpty());
}

// Each row leaves one backup out of the set; the restore must name that file and touch nothing.
void TestActions::restoreRefusesASetWithAGap_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("backups");
    QTest::addColumn<QString>("missing");
    QTest::newRow("notes backup without list backup") << "N64" << QStringList{"N64stuffbackup.txt"} << "N64backup.txt";
    QTest::newRow("3DS amiibo backup without notes backup")
        << "3DS" << QStringList{"3DSbackup.txt", "Amiibo3dsbackup.txt"} << "3DSstuffbackup.txt";
}

void TestActions::restoreRefusesASetWithAGap()
{
    QFETCH(QString, code);
    QFETCH(QStringList, backups);
    QFETCH(QString, missing);
    // Amiibo3ds.txt is written on every row, so the 3DS row also shows that the amiibo list is
    // left alone.
    const QStringList live = {code + ".txt", code + "stuff.txt", "Amiibo3ds.txt"};
    for (const QString &name : live)
        QVERIFY(f->write(name, "live " + name.toLatin1()));
    for (const QString &name : backups)
        QVERIFY(f->write(name, "saved"));

    PlatformPage page(*pageSpec(code));
    restoreBackup(page);

    for (const QString &name : live)
        QCOMPARE(f->read(name), "live " + name.toLatin1());
    // A refused restore requests no reload.
    QVERIFY(f->host.platformReloads.isEmpty());
    QCOMPARE(f->messages.shown.size(), 2);
    QCOMPARE(f->messages.shown[1].style, int(kStyleExclamation));
    QVERIFY(f->messages.shown[1].text.contains("\"" + missing + "\""));
}

// With no live files at all, the restore creates them from the backups. A second restore works the
// same way, giving two reloads.
void TestActions::restoreCreatesAMissingLiveFile()
{
    QVERIFY(f->write("VBbackup.txt", "a\r\n"));
    QVERIFY(f->write("VBstuffbackup.txt", "notes"));
    PlatformPage page(*pageSpec("VB"));
    restoreBackup(page);
    restoreBackup(page); // the backups are not used up
    QCOMPARE(f->read("VB.txt"), QByteArray("a\r\n"));
    QCOMPARE(f->read("VBstuff.txt"), QByteArray("notes"));
    QCOMPARE(f->host.platformReloads.size(), 2);
}

// The list is replaced first, and then replacing the notes fails on the folder in their place.
void TestActions::restoreFailureMidwayKeepsTheLiveFiles()
{
    // The notes cannot be replaced (a folder stands in the way): the list
    // gets its live bytes back, so the set stays as it was; the user is told
    // and nothing is reloaded.
    QVERIFY(f->write("DS.txt", "live"));
    QVERIFY(QDir().mkpath(f->path("DSstuff.txt")));
    QVERIFY(f->write("DSbackup.txt", "saved list"));
    QVERIFY(f->write("DSstuffbackup.txt", "saved notes"));
    PlatformPage page(*pageSpec("DS"));
    restoreBackup(page);
    // The list's live bytes are back, so the set stays consistent as it was.
    QCOMPARE(f->read("DS.txt"), QByteArray("live"));
    QVERIFY(QFileInfo(f->path("DSstuff.txt")).isDir());
    QCOMPARE(f->messages.shown.size(), 2);
    QCOMPARE(f->messages.shown[1].style, int(kStyleExclamation));
    QVERIFY(f->messages.shown[1].text.contains("\"DSstuff.txt\""));
    QVERIFY(f->host.platformReloads.isEmpty());
}

// Rows drive one failure each, through missing files, folders standing in for files, or
// FailingSync, and give the full exclamation text expected.
void TestActions::failureMessagesTellWhatIsLeft_data()
{
    QTest::addColumn<bool>("restore");         // else a backup
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("files");      // written with a few bytes each
    QTest::addColumn<QStringList>("folders");    // folders in place of files: they cannot be written
    // Example: 2 makes the second sync call of the run fail; 0 lets every sync succeed.
    QTest::addColumn<int>("failingCall");        // the sync call that fails (1 = the first), or 0
    QTest::addColumn<QString>("message");        // %1: the data folder
    // Only the unreadable-file row expects the system's own reason after the fixed text.
    QTest::addColumn<bool>("systemReason");      // the message goes on with the system's reason

    // Sentence added when the path that could not be written is a folder or another non-regular
    // file.
    const QString notAFile =
        QStringLiteral("It is not an ordinary file (a folder, a device or a pipe), so nothing was written over it.");
    QTest::newRow("backup, notes never saved")
        << false << "SNES" << QStringList{"SNES.txt"} << QStringList{} << 0
        << QStringLiteral("\"SNESstuff.txt\" could not be read, so no backup was made; your earlier backups are as "
                          "they were.\n\nThe file could not be read:\n%1SNESstuff.txt\n")
        << true;
    QTest::newRow("backup, notes backup cannot be written")
        << false << "SNES" << QStringList{"SNES.txt", "SNESstuff.txt"} << QStringList{"SNESstuffbackup.txt"} << 0
        << QStringLiteral("\"SNESstuffbackup.txt\" could not be written, so no backup was made; your earlier "
                          "backups are as they were.\n\nThe file could not be written:\n%1SNESstuffbackup.txt\n") +
            notAFile
        << false;
    // The list backup is written, the notes backup fails, and the list
    // backup's old bytes cannot be synced back.
    QTest::newRow("backup, old list backup cannot be put back")
        << false << "NES" << QStringList{"NES.txt", "NESstuff.txt", "NESbackup.txt"}
        << QStringList{"NESstuffbackup.txt"} << 2
        << QStringLiteral("\"NESstuffbackup.txt\" could not be written, so your backup is not complete: the files "
                          "before it were backed up.\n\nThe file could not be written:\n%1NESstuffbackup.txt\n") +
            notAFile
        << false;
    // A set with a gap is refused before any write, so the message has no file-level reason.
    QTest::newRow("restore, set with a gap")
        << true << "N64" << QStringList{"N64.txt", "N64stuff.txt", "N64stuffbackup.txt"} << QStringList{} << 0
        << QStringLiteral("Your backup is not complete: \"N64backup.txt\" is missing or cannot be read.\n\n"
                          "Nothing has been restored; your lists are as they were.")
        << false;
    QTest::newRow("restore, notes cannot be replaced")
        << true << "DS" << QStringList{"DS.txt", "DSbackup.txt", "DSstuffbackup.txt"} << QStringList{"DSstuff.txt"}
        << 0
        << QStringLiteral("\"DSstuff.txt\" could not be written, so nothing has been restored; your lists are as "
                          "they were.\n\nThe file could not be written:\n%1DSstuff.txt\n") +
            notAFile
        << false;
    // Same files as the row before, but with a failing sync the list cannot be put back, so the
    // message says the restore is not complete.
    QTest::newRow("restore, old list cannot be put back")
        << true << "DS" << QStringList{"DS.txt", "DSbackup.txt", "DSstuffbackup.txt"} << QStringList{"DSstuff.txt"}
        << 2
        << QStringLiteral("\"DSstuff.txt\" could not be written, so the restore is not complete: the files before "
                          "it were restored.\n\nThe file could not be written:\n%1DSstuff.txt\n") +
            notAFile
        << false;
}

void TestActions::failureMessagesTellWhatIsLeft()
{
    QFETCH(bool, restore);
    QFETCH(QString, code);
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(int, failingCall);
    QFETCH(QString, message);
    QFETCH(bool, systemReason);
    // Every file written here gets a few bytes of content: its own name plus CRLF.
    for (const QString &name : files)
        QVERIFY(f->write(name, name.toLatin1() + "\r\n"));
    for (const QString &name : folders)
        QVERIFY(QDir().mkpath(f->path(name)));

    // Built before the action runs, so that its count of sync calls covers the whole run.
    const test::FailingSync disk(failingCall);
    QPushButton button;
    if (restore)
        runRestoreFiles(code, &button);
    else
        runCreateBackup(code, &button);

    QCOMPARE(f->messages.shown.size(), 2);
    QCOMPARE(f->messages.shown[1].style, int(kStyleExclamation));
    QCOMPARE(f->messages.shown[1].title, kAppTitle);
    const QString shown = f->messages.shown[1].text;
    // The row's text puts the file name straight after %1, so the native form of the data folder
    // is substituted there before the comparison.
    const QString expected =
        QString(message).replace(QLatin1String("%1"), QDir::toNativeSeparators(f->home.dataFolder()));
    if (!systemReason) {
        QCOMPARE(shown, expected);
        return;
    }
    // The system words its reason in the user's language: one line of it.
    QCOMPARE(shown.left(expected.size()), expected);
    const QString reason = shown.mid(expected.size());
    QVERIFY2(!reason.trimmed().isEmpty() && !reason.contains(QLatin1Char('\n')), qPrintable(shown));
}

// Print headings as each page's texts give them, kept exactly as they stand, spacing and naming
// included.
void TestActions::printHeadingsPerPage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("listHeading");
    QTest::addColumn<QString>("notesHeading");
    QTest::newRow("NGC") << "NGC" << "Gamecube Games List" << "Gamecube Systems and Accessories";
    QTest::newRow("Wii") << "Wii" << "Wii  Games List" << "Wii Systems and Accessories";
    QTest::newRow("GBC") << "GBC" << "GBC Games List" << "GameBoy Color Systems and Accessories";
    QTest::newRow("GB") << "GB" << "GameBoy Games List" << "GameBoy Systems and Accessories";
    QTest::newRow("GW") << "GW" << "Game & Watch Games List" << "GW Systems and Accessories";
}

void TestActions::printHeadingsPerPage()
{
    QFETCH(QString, code);
    QFETCH(QString, listHeading);
    QFETCH(QString, notesHeading);
    const PageActionTexts *texts = pageActionTexts(code);
    QVERIFY(texts);
    // With an empty list, empty notes and no amiibo section, the printout is just the two
    // headings, each followed by a blank line.
    QCOMPARE(printedList(*texts, {}, {}, std::nullopt), listHeading + "\n\n" + notesHeading + "\n\n");
}

void TestActions::printTheWholeList()
{
    PlatformPage page(*pageSpec("NES"));
    // The list holds "Zelda", an empty line and "mario".
    QVERIFY(f->write("NES.txt", "Zelda\r\n\r\nmario\r\n"));
    page.reloadFromFiles();
    printCollection(page);
    // One print dialog is shown, named after the page code so that a print to file takes that
    // name.
    QCOMPARE(f->printer.dialogsShown, 1);
    // The dialog offers a print to a file under the list's name.
    QCOMPARE(f->printer.documentNames, QStringList{"NES"});
    // The blank line is gone, and mario comes before Zelda, an order that ignores case. The lines
    // are joined with \n instead of CRLF.
    QCOMPARE(f->printer.printed,
             QStringList{"NES Games List\n\nmario\nZelda\n\nNES Systems and Accessories\n\n"});
    QVERIFY(f->messages.shown.isEmpty());

    // The notes keep their own line breaks.
    QCOMPARE(printedList(*pageActionTexts("NES"), {"a"}, "one\r\ntwo", std::nullopt),
             QStringLiteral("NES Games List\na\n\nNES Systems and Accessories\none\ntwo\n"));
}

void TestActions::printCancelAndFault()
{
    PlatformPage page(*pageSpec("SNES"));
    // A false dialog answer cancels: nothing is printed and nothing is shown.
    f->printer.dialogAnswers = {false};
    printCollection(page);
    QVERIFY(f->printer.printed.isEmpty());
    QVERIFY(f->messages.shown.isEmpty());

    // A printer fault becomes one exclamation that carries the printer's own reason.
    f->printer.failWith = "The printer is out of paper.";
    printCollection(page);
    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown[0].style, int(kStyleExclamation));
    QVERIFY(f->messages.shown[0].text.contains("out of paper"));
}

void TestActions::printAmiiboSectionOnWiiUAnd3DS()
{
    // The list file holds byte 0x95, and the printout shows it as U+2022. The amiibo section
    // follows the notes after a blank line.
    QVERIFY(f->write("Amiibo.txt", "\x95 Mario\r\n"));
    PlatformPage page(*pageSpec("Wiiu"));
    printCollection(page);
    QCOMPARE(f->printer.printed,
             QStringList{QStringLiteral("Wii U Games List\n\nWii U Systems and Accessories\n\n"
                                        "\nAmiibo Collection\n\u2022 Mario\n\n")});

    // Without its amiibo section the printout is not made, and the user hears
    // why.
    QVERIFY(QFile::remove(f->path("Amiibo.txt")));
    PlatformPage handheld(*pageSpec("3DS"));
    printCollection(handheld);
    QCOMPARE(f->printer.printed.size(), 1);
    QCOMPARE(f->messages.shown.size(), 1);
    QVERIFY(f->messages.shown[0].text.contains("Amiibo.txt"));
}

// Real QtPrintService, writing a PDF into the fixture's folder so that no printer is needed.
void TestActions::qtPrinterWritesPdfAndReportsFaults()
{
    QtPrintService service;
    service.printer().setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = f->home.path() + "/list.pdf";
    service.printer().setOutputFileName(pdf);
    QString error;
    QVERIFY2(service.printText("NES Games List\nZelda\n", &error), qPrintable(error));
    // A PDF file starts with "%PDF", which is enough to show the text was written.
    QVERIFY(test::readBytes(pdf).startsWith("%PDF"));

    // A folder that does not exist makes QPainter::begin fail. The test expects Qt's warning, and
    // printText returns false with a non-empty error.
    service.printer().setOutputFileName(f->home.path() + "/no such folder/list.pdf");
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!service.printText("x\n", &error));
    QVERIFY(!error.isEmpty());
}

// Export headings differ from the print headings for the same page, as the NGC and GB rows show.
void TestActions::exportHeadingsPerPage_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("listHeading");
    QTest::addColumn<QString>("notesHeading");
    QTest::newRow("NGC") << "NGC" << "GameCube Games Collection" << "GameCube Systems and Accessories";
    QTest::newRow("GB") << "GB" << "GB Games Collection" << "GB Systems and Accessories";
    QTest::newRow("GW") << "GW" << "Game & Watch Games Collection" << "Game & Watch Systems and Accessories";
    QTest::newRow("VB") << "VB" << "Virtual Boy Games Collection" << "Virtual Boy Systems and Accessories";
}

void TestActions::exportHeadingsPerPage()
{
    QFETCH(QString, code);
    QFETCH(QString, listHeading);
    QFETCH(QString, notesHeading);
    // An export uses CRLF, and leaves two blank lines between an empty list and the notes heading.
    QCOMPARE(exportText(*pageActionTexts(code), {}, {}, std::nullopt),
             listHeading + "\r\n\r\n\r\n" + notesHeading + "\r\n\r\n");
}

void TestActions::exportSnesExampleBytes()
{
    const QString target = f->home.path() + "/SNES.txt";
    // The save-dialog double returns this path, so the export is written there.
    f->saveDialogs.answers = {target};
    runExport(nullptr, "SNES.txt",
              exportText(*pageActionTexts("SNES"), QStringLiteral("\u2022 Contra III\n"), {}, std::nullopt));
    // U+2022 in the text is written as byte 0x95, and each \n as CRLF, matching what the list
    // files hold.
    QCOMPARE(test::readBytes(target),
             QByteArray("SNES Games Collection\r\n\x95 Contra III\r\n\r\n\r\nSNES Systems and Accessories\r\n\r\n"));

    // Notes with their own breaks, and the 3DS page's amiibo section.
    QCOMPARE(exportText(*pageActionTexts("3DS"), "a\n", "x\ny", QStringLiteral("m\r\n")),
             QStringLiteral("3DS Games Collection\r\na\r\n\r\n\r\n3DS Systems and Accessories\r\nx\r\ny\r\n"
                            "\r\nAmiibo Collection\r\nm\r\n\r\n"));
}

void TestActions::exportDialogAndCancel()
{
    PlatformPage page(*pageSpec("Wiiu"));
    QVERIFY(f->write("Amiibo.txt", ""));
    // No answer is queued, so the double cancels. The request is still recorded, and no file
    // appears.
    saveToPhoneOrPc(page); // the double cancels
    QCOMPARE(f->saveDialogs.requests.size(), 1);
    const SaveDialogRequest &request = f->saveDialogs.requests[0];
    QCOMPARE(request.title, QStringLiteral("Save - Browse To Phone Dir."));
    // The dialog opens in the user's home folder and offers the page code plus .txt as the name.
    QCOMPARE(request.folder, QDir::homePath());
    QCOMPARE(request.proposedName, QStringLiteral("Wiiu.txt"));
    QCOMPARE(request.filters, (QStringList{"Text Files(*.txt)", "All Files(*.*)"}));
    QVERIFY(f->messages.shown.isEmpty());
    QCOMPARE(QDir(f->home.path()).entryList(QDir::Files), QStringList{});

    // An existing file is replaced whole.
    const QString target = f->home.path() + "/mine";
    QVERIFY(test::writeBytes(target, QByteArray(500, 'x')));
    f->saveDialogs.answers = {target};
    saveToPhoneOrPc(page);
    // An empty Amiibo.txt still gives the Wii U export its amiibo heading.
    QCOMPARE(test::readBytes(target),
             QByteArray("Wii U Games Collection\r\n\r\n\r\nWii U Systems and Accessories\r\n\r\n"
                        "\r\nAmiibo Collection\r\n\r\n"));
}

void TestActions::anExportThatCannotBeNotedIsToldOnce()
{
    // No note of an export can be kept (the state folder is a file): the
    // export is written all the same, and the user learns once a run that
    // one cut off would leave what it made behind.
    QVERIFY(QDir().mkpath(QFileInfo(f->home.copiesFolder()).path()));
    QVERIFY(test::writeBytes(f->home.copiesFolder(), "not a folder"));
    PlatformPage page(*pageSpec("NES"));
    const QString target = f->home.path() + "/NES-export.txt";
    for (int time = 0; time < 2; ++time) {
        // The first pass has no target to remove; the second removes the first export so that it
        // writes afresh.
        QVERIFY(QFile::remove(target) || time == 0);
        f->saveDialogs.answers = {target};
        saveToPhoneOrPc(page);
        QVERIFY(test::readBytes(target).startsWith("NES Games Collection"));
    }
    // Two exports but one message: the warning is given once per run, and it names the copies
    // folder.
    QCOMPARE(f->messages.shown.size(), 1);
    QVERIFY(f->messages.shown[0].text.startsWith("Save To Phone / PC keeps a note of each export while it writes"));
    QVERIFY(f->messages.shown[0].text.contains(f->home.copiesFolder()));
}

// The chosen folder does not exist: the export must not create it, and one exclamation names the
// file.
void TestActions::exportThatCannotBeWrittenLeavesNoFile()
{
    PlatformPage page(*pageSpec("GBA"));
    const QString folder = f->home.path() + "/removed device";
    f->saveDialogs.answers = {folder + "/GBA.txt"};
    saveToPhoneOrPc(page);
    QVERIFY(!QFileInfo::exists(folder));
    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown[0].style, int(kStyleExclamation));
    QVERIFY(f->messages.shown[0].text.contains("GBA.txt"));
}

// Drives the real save dialog. A zero-time timer fires once the modal dialog's event loop runs,
// reads the dialog's settings and rejects it, so askSavePath returns no path.
void TestActions::qtSaveDialogShowsTheRequest()
{
    SaveDialogRequest request;
    request.title = "Save - Browse To Phone Dir.";
    request.folder = f->home.path();
    request.proposedName = "NES.txt";
    request.filters = {"Text Files(*.txt)", "All Files(*.*)"};
    QString title, directory, filter;
    QStringList chosen;
    QString suffix = QStringLiteral("unset");
    bool confirmsOverwrite = false;
    QString spokenTitle;
    QAccessible::Role dialogRole = QAccessible::NoRole;
    QStringList unrelatedCaptions;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Any other modal widget is closed, so the test cannot hang waiting on it; the checks
        // below then fail.
        if (!dialog) {
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        filter = dialog->selectedNameFilter();
        chosen = dialog->selectedFiles();
        // Overwrite confirmation is on unless DontConfirmOverwrite is set.
        confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        suffix = dialog->defaultSuffix();
        // What a screen reader reads as the dialog shows: its title as its
        // name, and no caption beside (a caption that labels no control is
        // read after the title, as if part of it).
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(dialog)) {
            spokenTitle = face->text(QAccessible::Name);
            dialogRole = face->role();
        }
        // Only visible, non-empty labels count; a label is unrelated when it reports no control it
        // labels.
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(label);
            // (Qt tells a caption's control as the one it labels.)
            const auto labelled = face ? face->relations(QAccessible::Labelled) : decltype(face->relations()){};
            if (labelled.isEmpty())
                unrelatedCaptions << label->text();
        }
        dialog->reject();
    });
    QtSaveDialogService service;
    QCOMPARE(service.askSavePath(nullptr, request), std::nullopt);
    QCOMPARE(title, request.title);
    QCOMPARE(spokenTitle, request.title);
    QCOMPARE(dialogRole, QAccessible::Dialog);
    QCOMPARE(unrelatedCaptions, QStringList());
    QCOMPARE(directory, QDir(f->home.path()).absolutePath());
    QCOMPARE(filter, QStringLiteral("Text Files(*.txt)"));
    // The proposed name is preselected as a full path inside the requested folder.
    QCOMPARE(chosen, QStringList{QDir(f->home.path()).absoluteFilePath("NES.txt")});
    QVERIFY(confirmsOverwrite);
    QVERIFY(suffix.isEmpty()); // a name typed without an extension stays so
}

namespace {

// Permission bits, including the setuid, setgid and sticky bits (mask 07777), of the file at path,
// or -1 when stat fails. Example: a file chmod'ed 0600 gives 0600.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

void TestActions::backupsTakeTheirListsMode_data()
{
    // Create Backup under umask 022 of a file (source) with a mode; its
    // backup missing (-1) or there with a mode, perhaps with a second name
    // (then written in place).
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("sourceMode");
    QTest::addColumn<int>("backupMode");
    QTest::addColumn<bool>("secondName");
    QTest::addColumn<int>("backupModeAfter");
    // Example: under umask 022, a new file would otherwise get 0644, but the backup of a 0600 list
    // must come out 0600.
    QTest::newRow("a new backup of a private list") << "NES" << "NES.txt" << 0600 << -1 << false << 0600;
    QTest::newRow("a new backup of a list its group may write") << "NES" << "NES.txt" << 0660 << -1 << false << 0660;
    QTest::newRow("a backup open to all of a private list") << "NES" << "NES.txt" << 0600 << 0644 << false << 0600;
    // A backup with a second hard link must be rewritten in place, so both names still show the
    // same bytes and mode.
    QTest::newRow("written in place") << "NES" << "NES.txt" << 0600 << 0644 << true << 0600;
    QTest::newRow("a backup its group may read, of a list others may read")
        << "NES" << "NES.txt" << 0604 << 0640 << false << 0604;
    // Never narrower either: whoever may read the list may read its backup.
    QTest::newRow("a backup narrower than its list") << "NES" << "NES.txt" << 0644 << 0600 << false << 0644;
    QTest::newRow("the notes' backup") << "NES" << "NESstuff.txt" << 0600 << 0644 << false << 0600;
    QTest::newRow("a new amiibo backup") << "Amiibo" << "Amiibo.txt" << 0600 << -1 << false << 0600;
    // The Wii U page writes Amiibobackup.txt, so that file too takes Amiibo.txt's mode over its
    // own 0666.
    QTest::newRow("an amiibo backup of the Wii U page") << "Wiiu" << "Amiibo.txt" << 0600 << 0666 << false << 0600;
}

void TestActions::backupsTakeTheirListsMode()
{
    // A backup has its list's mode, from before it holds a byte of the list
    // on: it is never open to anyone the list keeps out.
    QFETCH(QString, code);
    QFETCH(QString, source);
    QFETCH(int, sourceMode);
    QFETCH(int, backupMode);
    QFETCH(bool, secondName);
    QFETCH(int, backupModeAfter);
    // umask 022 is forced, so the expected modes do not depend on the caller's. The scope guard
    // restores the old umask even when a check returns early.
    const mode_t callerUmask = ::umask(022);
    const auto restore = qScopeGuard([callerUmask] { ::umask(callerUmask); });
    const QString backup = backupNameOf(source);
    for (const QString &name : {QStringLiteral("NES.txt"), QStringLiteral("NESstuff.txt"), QStringLiteral("Wiiu.txt"),
                                QStringLiteral("Wiiustuff.txt"), QStringLiteral("Amiibo.txt")})
        QVERIFY(f->write(name, name.toLatin1() + "\r\n"));
    // The list's mode is set after writing, since the write itself follows the umask.
    QCOMPARE(::chmod(QFile::encodeName(f->path(source)).constData(), mode_t(sourceMode)), 0);
    const QString elsewhere = f->home.path() + "/synced backup.txt";
    if (backupMode >= 0) {
        QVERIFY(f->write(backup, "older backup\r\n"));
        QCOMPARE(::chmod(QFile::encodeName(f->path(backup)).constData(), mode_t(backupMode)), 0);
        // A second name for the same backup file, used to tell a rewrite in place from a
        // replacement.
        if (secondName)
            QCOMPARE(::link(QFile::encodeName(f->path(backup)).constData(), QFile::encodeName(elsewhere).constData()), 0);
    }

    QPushButton button;
    QVERIFY(runCreateBackup(code, &button));
    QCOMPARE(f->read(backup), source.toLatin1() + "\r\n");
    // The backup takes its list's mode, and the list's own mode is left unchanged.
    QCOMPARE(modeOf(f->path(backup)), backupModeAfter);
    QCOMPARE(modeOf(f->path(source)), sourceMode);
    // The second name still shows the new bytes, so the file was written in place and not swapped
    // for a new one.
    if (secondName)
        QCOMPARE(f->read(backup), test::readBytes(elsewhere));
}

void TestActions::aRestoreKeepsTheListsMode_data()
{
    // A restore writes the backup's bytes over the list: the list keeps its
    // own mode, wider or narrower than the backup's; a list that is not
    // there is made with its backup's.
    QTest::addColumn<int>("listMode"); // -1: no list
    QTest::addColumn<int>("backupMode");
    QTest::addColumn<int>("listModeAfter");
    QTest::newRow("a private list, a backup open to all") << 0600 << 0644 << 0600;
    // A list wider than its backup keeps its 0660.
    QTest::newRow("a list its group may write, a private backup") << 0660 << 0600 << 0660;
    QTest::newRow("no list, a private backup") << -1 << 0600 << 0600;
}

void TestActions::aRestoreKeepsTheListsMode()
{
    QFETCH(int, listMode);
    QFETCH(int, backupMode);
    QFETCH(int, listModeAfter);
    // The same umask handling as the backup mode test, restored on any exit.
    const mode_t callerUmask = ::umask(022);
    const auto restore = qScopeGuard([callerUmask] { ::umask(callerUmask); });
    QVERIFY(f->write("VBbackup.txt", "saved list\r\n"));
    QCOMPARE(::chmod(QFile::encodeName(f->path("VBbackup.txt")).constData(), mode_t(backupMode)), 0);
    QVERIFY(f->write("VBstuffbackup.txt", "saved notes"));
    // The notes and their backup are present, so the set is complete and the restore succeeds.
    QVERIFY(f->write("VBstuff.txt", "notes"));
    if (listMode >= 0) {
        QVERIFY(f->write("VB.txt", "live list\r\n"));
        QCOMPARE(::chmod(QFile::encodeName(f->path("VB.txt")).constData(), mode_t(listMode)), 0);
    }
    QPushButton button;
    QVERIFY(runRestoreFiles("VB", &button).succeeded);
    QCOMPARE(f->read("VB.txt"), QByteArray("saved list\r\n"));
    // The list keeps its own mode, or takes the backup's when it was created, while the backup's
    // mode stays as it was.
    QCOMPARE(modeOf(f->path("VB.txt")), listModeAfter);
    QCOMPARE(modeOf(f->path("VBbackup.txt")), backupMode);
}

// QTEST_MAIN supplies main() and the application object that the dialog and widget tests need; the
// moc include is there because Q_OBJECT is used in this .cpp file.
QTEST_MAIN(TestActions)
#include "tst_actions.moc"
