/*
 * Tests, against the real frame on a temporary data home, that a restore button reloads its window
 * from the backup files, leaves other windows and their unsaved text alone, and first asks a
 * question naming each page whose typed text would be lost. init() gives each case a fresh data
 * home with every required file, the scripted message box and a frame set as window host, and
 * cleanup() undoes them in reverse. Cases write their files before frame->start(), so the windows
 * load them when they start. settle() runs pending deferred deletions, so a window closed by a
 * restore is gone before the checks.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QtTest>

#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "frame/PlatformWindow.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

using namespace hoardlin;

// The restores within the real windows: the window that holds the pressed
// button is closed and loaded again from the restored files.
class TestActionsFrame : public QObject {
    Q_OBJECT
private slots:
    // Data files come before the frame, and the frame exists before it is made the window host; if
    // ensureDataFiles fails, QVERIFY2 ends the case with its error text.
    void init()
    {
        home = std::make_unique<test::TempDataHome>();
        QString error;
        QVERIFY2(ensureDataFiles(requiredDataFiles(), &error), qPrintable(error));
        setMessageBox(&messages);
        frame = std::make_unique<Frame>();
        setWindowHost(frame.get());
    }
    void cleanup()
    {
        // The host is cleared before the frame is destroyed, so the global never points at a
        // deleted frame; the data home goes last, after everything that could write into it.
        setWindowHost(nullptr);
        frame.reset();
        setMessageBox(nullptr);
        home.reset();
    }

    void pageRestoreReloadsItsWindow();
    void amiiboRestoreReloadsConsolesAndAmiibo();
    void restoreNamesTheUnsavedTextItReplaces_data();
    void restoreNamesTheUnsavedTextItReplaces();

private:
    void write(const QString &name, const QByteArray &bytes)
    {
        // QVERIFY returns only from this helper, so a failed write is recorded but the calling
        // case carries on.
        QVERIFY(test::writeBytes(home->dataFolder() + name, bytes));
    }
    // Deletes now every object already scheduled with deleteLater, rather than waiting for an
    // event loop the test never runs.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<test::TempDataHome> home;
    ScriptedMessageBoxService messages;
    std::unique_ptr<Frame> frame;
};

// SNES.txt holds one line and its backup another, so after the restore the SNES page (tab 2) must
// show "backup", count one game, and keep its button's caption.
void TestActionsFrame::pageRestoreReloadsItsWindow()
{
    write("SNES.txt", "live\r\n");
    write("SNESbackup.txt", "backup\r\n");
    frame->start();
    // Unsaved text on the other platform window stays.
    frame->handheld()->findChild<QPlainTextEdit *>("RichTextBoxGB")->setPlainText("typed on Handheld");
    QTest::mouseClick(frame->hoardlin()->findChild<QAbstractButton *>("chkRestoreSNES"), Qt::LeftButton);
    settle();
    // Asked of the frame again, because the restore closes the window and loads it anew.
    QVERIFY(frame->hoardlin());
    QVERIFY(frame->hoardlin()->isVisible());
    QCOMPARE(frame->hoardlin()->findChild<QTabWidget *>("SSTab1")->currentIndex(), 2);
    QCOMPARE(frame->hoardlin()->findChild<QPlainTextEdit *>("RichTextBox2")->toPlainText(), QStringLiteral("backup\n"));
    QCOMPARE(frame->hoardlin()->findChild<QLineEdit *>("Text16")->text(), QStringLiteral("Total SNES Games 1"));
    QCOMPARE(frame->hoardlin()->findChild<QAbstractButton *>("chkRestoreSNES")->text(),
             QStringLiteral("Restore Backup!"));
    QCOMPARE(messages.shown.last().text, QStringLiteral("Your SNES collection has been restored!"));
    QCOMPARE(frame->handheld()->findChild<QPlainTextEdit *>("RichTextBoxGB")->toPlainText(),
             QStringLiteral("typed on Handheld"));
}

// The backup holds b2 then b1: the text box keeps that file order, while the list must show them
// sorted as b1, b2.
void TestActionsFrame::amiiboRestoreReloadsConsolesAndAmiibo()
{
    write("Amiibo.txt", "a1\r\n");
    write("Amiibobackup.txt", "b2\r\nb1\r\n");
    frame->start();
    frame->handheld()->show();
    // The offscreen platform prints this warning when the window is raised; declaring it also
    // fails the case if it never comes.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    frame->openAmiiboFrom(WindowKind::Handhelds);
    QTest::mouseClick(frame->amiibo()->findChild<QPushButton *>("cmdAmiiboRES"), Qt::LeftButton);
    settle();
    QVERIFY(frame->amiibo() && frame->amiibo()->isVisible());
    QVERIFY(frame->hoardlin() && frame->hoardlin()->isVisible());
    QVERIFY(frame->handheld()->isVisible()); // the window it was opened from stays
    QCOMPARE(frame->amiibo()->findChild<QPlainTextEdit *>("RichTextBoxAmiibo")->toPlainText(),
             QStringLiteral("b2\nb1\n"));
    QCOMPARE(frame->amiibo()->listAmiibo().items(), (QStringList{"b1", "b2"}));
    QCOMPARE(messages.shown.last().text, QStringLiteral("Your Amiibo collection has been restored!"));

    // Closed by the user and opened again, the window still holds the whole
    // collection, so an add keeps every entry.
    frame->amiibo()->close();
    settle();
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    frame->openAmiiboFrom(WindowKind::Consoles);
    // The add writes the sorted restored entries plus the empty "Select Amiibo | " choice, so both
    // b1 and b2 survived the close and reopen.
    QTest::mouseClick(frame->amiibo()->findChild<QPushButton *>("cmdAmiibo"), Qt::LeftButton);
    QCOMPARE(test::readBytes(home->dataFolder() + "Amiibo.txt"), QByteArray("b1\r\nb2\r\nSelect Amiibo | \r\n"));
}

void TestActionsFrame::restoreNamesTheUnsavedTextItReplaces_data()
{
    // Each row gives the window holding the restore button, the button, and the names the question
    // must list, joined in that order by CRLF.
    QTest::addColumn<QString>("window"); // of the restore button
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("named");
    const QStringList consoles = {"NES: Your Games", "Gamecube: Systems / Accessories", "Wii U: Your Games and "
                                  "Systems / Accessories", "Amiibo Hoardlin"};
    QTest::newRow("NES page") << "Hoardlin" << "chkRestoreNES" << consoles;
    QTest::newRow("Switch page") << "Hoardlin" << "chkRestoreBackupSW" << consoles;
    QTest::newRow("amiibo window") << "Amiibo" << "cmdAmiiboRES" << consoles;
    QTest::newRow("Game Boy page") << "Handheld" << "chkRestoreGB" << QStringList{"GameBoy Color: Your Games"};
}

void TestActionsFrame::restoreNamesTheUnsavedTextItReplaces()
{
    // A restore shows every page of its window afresh (the console window's
    // load also the amiibo window's view): its question names each page and
    // window whose text, typed and not saved, that would replace, and only
    // those. Cancel keeps all of it.
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QStringList, named);
    write("NESbackup.txt", "backup\r\n");
    write("SWbackup.txt", "backup\r\n");
    write("GBbackup.txt", "backup\r\n");
    write("Amiibobackup.txt", "backup\r\n");
    write("SNES.txt", "Contra | Cart Only\r\n");
    frame->start();
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    frame->openAmiiboFrom(WindowKind::Consoles);
    QCoreApplication::processEvents(); // the notes come in after the loads
    const auto type = [](QWidget *top, const char *name, const QString &text) {
        auto *field = top->findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, text);
    };
    PlatformWindow *hoardlin = frame->hoardlin();
    PlatformWindow *handheld = frame->handheld();
    // Text25 never appears in an expected list, since the note is no part of a list.
    type(hoardlin, "RichTextBox1", "typed on NES");
    type(hoardlin, "Text25", "note"); // the Wii U page's note for an add: not part of a list
    type(hoardlin, "RichTextBox6", "typed on Wii U");
    type(hoardlin, "WiiustuffText", "typed notes");
    type(hoardlin, "NGCstuffText", "typed notes");
    type(frame->amiibo(), "RichTextBoxAmiibo", "typed amiibo");
    type(handheld, "RichTextBoxGBC", "typed on GBC");
    // Shown, coloured, clicked into and selected: nothing typed.
    auto *snes = hoardlin->findChild<QPlainTextEdit *>("RichTextBox2");
    // End and Ctrl+A only move the cursor and select, so the SNES page, though loaded from
    // SNES.txt with a line, must not be named.
    snes->setFocus();
    QTest::keyClick(snes, Qt::Key_End);
    QTest::keyClick(snes, Qt::Key_A, Qt::ControlModifier);
    // Typed and taken back.
    type(handheld, "RichTextBoxGB", "x");
    // "x" typed then erased leaves the Game Boy page's text as loaded, so only the Game Boy Color
    // page is named for the handheld window.
    QTest::keyClick(handheld->findChild<QWidget *>("RichTextBoxGB"), Qt::Key_Backspace);
    messages.shown.clear();
    // One Cancel for the one question expected; after it the windows, the typed text and NES.txt
    // must all be as they were.
    messages.answers = {MessageAnswer::Cancel};

    QWidget *top = window == QLatin1String("Hoardlin") ? static_cast<QWidget *>(hoardlin)
        : window == QLatin1String("Handheld")           ? static_cast<QWidget *>(handheld)
                                                        : static_cast<QWidget *>(frame->amiibo());
    QTest::mouseClick(top->findChild<QAbstractButton *>(button), Qt::LeftButton);
    settle();

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text,
             QStringLiteral("You're about to delete your lists and replace them with your backups.\r\n\r\n"
                            "Dediredo Hoardlin will now restore your backups.\r\n\r\n"
                            "These hold changes that are not saved, which will be lost: the restore shows them "
                            "afresh from their files.\r\n") +
                 named.join(QStringLiteral("\r\n")));
    QCOMPARE(frame->hoardlin(), hoardlin);
    QCOMPARE(frame->handheld(), handheld);
    QCOMPARE(hoardlin->findChild<QPlainTextEdit *>("RichTextBox1")->toPlainText(), QStringLiteral("typed on NES"));
    QCOMPARE(frame->amiibo()->findChild<QPlainTextEdit *>("RichTextBoxAmiibo")->toPlainText(),
             QStringLiteral("typed amiibo"));
    // NES.txt still reads empty, so the cancelled restore did not copy NESbackup.txt over it.
    QCOMPARE(test::readBytes(home->dataFolder() + "NES.txt"), QByteArray());

    // With nothing typed, the question is the one it always was.
    messages.shown.clear();
    messages.answers = {MessageAnswer::Cancel};
    // Reloading both sides from their files drops everything typed, and the windows may be new
    // ones, so the button's window is looked up again below.
    frame->reloadPlatformWindow(WindowKind::Handhelds, 1);
    frame->reloadConsolesAndAmiibo();
    settle();
    QCoreApplication::processEvents();
    top = window == QLatin1String("Hoardlin") ? static_cast<QWidget *>(frame->hoardlin())
        : window == QLatin1String("Handheld") ? static_cast<QWidget *>(frame->handheld())
                                              : static_cast<QWidget *>(frame->amiibo());
    QTest::mouseClick(top->findChild<QAbstractButton *>(button), Qt::LeftButton);
    QCOMPARE(messages.shown.size(), 1);
    // With no unsaved text the question ends after its second paragraph, with no trailing CRLF and
    // no list of names.
    QCOMPARE(messages.shown[0].text, QStringLiteral("You're about to delete your lists and replace them with your "
                                                    "backups.\r\n\r\nDediredo Hoardlin will now restore your "
                                                    "backups."));
}

// Builds the application the windows need and runs each private slot as a case, with init() before
// and cleanup() after it.
QTEST_MAIN(TestActionsFrame)
#include "tst_actions_frame.moc"
