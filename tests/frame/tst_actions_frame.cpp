#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "frame/Frame.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

using namespace hoardlin;

// The restores within the real windows: the window that holds the pressed
// button is closed and loaded again from the restored files.
class TestActionsFrame : public QObject {
    Q_OBJECT
private slots:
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
        setWindowHost(nullptr);
        frame.reset();
        setMessageBox(nullptr);
        home.reset();
    }

    void pageRestoreReloadsItsWindow();
    void amiiboRestoreReloadsConsolesAndAmiibo();

private:
    void write(const QString &name, const QByteArray &bytes)
    {
        QVERIFY(test::writeBytes(home->dataFolder() + name, bytes));
    }
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::unique_ptr<test::TempDataHome> home;
    ScriptedMessageBoxService messages;
    std::unique_ptr<Frame> frame;
};

void TestActionsFrame::pageRestoreReloadsItsWindow()
{
    write("SNES.txt", "live\r\n");
    write("SNESbackup.txt", "backup\r\n");
    frame->start();
    // Unsaved text on the other platform window stays.
    frame->handheld()->findChild<QTextEdit *>("RichTextBoxGB")->setPlainText("typed on Handheld");
    QTest::mouseClick(frame->hoardlin()->findChild<QAbstractButton *>("chkRestoreSNES"), Qt::LeftButton);
    settle();
    QVERIFY(frame->hoardlin());
    QVERIFY(frame->hoardlin()->isVisible());
    QCOMPARE(frame->hoardlin()->findChild<QTabWidget *>("SSTab1")->currentIndex(), 2);
    QCOMPARE(frame->hoardlin()->findChild<QTextEdit *>("RichTextBox2")->toPlainText(), QStringLiteral("backup\n"));
    QCOMPARE(frame->hoardlin()->findChild<QLineEdit *>("Text16")->text(), QStringLiteral("Total SNES Games 1"));
    QCOMPARE(frame->hoardlin()->findChild<QAbstractButton *>("chkRestoreSNES")->text(),
             QStringLiteral("Restore Backup!"));
    QCOMPARE(messages.shown.last().text, QStringLiteral("Your SNES collection has been restored!"));
    QCOMPARE(frame->handheld()->findChild<QTextEdit *>("RichTextBoxGB")->toPlainText(),
             QStringLiteral("typed on Handheld"));
}

void TestActionsFrame::amiiboRestoreReloadsConsolesAndAmiibo()
{
    write("Amiibo.txt", "a1\r\n");
    write("Amiibobackup.txt", "b2\r\nb1\r\n");
    frame->start();
    frame->handheld()->show();
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    frame->openAmiiboFrom(WindowKind::Handhelds);
    QTest::mouseClick(frame->amiibo()->findChild<QPushButton *>("cmdAmiiboRES"), Qt::LeftButton);
    settle();
    QVERIFY(frame->amiibo() && frame->amiibo()->isVisible());
    QVERIFY(frame->hoardlin() && frame->hoardlin()->isVisible());
    QVERIFY(frame->handheld()->isVisible()); // the window it was opened from stays
    QCOMPARE(frame->amiibo()->findChild<QTextEdit *>("RichTextBoxAmiibo")->toPlainText(),
             QStringLiteral("b2\nb1\n"));
    QCOMPARE(frame->amiibo()->listAmiibo().items(), (QStringList{"b1", "b2"}));
    QCOMPARE(messages.shown.last().text, QStringLiteral("Your Amiibo collection has been restored!"));

    // Closed by the user and opened again, the window still holds the whole
    // collection, so an add keeps every entry.
    frame->amiibo()->close();
    settle();
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    frame->openAmiiboFrom(WindowKind::Consoles);
    QTest::mouseClick(frame->amiibo()->findChild<QPushButton *>("cmdAmiibo"), Qt::LeftButton);
    QCOMPARE(test::readBytes(home->dataFolder() + "Amiibo.txt"), QByteArray("b1\r\nb2\r\nSelect Amiibo | \r\n"));
}

QTEST_MAIN(TestActionsFrame)
#include "tst_actions_frame.moc"
