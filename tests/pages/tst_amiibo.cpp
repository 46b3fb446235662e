/*
 * These tests drive the amiibo window against the file Amiibo.txt, which each test reads and
 * writes through an ActionFixture. The fixture also records the messages shown, sounds played,
 * printed text, save-dialog requests and host reloads, and it replies to questions with the
 * answers a test queues. A fresh fixture and window come with every test, and the window is
 * destroyed before the fixture. Together the tests cover the first layout, how an add and a save
 * build, sort and store lines, the feedback run by the timer, loading and reopening the file,
 * backup and restore, and printing and saving a copy.
 */
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include "ActionDoubles.h"
#include "pages/AmiiboWindow.h"
#include "pages/ButtonLook.h"
#include "PageTestSupport.h"
#include "pages/ViewColouring.h"
#include "collection/PageSpec.h"
#include "platform/InstallFolder.h"

using namespace hoardlin;
using test::ActionFixture;

namespace {

// These four buttons are hidden while the feedback after a save runs and shown again when it ends.
const QStringList kLowerButtons = {"cmdAmiiboBAK", "cmdAmiiboRES", "cmdAmiiboPrint", "cmdAmiiboSave"};

} // namespace

class TestAmiibo : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        f = std::make_unique<ActionFixture>();
        window = std::make_unique<AmiiboWindow>();
    }
    void cleanup()
    {
        window.reset();
        f.reset();
    }

    void controlsAndFirstState();
    void sealedLabelShowsWhole_data();
    void sealedLabelShowsWhole();
    void collectionLineShapes_data();
    void collectionLineShapes();
    void addWritesSortedFileAndStartsFeedback();
    void addCreatesAMissingFile();
    void addThatCannotBeWrittenChangesNothing();
    void pastedLineEndsKeepListAndFileInStep();
    void saveChangesSortsViewFileAndList();
    void feedbackEndsOnTheEleventhTick();
    void loadShowsFileAsStoredAndCountsIt();
    void openingShowsTheFileAgain_data();
    void openingShowsTheFileAgain();
    void aWindowMadeAnewKeepsTheCollection();
    void backupAndRestore();
    void printAndSaveTakeTheViewText();

private:
    // A missing control stops the whole run through qFatal, so a renamed control fails at once
    // instead of crashing on a null pointer.
    template <typename W>
    W *child(const char *name) const
    {
        W *w = window->findChild<W *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void click(const char *name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    QString viewText() const { return child<QPlainTextEdit>("RichTextBoxAmiibo")->toPlainText(); }

    std::unique_ptr<ActionFixture> f;
    std::unique_ptr<AmiiboWindow> window;
};

void TestAmiibo::sealedLabelShowsWhole_data()
{
    // A row of 0.0 leaves the application font as it is.
    QTest::addColumn<qreal>("points"); // the desktop's font; 0: as it is
    QTest::newRow("standard text") << 0.0;
    QTest::newRow("16 pt") << 16.0;
    QTest::newRow("20 pt") << 20.0;
}

// "Sealed ------" beside the box ends inside the field at every text size:
// nothing of a dash is cut at the field's right edge, where the field keeps
// its margin free.
void TestAmiibo::sealedLabelShowsWhole()
{
    QFETCH(qreal, points);
    const QFont desktopFont = QApplication::font();
    // The guard restores the font on every way out, including a QVERIFY that returns early.
    const auto restore = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    if (points > 0) {
        QFont font = desktopFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    // The window is rebuilt after the font is set, because the window made by init filled the
    // label for the old font.
    window = std::make_unique<AmiiboWindow>();
    auto *label = child<QLineEdit>("txtSealed");
    QVERIFY(label->text().startsWith(QStringLiteral("Sealed --")));
    const QImage shown = label->grab().toImage();
    // The grab is in device pixels, so the last two logical columns are 2 * ratio wide: 4 columns
    // when the ratio is 2.
    const qreal ratio = shown.devicePixelRatio();
    const QRgb back = label->palette().color(QPalette::Base).rgb();
    // The two pixels at the right edge hold nothing but the field's back.
    for (int x = shown.width() - int(2 * ratio); x < shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y)
            QVERIFY2(shown.pixel(x, y) == back, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
    }
}

void TestAmiibo::controlsAndFirstState()
{
    QCOMPARE(window->objectName(), QStringLiteral("Amiibo"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Amiibo Hoardlin"));
    QCOMPARE(window->size(), QSize(402, 387));
    QCOMPARE(child<QComboBox>("ComboAmiibo")->currentText(), QStringLiteral("Select Amiibo"));
    QCOMPARE(child<QComboBox>("ComboAmiibo")->geometry(), QRect(0, 88, 272, 21));
    // "Sealed " and as many dashes as reach the label's right edge in the
    // font it has (a line edit keeps 2 pixels free either side of its text,
    // and one for the caret after it).
    auto *sealed = child<QLineEdit>("txtSealed");
    const QString label = sealed->text();
    QVERIFY(label.startsWith(QStringLiteral("Sealed -")));
    // "Sealed " is 7 characters long, so everything from index 7 must be dashes.
    QCOMPARE(label.mid(7), QString(label.size() - 7, u'-'));
    const QFontMetricsF metrics(sealed->font());
    // For example, a contents width of 100 leaves room = 100 - 4 - 1 = 95.
    const int room = sealed->contentsRect().width() - 4 - 1;
    QVERIFY(std::ceil(metrics.horizontalAdvance(label)) <= room);
    // The label must fit the room, and one more dash would not: its width exceeds the room less
    // the width of one dash.
    QVERIFY(metrics.horizontalAdvance(label) > room - metrics.horizontalAdvance(u'-'));
    QCOMPARE(child<QLineEdit>("txtAmiiboCount")->text(), QStringLiteral("Total Amiibo"));
    QCOMPARE(child<QPushButton>("cmdAmiiboSave")->text(), QStringLiteral("Save To Phone/PC"));
    QVERIFY(!child<QPushButton>("cmdNothing")->isEnabled());
    QVERIFY(child<QCheckBox>("chkAmiibo"));
    QVERIFY(child<QLineEdit>("txtAmiibo"));
    QVERIFY(child<QPlainTextEdit>("RichTextBoxAmiibo"));
    // The window is never shown, so visibility is judged relative to the window rather than on
    // screen.
    QVERIFY(!child<QProgressBar>("ProgressBarAmiibo")->isVisibleTo(window.get()));
    QCOMPARE(child<QProgressBar>("ProgressBarAmiibo")->value(), 0);
    QVERIFY(!child<QTimer>("TimerAmiibo")->isActive());
}

void TestAmiibo::collectionLineShapes_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<QString>("line");
    const QString row = QStringLiteral("\u2022 Super Mario Series - Luigi");
    // The note comes between " | " separators only when there is one. An unticked row without a
    // note still ends in " | ".
    QTest::newRow("sealed, no note") << "" << true << row + " | * Sealed *";
    QTest::newRow("sealed with note") << "boxed" << true << row + " | boxed | * Sealed *";
    QTest::newRow("unticked, no note") << "" << false << row + " | ";
    QTest::newRow("unticked with note") << "loose" << false << row + " | loose";
}

void TestAmiibo::collectionLineShapes()
{
    QFETCH(QString, note);
    QFETCH(bool, sealed);
    QFETCH(QString, line);
    QCOMPARE(AmiiboWindow::collectionLine(QStringLiteral("\u2022 Super Mario Series - Luigi"), note, sealed), line);
}

void TestAmiibo::addWritesSortedFileAndStartsFeedback()
{
    // The file stores the bullet as byte 0x95 with CRLF line ends, while the view shows U+2022 and
    // LF.
    QVERIFY(f->write("Amiibo.txt", "\x95 Zelda Series - Link | \r\n"));
    window->loadCollection();
    child<QComboBox>("ComboAmiibo")->setEditText(QStringLiteral("\u2022 Super Mario Series - Luigi"));
    child<QLineEdit>("txtAmiibo")->setText("mint");
    child<QCheckBox>("chkAmiibo")->setChecked(true);
    click("cmdAmiibo");

    // The new line sorts before the Zelda line, and the whole file is written back.
    QCOMPARE(f->read("Amiibo.txt"),
             QByteArray("\x95 Super Mario Series - Luigi | mint | * Sealed *\r\n\x95 Zelda Series - Link | \r\n"));
    QCOMPARE(viewText(),
             QStringLiteral("\u2022 Super Mario Series - Luigi | mint | * Sealed *\n\u2022 Zelda Series - Link | \n"));
    QCOMPARE(child<QPlainTextEdit>("RichTextBoxAmiibo")->textCursor().position(), 0);
    // After an add the count starts with a space; after a load it does not.
    QCOMPARE(child<QLineEdit>("txtAmiiboCount")->text(), QStringLiteral(" Total Amiibo 2"));
    // The box is unticked after the add, but the note stays for the next one.
    QVERIFY(!child<QCheckBox>("chkAmiibo")->isChecked());
    QCOMPARE(child<QLineEdit>("txtAmiibo")->text(), QStringLiteral("mint"));
    QCOMPARE(child<QPushButton>("cmdAmiibo")->text(), QStringLiteral("Saved!!"));
    QCOMPARE(child<QPushButton>("cmdAmiibo")->palette().color(QPalette::Button), kFeedbackGreen);
    QVERIFY(child<QProgressBar>("ProgressBarAmiibo")->isVisibleTo(window.get()));
    for (const QString &name : kLowerButtons)
        QVERIFY(!child<QPushButton>(qPrintable(name))->isVisibleTo(window.get()));
    QVERIFY(child<QTimer>("TimerAmiibo")->isActive());
    // The feedback timer ticks every 200 ms.
    QCOMPARE(child<QTimer>("TimerAmiibo")->interval(), 200);

    // Nothing picked: the combo's own text starts the line, which sorts
    // after the bullet rows.
    child<QComboBox>("ComboAmiibo")->setEditText("Select Amiibo");
    child<QLineEdit>("txtAmiibo")->clear();
    click("cmdAmiibo");
    QVERIFY(f->read("Amiibo.txt").endsWith("\r\nSelect Amiibo | \r\n"));
}

// With no file, an add creates it holding only the new line, and no message is shown.
void TestAmiibo::addCreatesAMissingFile()
{
    click("cmdAmiibo");
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("Select Amiibo | \r\n"));
    QVERIFY(f->messages.shown.isEmpty());
}

void TestAmiibo::addThatCannotBeWrittenChangesNothing()
{
    // A file that is there but cannot be read is never overwritten by an
    // add: the add is refused with a message; the list stays.
    QVERIFY(QDir().mkpath(f->path("Amiibo.txt")));
    // The window is made again so that it starts with the directory already in place of the file.
    window = std::make_unique<AmiiboWindow>();
    click("cmdAmiibo");
    QCOMPARE(f->messages.shown.size(), 1);
    QCOMPARE(f->messages.shown[0].style, int(kStyleExclamation));
    // The refused add leaves the list empty.
    QCOMPARE(window->listAmiibo().count(), 0);
    QCOMPARE(child<QPushButton>("cmdAmiibo")->text(), QStringLiteral("Add To Collection"));
    QVERIFY(QFileInfo(f->path("Amiibo.txt")).isDir());
    QVERIFY(!child<QTimer>("TimerAmiibo")->isActive());

    // Just after an add that went through, one that does not never says it
    // was added, neither while its message is open nor after.
    QVERIFY(QDir(f->path("Amiibo.txt")).removeRecursively());
    window = std::make_unique<AmiiboWindow>();
    click("cmdAmiibo");
    QCOMPARE(child<QPushButton>("cmdAmiibo")->text(), QStringLiteral("Saved!!"));
    QVERIFY(QFile::remove(f->path("Amiibo.txt")));
    QVERIFY(QDir().mkpath(f->path("Amiibo.txt")));
    // Message boxes are routed to boxes while the failing add runs, so the look of the button is
    // recorded at the moment the message is open. The fixture's boxes take over again afterwards.
    test::ButtonWatchingBoxes boxes;
    boxes.button = child<QPushButton>("cmdAmiibo");
    setMessageBox(&boxes);
    click("cmdAmiibo");
    setMessageBox(&f->messages);
    // Exactly one message was shown, and during it the button already read "Add To Collection" on
    // silver, not "Saved!!".
    QCOMPARE(boxes.looks, QStringList{QStringLiteral("Add To Collection on ") + kSilver.name()});
    QCOMPARE(child<QPushButton>("cmdAmiibo")->text(), QStringLiteral("Add To Collection"));
    // The list keeps only the entry from the add that succeeded.
    QCOMPARE(window->listAmiibo().count(), 1);
}

void TestAmiibo::pastedLineEndsKeepListAndFileInStep()
{
    // A line end pasted into the note ends an entry in the file: the list
    // and the count take the same entries the file gives back.
    QVERIFY(f->write("Amiibo.txt", "m\r\n"));
    window->loadCollection();
    child<QComboBox>("ComboAmiibo")->setEditText("b");
    // A lone CR splits entries as a CRLF does, so this note becomes "x" on the new line plus the
    // entries "a" and "z".
    QApplication::clipboard()->setText(QStringLiteral("x\r\na\rz"));
    child<QLineEdit>("txtAmiibo")->paste();
    click("cmdAmiibo");

    QCOMPARE(f->read("Amiibo.txt"), QByteArray("a\r\nb | x\r\nm\r\nz\r\n"));
    QCOMPARE(window->listAmiibo().items(), (QStringList{"a", "b | x", "m", "z"}));
    QCOMPARE(child<QLineEdit>("txtAmiiboCount")->text(), QStringLiteral(" Total Amiibo 4"));
}

void TestAmiibo::saveChangesSortsViewFileAndList()
{
    QVERIFY(f->write("Amiibo.txt", ""));
    window->loadCollection();
    // "Zelda", "mario", "", "Contra" come back as "", "Contra", "mario", "Zelda". The sort ignores
    // case, since "mario" precedes "Zelda", and the empty line is kept as an entry.
    child<QPlainTextEdit>("RichTextBoxAmiibo")->setPlainText("Zelda\nmario\n\nContra | * Sealed *");
    click("cmdAmiibo2");
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("\r\nContra | * Sealed *\r\nmario\r\nZelda\r\n"));
    QCOMPARE(window->listAmiibo().items(), (QStringList{"", "Contra | * Sealed *", "mario", "Zelda"}));
    QCOMPARE(viewText(), QStringLiteral("\nContra | * Sealed *\nmario\nZelda\n"));
    QCOMPARE(child<QLineEdit>("txtAmiiboCount")->text(), QStringLiteral(" Total Amiibo 4"));
    QCOMPARE(child<QPushButton>("cmdAmiibo2")->text(), QStringLiteral("Saved!!"));
    QVERIFY(child<QTimer>("TimerAmiibo")->isActive());

    // A no-break space and a lone LF inside an entry come back as stored.
    QVERIFY(f->write("Amiibo.txt", "b\xA0" "c\r\na\nd\r\n"));
    window->loadCollection();
    click("cmdAmiibo2");
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("a\nd\r\nb\xA0" "c\r\n"));
    QCOMPARE(window->listAmiibo().count(), 2);

    // A file that could not be read at the load is never written over by the
    // view that did not show it unasked: here the user has the file shown.
    QVERIFY(QFile::remove(f->path("Amiibo.txt")));
    QVERIFY(QDir().mkpath(f->path("Amiibo.txt")));
    window = std::make_unique<AmiiboWindow>();
    // This load meets a directory, so the file counts as unread. It becomes a real file before the
    // save.
    window->loadCollection();
    QVERIFY(QDir().rmdir(f->path("Amiibo.txt")));
    QVERIFY(f->write("Amiibo.txt", "kept\r\n"));
    child<QPlainTextEdit>("RichTextBoxAmiibo")->setPlainText("typed");
    f->messages.shown.clear();
    // The save asks a question, and No leaves the file alone and shows it again. The count then
    // has no leading space, as after a load.
    f->messages.answers = {MessageAnswer::No};
    click("cmdAmiibo2");
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("kept\r\n"));
    QCOMPARE(viewText(), QStringLiteral("kept\n"));
    QCOMPARE(f->messages.shown.size(), 1);
    QVERIFY(f->messages.shown[0].text.contains(QStringLiteral("could not be read when it was to be shown here")));
    QCOMPARE(child<QLineEdit>("txtAmiiboCount")->text(), QStringLiteral("Total Amiibo 1"));
}

void TestAmiibo::feedbackEndsOnTheEleventhTick()
{
    // The install folder points at the fixture's home, so the sound played at the end has a path
    // the test can predict.
    setInstallFolder(f->home.path());
    click("cmdAmiibo");
    click("cmdAmiibo2");
    auto *bar = child<QProgressBar>("ProgressBarAmiibo");
    // The ticks are driven directly rather than through the timer. Each one adds 10 to the bar: 10
    // ticks reach 100 with the bar still shown and no sound played.
    for (int tick = 1; tick <= 10; ++tick) {
        window->feedbackTick();
        QCOMPARE(bar->value(), tick * 10);
    }
    QVERIFY(f->sounds.played.isEmpty());
    QVERIFY(bar->isVisibleTo(window.get()));
    // The eleventh tick resets the bar to 0, hides it, plays the sound, stops the timer and
    // restores both buttons and the lower row.
    window->feedbackTick();
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isVisibleTo(window.get()));
    QCOMPARE(f->sounds.played, QStringList{f->home.path() + "/button.wav"});
    QVERIFY(!child<QTimer>("TimerAmiibo")->isActive());
    QCOMPARE(child<QPushButton>("cmdAmiibo")->text(), QStringLiteral("Add To Collection"));
    QCOMPARE(child<QPushButton>("cmdAmiibo2")->text(), QStringLiteral("Save Changes"));
    QCOMPARE(child<QPushButton>("cmdAmiibo2")->palette().color(QPalette::Button), kSilver);
    for (const QString &name : kLowerButtons)
        QVERIFY(child<QPushButton>(qPrintable(name))->isVisibleTo(window.get()));
}

void TestAmiibo::loadShowsFileAsStoredAndCountsIt()
{
    QVERIFY(f->write("Amiibo.txt", "Zelda | * Sealed *\r\nmario\r\nContra\r\n"));
    window->loadCollection();
    QCOMPARE(viewText(), QStringLiteral("Zelda | * Sealed *\nmario\nContra\n"));
    // The view keeps the file's order, while the list sorts it ignoring case.
    QCOMPARE(window->listAmiibo().items(), (QStringList{"Contra", "mario", "Zelda | * Sealed *"}));
    QCOMPARE(child<QLineEdit>("txtAmiiboCount")->text(), QStringLiteral("Total Amiibo 3"));
    auto *view = child<QPlainTextEdit>("RichTextBoxAmiibo");
    QCOMPARE(view->textCursor().position(), 0);
    // Inside "Sealed": orange, in the shade that reads on the list's back.
    QCOMPARE(test::styleAt(view, 12), readableShade(kWordOrange, view->palette().color(QPalette::Base)).name());
    QCOMPARE(test::styleAt(view, 7), QStringLiteral("plain")); // the "|" stays plain on this view
}

void TestAmiibo::openingShowsTheFileAgain_data()
{
    QTest::addColumn<QString>("typed"); // into the view before the opening
    // Rows with nothing typed give 0, since no question is asked.
    QTest::addColumn<int>("answer");    // to the question, when there is one
    QTest::addColumn<QString>("shown"); // the view afterwards
    const QString file = QStringLiteral("a\nb * Sealed *\n");
    QTest::newRow("nothing typed") << QString() << 0 << file;
    QTest::newRow("typed, the file shown") << "typed " << int(MessageAnswer::Ok) << file;
    // The typed text went in at the caret, at position 0, before "a", so keeping it shows "typed
    // a\n".
    QTest::newRow("typed, kept") << "typed " << int(MessageAnswer::Cancel) << QStringLiteral("typed a\n");
    // The directory makes the load fail, so the view holds only what was typed, and Cancel keeps
    // exactly that.
    QTest::newRow("typed while the file could not be read, kept")
        << "typed " << int(MessageAnswer::Cancel) << QStringLiteral("typed ");
}

void TestAmiibo::openingShowsTheFileAgain()
{
    // An opening control shows the file as another program left it, and
    // brings the window forward; text typed into the view and not saved
    // goes only if the user says so.
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    // The unreadable case is picked by its data tag rather than by a column.
    const bool unreadable = QByteArray(QTest::currentDataTag()).contains("could not be read");
    if (unreadable)
        QVERIFY(QDir().mkpath(f->path("Amiibo.txt")));
    else
        QVERIFY(f->write("Amiibo.txt", "a\r\n"));
    window->loadCollection();
    auto *view = child<QPlainTextEdit>("RichTextBoxAmiibo");
    view->setFocus();
    QTest::keyClicks(view, typed);
    // The directory goes away after the typing, so the opening finds a readable file.
    if (unreadable)
        QVERIFY(QDir().rmdir(f->path("Amiibo.txt")));
    QVERIFY(f->write("Amiibo.txt", "a\r\nb * Sealed *\r\n"));
    f->messages.shown.clear();
    if (!typed.isEmpty())
        f->messages.answers = {MessageAnswer(answer)};

    // openFrom raises the window, and the test platform warns that it cannot; the warning is
    // expected so it does not fail the test.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    window->openFrom(nullptr);

    QVERIFY(window->isVisible());
    QCOMPARE(viewText(), shown);
    // An opening never writes the file, whatever the answer.
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("a\r\nb * Sealed *\r\n"));
    if (typed.isEmpty()) {
        QVERIFY(f->messages.shown.isEmpty());
    } else {
        QCOMPARE(f->shownTexts(),
                 QStringList{QStringLiteral("What is shown here holds changes that are not saved in Amiibo.txt.\n\n"
                                            "OK: show the file as it is now (the changes made here are lost).\n"
                                            "Cancel: keep what is shown here; it is still not saved.")});
        QCOMPARE(f->messages.shown[0].style, int(kStyleExclamationOkCancelDefaultCancel));
    }
    if (shown.contains(QLatin1String("Sealed")))
        QCOMPARE(test::styleAt(view, 7), readableShade(kWordOrange, view->palette().color(QPalette::Base)).name());
    // Kept text is still not saved: the next opening asks again.
    if (answer == int(MessageAnswer::Cancel)) {
        f->messages.answers = {MessageAnswer::Cancel};
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
        window->openFrom(nullptr);
        QCOMPARE(f->messages.shown.size(), 2);
        QCOMPARE(viewText(), shown);
    }
}

void TestAmiibo::aWindowMadeAnewKeepsTheCollection()
{
    // The user closed the window and opened a new one: its list comes from
    // the file, so the next add keeps every entry.
    QVERIFY(f->write("Amiibo.txt", "b * Sealed *\r\nc\r\n"));
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    // This window was never loaded; the opening reads the file itself.
    window->openFrom(nullptr);
    QCOMPARE(child<QLineEdit>("txtAmiiboCount")->text(), QStringLiteral("Total Amiibo 2"));
    // An opening leaves the caret where the colouring put it, on the last
    // "Sealed".
    QCOMPARE(child<QPlainTextEdit>("RichTextBoxAmiibo")->textCursor().position(), 4);
    child<QComboBox>("ComboAmiibo")->setEditText("a");
    click("cmdAmiibo");
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("a | \r\nb * Sealed *\r\nc\r\n"));

    // Even without any load, an add never writes the file from an empty list.
    window = std::make_unique<AmiiboWindow>();
    click("cmdAmiibo");
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("a | \r\nb * Sealed *\r\nc\r\nSelect Amiibo | \r\n"));
}

void TestAmiibo::backupAndRestore()
{
    QVERIFY(f->write("Amiibo.txt", "first\r\n"));
    window->loadCollection();

    // No backup yet.
    click("cmdAmiiboRES");
    QCOMPARE(f->shownTexts().last(), QStringLiteral("You have no backup, create one first!"));
    // The restore without a backup triggers no host reload, and its button gets its text back.
    QCOMPARE(f->host.consoleAndAmiiboReloads, 0);
    QCOMPARE(child<QPushButton>("cmdAmiiboRES")->text(), QStringLiteral("Restore Backup"));

    click("cmdAmiiboBAK");
    QCOMPARE(f->read("Amiibobackup.txt"), QByteArray("first\r\n"));
    QCOMPARE(f->shownTexts().last(), QStringLiteral("Your backups have been created!"));
    QCOMPARE(child<QPushButton>("cmdAmiiboBAK")->text(), QStringLiteral("Create Backup"));

    QVERIFY(f->write("Amiibo.txt", "second\r\n"));
    f->messages.shown.clear();
    // The restore copies the backup over the changed file and asks the host for one reload. It
    // shows two messages, the last of which confirms the restore.
    click("cmdAmiiboRES");
    QCOMPARE(f->read("Amiibo.txt"), QByteArray("first\r\n"));
    QCOMPARE(f->host.consoleAndAmiiboReloads, 1);
    QCOMPARE(f->shownTexts().last(), QStringLiteral("Your Amiibo collection has been restored!"));
    QCOMPARE(f->messages.shown.size(), 2);
}

void TestAmiibo::printAndSaveTakeTheViewText()
{
    QVERIFY(f->write("Amiibo.txt", "saved\r\n"));
    window->loadCollection();
    child<QPlainTextEdit>("RichTextBoxAmiibo")->setPlainText("saved\n\u2022 typed\n");
    click("cmdAmiiboPrint");
    // Printing takes the view's text, not the file's, framed by a heading and blank lines.
    QCOMPARE(f->printer.printed, QStringList{QStringLiteral("\nAmiibo Collection\nsaved\n\u2022 typed\n\n")});

    const QString target = f->home.path() + "/phone.txt";
    f->saveDialogs.answers = {target};
    click("cmdAmiiboSave");
    QCOMPARE(f->saveDialogs.requests.last().proposedName, QStringLiteral("Amiibo.txt"));
    // The copy saved through the dialog carries the heading line, CRLF line ends and byte 0x95 for
    // the bullet.
    QCOMPARE(test::readBytes(target), QByteArray("Amiibo Collection\r\nsaved\r\n\x95 typed\r\n\r\n"));
}

QTEST_MAIN(TestAmiibo)
#include "tst_amiibo.moc"
