/*
 * Drives the whole-file buttons of a PlatformPage built inside a fresh ActionFixture, whose
 * doubles record printed text, save-dialog requests, shown messages and host reload requests. Each
 * test writes its data files first, then builds and loads the page, then queues the dialog and
 * message answers, and only then clicks. The click consumes those answers, and the test compares
 * the recorded output and the bytes on disk. fullDiskLosesNothing runs once per row of its data
 * table, with the data folder on a disk that is filled just before the click.
 */
#include <memory>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QtTest>

#include "ActionDoubles.h"
#include "SmallDisk.h"
#include "pages/PlatformPage.h"

using namespace hoardlin;
using test::ActionFixture;

// The whole-file commands on real pages: what they read from the page's
// controls and what they leave on them.
class TestActionsPage : public QObject {
    Q_OBJECT
private slots:
    // A new fixture for every test function, and for every data row, so files, queued answers and
    // recorded output never carry over from one run to the next.
    void init() { f = std::make_unique<ActionFixture>(); }
    void cleanup() { f.reset(); }

    void printTakesSortedListAndNotesBox();
    void exportTakesViewAndNotesAsShown();
    void backupAndRestoreThroughTheButtons();
    void fullDiskLosesNothing_data();
    void fullDiskLosesNothing();

private:
    // Finds a control by object name anywhere under the page. A missing name ends the run through
    // qFatal instead of passing a null pointer on to the check that follows.
    template <typename W>
    static W *child(QWidget &page, const char *name)
    {
        W *w = page.findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    std::unique_ptr<ActionFixture> f;
};

// The file holds Zelda, a blank line and mario, but the printed list has mario before Zelda and no
// blank entry. So printing sorts without regard to case, drops empty entries, and then adds the
// notes box under its own heading.
void TestActionsPage::printTakesSortedListAndNotesBox()
{
    QVERIFY(f->write("NES.txt", "Zelda\r\n\r\nmario\r\n"));
    PlatformPage page(*pageSpec("NES"));
    page.reloadFromFiles();
    // A game typed into the view and not saved is not printed; a note typed
    // and not saved is.
    child<QPlainTextEdit>(page, "RichTextBox1")->appendPlainText("Typed but not saved");
    child<QPlainTextEdit>(page, "NESstuffText")->setPlainText("Console\nZapper");
    // Command17 is the print button. The printer double keeps one string per print job, so exactly
    // one entry is expected.
    QTest::mouseClick(child<QPushButton>(page, "Command17"), Qt::LeftButton);
    QCOMPARE(f->printer.printed,
             QStringList{"NES Games List\n\nmario\nZelda\n\nNES Systems and Accessories\nConsole\nZapper\n"});
}

void TestActionsPage::exportTakesViewAndNotesAsShown()
{
    QVERIFY(f->write("SNES.txt", "\x95 Contra\xA0III\r\n"));
    PlatformPage page(*pageSpec("SNES"));
    page.reloadFromFiles();
    const QString target = f->home.path() + "/SNES.txt";
    // One queued answer is used per click, which is why the same path is queued again before the
    // second export.
    f->saveDialogs.answers = {target};
    QTest::mouseClick(child<QPushButton>(page, "cmdSaveSNES"), Qt::LeftButton);
    QCOMPARE(f->saveDialogs.requests.last().proposedName, QStringLiteral("SNES.txt"));
    // Even with the notes box empty, the export still writes the notes heading and an empty line
    // after it, and the list's bytes come out unchanged.
    QCOMPARE(test::readBytes(target),
             QByteArray("SNES Games Collection\r\n\x95 Contra\xA0III\r\n\r\n\r\nSNES Systems and Accessories\r\n\r\n"));

    // The second export takes the view as shown, including the typed F-Zero that was never saved.
    // The no-break space from the notes box is written as the single byte seen in the expected
    // file.
    QPlainTextEdit *view = child<QPlainTextEdit>(page, "RichTextBox2");
    view->moveCursor(QTextCursor::End);
    view->insertPlainText("F-Zero\n");
    child<QPlainTextEdit>(page, "SNESstuffText")->setPlainText(QStringLiteral("Super\u00a0Scope"));
    f->saveDialogs.answers = {target};
    QTest::mouseClick(child<QPushButton>(page, "cmdSaveSNES"), Qt::LeftButton);
    QCOMPARE(test::readBytes(target), QByteArray("SNES Games Collection\r\n\x95 Contra\xA0III\r\nF-Zero\r\n\r\n\r\n"
                                                 "SNES Systems and Accessories\r\nSuper\xA0Scope\r\n"));
}

void TestActionsPage::backupAndRestoreThroughTheButtons()
{
    // The page is built before the files are written, so backup and restore read the disk when
    // clicked, not what the page held at load.
    PlatformPage page(*pageSpec("GW"));
    QVERIFY(f->write("GW.txt", "a\r\n"));
    QVERIFY(f->write("GWstuff.txt", "n"));
    // Create copies both the list and the notes file to their backup names byte for byte,
    // including a notes file with no line end.
    QTest::mouseClick(child<QPushButton>(page, "cmdCreateGW"), Qt::LeftButton);
    QCOMPARE(child<QPushButton>(page, "cmdCreateGW")->text(), QStringLiteral("Create Backup"));
    QCOMPARE(f->read("GWbackup.txt"), QByteArray("a\r\n"));
    QCOMPARE(f->read("GWstuffbackup.txt"), QByteArray("n"));

    // Cancel at the confirmation leaves the files alone and asks the host for no reload.
    f->messages.answers = {MessageAnswer::Cancel};
    QTest::mouseClick(child<QAbstractButton>(page, "chkRestoreGW"), Qt::LeftButton);
    QCOMPARE(child<QAbstractButton>(page, "chkRestoreGW")->text(), QStringLiteral("Restore Backup"));
    QVERIFY(f->host.platformReloads.isEmpty());

    // The list is changed after the backup so the restore has something to undo. The shown
    // messages are cleared so the last one belongs to the restore.
    QVERIFY(f->write("GW.txt", "changed\r\n"));
    f->messages.shown.clear();
    QTest::mouseClick(child<QAbstractButton>(page, "chkRestoreGW"), Qt::LeftButton);
    QCOMPARE(f->read("GW.txt"), QByteArray("a\r\n"));
    // A confirmed restore copies the backup over the list and asks the host for exactly one
    // reload, given as the window kind and number shown.
    QCOMPARE(f->host.platformReloads, (QList<QPair<WindowKind, int>>{{WindowKind::Handhelds, 7}}));
    QCOMPARE(f->shownTexts().last(), QStringLiteral("Your GW collection has been restored!"));
}

void TestActionsPage::fullDiskLosesNothing_data()
{
    // Each row names the button and the file its action would write. Restore writes NES.txt from
    // the backup, and the phone export writes export.txt through the save dialog.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("file"); // the file the action would write
    QTest::newRow("add") << "Command1" << "NES.txt";
    QTest::newRow("save changes") << "Command2" << "NES.txt";
    QTest::newRow("save notes") << "Command2save" << "NESstuff.txt";
    QTest::newRow("create backup") << "Command3" << "NESbackup.txt";
    QTest::newRow("restore backup") << "chkRestoreNES" << "NES.txt";
    QTest::newRow("save to phone") << "Command18" << "export.txt";
}

void TestActionsPage::fullDiskLosesNothing()
{
    QFETCH(QString, button);
    QFETCH(QString, file);
    test::SmallDisk disk(f->home.dataFolder());
    // Where the small disk can't be set up, the test is skipped with the reason the double gives.
    if (!disk.ready())
        QSKIP(qPrintable(disk.skipReason()));
    const QByteArray list("\x95 Contra | Konami | 1988 | Cart Only\r\n");
    QVERIFY(f->write("NES.txt", list));
    QVERIFY(f->write("NESstuff.txt", "Console"));
    QVERIFY(f->write("NESbackup.txt", "old backup\r\n"));
    QVERIFY(f->write("NESstuffbackup.txt", "old notes backup"));
    QVERIFY(f->write("export.txt", "an earlier export"));
    PlatformPage page(*pageSpec("NES"));
    page.reloadFromFiles();
    page.readNotes();
    // Unsaved text in the combo, the view and the notes box gives every action something to write.
    QComboBox *combo = page.catalogueCombo();
    combo->setEditText(QStringLiteral("\u2022 Zelda"));
    QPlainTextEdit *view = child<QPlainTextEdit>(page, "RichTextBox1");
    view->appendPlainText(QStringLiteral("Typed line"));
    child<QPlainTextEdit>(page, "NESstuffText")->setPlainText("Console\nZapper");
    const QString count = child<QLineEdit>(page, "Text15")->text();
    const QString viewText = view->toPlainText();
    QVERIFY(disk.fill());
    const QByteArray old = f->read(file);
    // The folder listing, hidden files included, is taken after the fill. Any temporary or partial
    // file left by a failed write then shows up as a difference.
    const QStringList files = QDir(f->home.dataFolder()).entryList(QDir::Files | QDir::Hidden);

    // The add, asked about the typed line, saves it with the new game.
    f->messages.answers = {button == QLatin1String("Command1") ? MessageAnswer::Yes : MessageAnswer::Ok};
    f->saveDialogs.answers = {f->path("export.txt")};
    QTest::mouseClick(child<QAbstractButton>(page, qPrintable(button)), Qt::LeftButton);

    // Whichever action ran, both the target file and the list keep their old bytes.
    QCOMPARE(f->read(file), old);
    QCOMPARE(f->read("NES.txt"), list);
    QCOMPARE(QDir(f->home.dataFolder()).entryList(QDir::Files | QDir::Hidden), files);
    const QStringList shown = f->shownTexts();
    // The last message must name the file and carry the system text for ENOSPC. If it doesn't,
    // every shown text is joined into the failure log.
    QVERIFY2(!shown.isEmpty() && shown.last().contains(file) && shown.last().contains(qt_error_string(ENOSPC)),
             qPrintable(shown.join(" / ")));
    // The count, the view and the host are untouched by the failed action.
    QCOMPARE(child<QLineEdit>(page, "Text15")->text(), count);
    QCOMPARE(view->toPlainText(), viewText);
    QVERIFY(f->host.platformReloads.isEmpty());
}

QTEST_MAIN(TestActionsPage)
#include "tst_actions_page.moc"
