// Return, the keypad's Enter and Space held down on the windows' buttons and
// questions: one action per time the key goes down, whether the toolkit
// marks the repeats or X sends them unmarked, a release and a press with one
// time stamp. (With a screen reader listening, for real: tst_screenreaderkeys.)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include "FrameTestSupport.h"
#include "KeyHolding.h"
#include "TestSupport.h"
#include "frame/Frame.h"
#include "frame/LinkLabel.h"
#include "frame/PlatformWindow.h"
#include "pages/AmiiboWindow.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

using namespace hoardlin;
using test::KeyboardPerson;
using test::Repeats;

Q_DECLARE_METATYPE(hoardlin::test::Repeats)

namespace {

// Counts the dialogs (questions, file dialogs) as they come, and keeps the
// last one.
class DialogCounter : public QObject {
public:
    DialogCounter()
    {
        connect(&m_looking, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (dialog && !dialog->property("counted").toBool()) {
                dialog->setProperty("counted", true);
                last = dialog;
                ++count;
            }
        });
        m_looking.start(0);
    }
    bool standing() const { return last && last->isVisible(); }

    int count = 0;
    QPointer<QDialog> last;

private:
    QTimer m_looking;
};

// Each way a held key's events come (see Repeats).
const std::pair<const char *, Repeats> kWays[] = {
    {"unmarked repeats with one stamp", Repeats::OneStamp},
    {"marked repeats", Repeats::Marked},
};

void addKeyRows(bool bothRepeats)
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Repeats>("repeats");
    for (const auto &[name, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"keypad Enter", int(Qt::Key_Enter)},
                                    std::pair{"Space", int(Qt::Key_Space)}}) {
        for (const auto &[how, repeats] : kWays) {
            if (bothRepeats || repeats != Repeats::Marked)
                QTest::addRow("%s, %s", name, how) << key << repeats;
        }
    }
}

} // namespace

class TestKeyPresses : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void aHeldKeyAddsOnce_data();
    void aHeldKeyAddsOnce();
    void aHeldKeyAsksOnce_data();
    void aHeldKeyAsksOnce();
    void aHeldKeyAnswersNoQuestion_data();
    void aHeldKeyAnswersNoQuestion();
    void aCheckBoxHeldWithSpaceTogglesOnce_data();
    void aCheckBoxHeldWithSpaceTogglesOnce();
    void eachPressActs_data();
    void eachPressActs();
    void aHeldKeyOpensOneSaveDialog_data();
    void aHeldKeyOpensOneSaveDialog();
    void aHeldKeyOpensALinkOnce_data();
    void aHeldKeyOpensALinkOnce();
    void aKeyHeldIntoTheNextWindowDoesNothingThere_data();
    void aKeyHeldIntoTheNextWindowDoesNothingThere();
    void aKeyHeldOnTheCloseQuestionPressesNothingAfter_data();
    void aKeyHeldOnTheCloseQuestionPressesNothingAfter();

private:
    // The window shown and active, the button found and given the focus.
    QPushButton *focusedButton(QWidget *window, const QString &name);

    std::unique_ptr<test::FrameOnFreshData> m_bench;
};

void TestKeyPresses::init()
{
    m_bench = std::make_unique<test::FrameOnFreshData>();
    QVERIFY2(m_bench->ready, qPrintable(m_bench->error));
}

void TestKeyPresses::cleanup()
{
    m_bench.reset();
}

QPushButton *TestKeyPresses::focusedButton(QWidget *window, const QString &name)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    auto *button = window->findChild<QPushButton *>(name);
    if (!button)
        return nullptr;
    test::bringForward(button);
    button->setFocus(Qt::TabFocusReason);
    return button->hasFocus() ? button : nullptr;
}

void TestKeyPresses::aHeldKeyAddsOnce_data()
{
    addKeyRows(true);
}

// Held on Add To Collection, the key adds the game once: Return and Enter
// at once, Space (as on the desktop) when it comes up, and nothing more
// for all its repeats.
void TestKeyPresses::aHeldKeyAddsOnce()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);
    m_bench->frame->start();
    PlatformWindow *window = m_bench->frame->hoardlin();
    window->tabs()->setCurrentIndex(1);
    window->findChild<QComboBox *>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("Excitebike"));
    QVERIFY(focusedButton(window, QStringLiteral("Command1")));
    const QString list = dataFilePath(QStringLiteral("NES.txt"));
    const QByteArray before = test::readBytes(list);
    const QByteArray added = before + "Excitebike\r\n";

    QByteArray whileHeld;
    KeyboardPerson person;
    person.keyDown(key, repeats);
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.then([&] { whileHeld = test::readBytes(list); });
    person.keyUp(key, repeats);
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);

    QCOMPARE(whileHeld, key == Qt::Key_Space ? before : added);
    QTRY_COMPARE(test::readBytes(list), added);
}

void TestKeyPresses::aHeldKeyAsksOnce_data()
{
    addKeyRows(true);
}

// Held on Create Backup, over backups it would replace: the question opens
// once and stands through the hold, the repeats answering nothing. Held
// again on the question, the key answers it (Cancel, the highlighted
// button) once, and what is left of the hold reaches the page again and
// asks nothing: lists and backups are as they were.
void TestKeyPresses::aHeldKeyAsksOnce()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);
    const QStringList files{"NES.txt", "NESstuff.txt", "NESbackup.txt", "NESstuffbackup.txt"};
    for (const QString &name : files)
        QVERIFY(test::writeBytes(dataFilePath(name), name.toLatin1() + " as it was\r\n"));
    m_bench->frame->start();
    PlatformWindow *window = m_bench->frame->hoardlin();
    window->tabs()->setCurrentIndex(1);
    QVERIFY(focusedButton(window, QStringLiteral("Command3")));
    setMessageBox(nullptr);

    DialogCounter questions;
    const int &asked = questions.count;
    const auto standing = [&] { return questions.standing(); };
    const bool onRelease = key == Qt::Key_Space;

    int askedWhileHeld = -1;
    bool stood = false;
    bool cancelIsDefault = false;
    bool standsWhileHeldAgain = false;
    KeyboardPerson person;
    person.keyDown(key, repeats);
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.then([&] { askedWhileHeld = asked; });
    person.keyUp(key, repeats);
    // The question came (with Space, once the key came up) and has the focus.
    person.waitFor([&] { return asked > 0 && (!standing() || KeyboardPerson::focusTarget()); });
    person.then([&] {
        stood = standing();
        auto *question = qobject_cast<QMessageBox *>(questions.last.data());
        cancelIsDefault = stood && question && question->defaultButton() == question->button(QMessageBox::Cancel)
            && QApplication::focusWidget() == question->defaultButton();
    });
    person.keyDown(key, repeats);
    if (!onRelease) {
        // The window under the question has the focus back once the
        // question is gone, as a window manager gives it.
        person.waitFor([&] { return !standing(); });
        person.then([&] { window->activateWindow(); });
        person.waitFor([&] { return QApplication::activeWindow() == window; });
    }
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.then([&] { standsWhileHeldAgain = standing(); });
    person.keyUp(key, repeats);
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);
    QTRY_VERIFY(!standing());

    QCOMPARE(askedWhileHeld, onRelease ? 0 : 1);
    QVERIFY(stood);
    QVERIFY(cancelIsDefault);
    QCOMPARE(standsWhileHeldAgain, onRelease);
    QCOMPARE(asked, 1);
    for (const QString &name : files)
        QCOMPARE(test::readBytes(dataFilePath(name)), name.toLatin1() + " as it was\r\n");
}

void TestKeyPresses::aHeldKeyAnswersNoQuestion_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Repeats>("repeats");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("backups");
    for (const auto &[name, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"keypad Enter", int(Qt::Key_Enter)},
                                    std::pair{"Space", int(Qt::Key_Space)}}) {
        for (const auto &[how, repeats] : kWays) {
            QTest::addRow("%s on Create Backup with no backup yet, %s", name, how)
                << key << repeats << QStringLiteral("Command3") << false;
            QTest::addRow("%s on Restore Backup, %s", name, how) << key << repeats << QStringLiteral("chkRestoreNES") << true;
        }
    }
}

// Held on a button whose question writes over files (Create Backup where no
// backup stands yet, whose question has OK highlighted; Restore Backup),
// the key asks once, and the question stands through the hold and after:
// nothing is written until the user answers it.
void TestKeyPresses::aHeldKeyAnswersNoQuestion()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);
    QFETCH(QString, button);
    QFETCH(bool, backups);
    QStringList files{"NES.txt", "NESstuff.txt"};
    if (backups)
        files << "NESbackup.txt" << "NESstuffbackup.txt";
    for (const QString &name : files)
        QVERIFY(test::writeBytes(dataFilePath(name), name.toLatin1() + " as it was\r\n"));
    m_bench->frame->start();
    PlatformWindow *window = m_bench->frame->hoardlin();
    window->tabs()->setCurrentIndex(1);
    QVERIFY(focusedButton(window, button));
    setMessageBox(nullptr);

    // What the files hold before, and nothing else after.
    const auto filesNow = [] {
        QMap<QString, QByteArray> now;
        for (const QString &name : QDir(dataFolder()).entryList(QDir::Files))
            now.insert(name, test::readBytes(dataFilePath(name)));
        return now;
    };
    const QMap<QString, QByteArray> before = filesNow();

    DialogCounter questions;
    bool stood = false;
    KeyboardPerson person;
    person.holdKey(key, repeats);
    person.waitFor([&] { return questions.count > 0 && (!questions.standing() || KeyboardPerson::focusTarget()); });
    // What is still on its way reaches the question first.
    for (int i = 0; i < 5; ++i)
        person.then([] {});
    person.then([&] {
        stood = questions.standing();
        KeyboardPerson::closeDialogs();
    });
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QVERIFY(stood);
    QCOMPARE(questions.count, 1);
    QCOMPARE(filesNow(), before);
}

void TestKeyPresses::aCheckBoxHeldWithSpaceTogglesOnce_data()
{
    QTest::addColumn<Repeats>("repeats");
    for (const auto &[how, repeats] : kWays)
        QTest::addRow("%s", how) << repeats;
}

// Space held on a condition box ticks it once, when the key comes up.
void TestKeyPresses::aCheckBoxHeldWithSpaceTogglesOnce()
{
    QFETCH(Repeats, repeats);
    m_bench->frame->start();
    PlatformWindow *window = m_bench->frame->hoardlin();
    window->tabs()->setCurrentIndex(1);
    auto *box = window->findChild<QCheckBox *>(QStringLiteral("Check2"));
    QVERIFY(box);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    test::bringForward(box);
    box->setFocus(Qt::TabFocusReason);
    QVERIFY(box->hasFocus());
    const bool before = box->isChecked();
    int toggled = 0;
    connect(box, &QCheckBox::toggled, this, [&toggled] { ++toggled; });

    KeyboardPerson person;
    person.holdKey(Qt::Key_Space, repeats, 12);
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);
    // A release kept for its press is let go within a moment.
    QTRY_COMPARE(toggled, 1);
    QTest::qWait(100);
    QCOMPARE(toggled, 1);
    QCOMPARE(box->isChecked(), !before);
}

void TestKeyPresses::eachPressActs_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("after"); // ms between the first's release and the second's press, -1: the same
    QTest::addColumn<Repeats>("repeats");
    QTest::addColumn<QString>("on"); // the link or the condition box
    const int kReturn = Qt::Key_Return;
    const int kEnter = Qt::Key_Enter;
    const int kSpace = Qt::Key_Space;
    for (const auto &[how, repeats] : kWays) {
        if (repeats == Repeats::Marked)
            continue;
        QTest::addRow("Return up, Space down in the same ms, %s", how) << kReturn << kSpace << -1 << repeats << "Label7";
        QTest::addRow("Space up, Return down in the same ms, %s", how) << kSpace << kReturn << -1 << repeats << "Label7";
        QTest::addRow("Return up, Enter down in the same ms, %s", how) << kReturn << kEnter << -1 << repeats << "Label7";
        QTest::addRow("Return again 1 ms after, %s", how) << kReturn << kReturn << 1 << repeats << "Label7";
        QTest::addRow("Space again 1 ms after, %s", how) << kSpace << kSpace << 1 << repeats << "Label7";
        QTest::addRow("Space twice quickly on a box, %s", how) << kSpace << kSpace << 30 << repeats << "Check2";
        QTest::addRow("Space again 1 ms after on a box, %s", how) << kSpace << kSpace << 1 << repeats << "Check2";
    }
}

// Two presses are two, however close: a key that comes up and another (or
// the same one) that goes down at once each act, on a link (which opens on
// the press) and on a condition box (which ticks on Space's release).
void TestKeyPresses::eachPressActs()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, after);
    QFETCH(Repeats, repeats);
    QFETCH(QString, on);
    m_bench->frame->start();
    PlatformWindow *window = m_bench->frame->hoardlin();
    window->tabs()->setCurrentIndex(1);
    auto *target = window->findChild<QWidget *>(on);
    QVERIFY(target);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    test::bringForward(target);
    target->setFocus(Qt::TabFocusReason);
    QVERIFY(target->hasFocus());
    int acts = 0;
    if (auto *box = qobject_cast<QCheckBox *>(target))
        connect(box, &QCheckBox::toggled, this, [&acts] { ++acts; });
    else
        connect(static_cast<LinkLabel *>(target), &LinkLabel::clicked, this, [&acts] { ++acts; });

    KeyboardPerson person;
    person.keyDown(first, repeats);
    if (after < 0)
        person.keyUpAndDown(first, second, repeats);
    else
        person.keyUpAndDownAfter(first, quint64(after), repeats);
    person.keyUp(second, repeats);
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);
    QTRY_COMPARE(acts, 2);
    QTest::qWait(100);
    QCOMPARE(acts, 2);
}

void TestKeyPresses::aHeldKeyOpensOneSaveDialog_data()
{
    addKeyRows(false);
}

// Held on Save To Phone / PC, the key opens the file dialog once; its
// repeats, reaching the dialog's name field, save nothing.
void TestKeyPresses::aHeldKeyOpensOneSaveDialog()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("NES.txt")), "Excitebike\r\n"));
    // The dialog offers the home folder: one of the test's own.
    QTemporaryDir home;
    const QByteArray homeBefore = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&homeBefore] { qputenv("HOME", homeBefore); });
    qputenv("HOME", QFile::encodeName(home.path()));
    m_bench->frame->start();
    PlatformWindow *window = m_bench->frame->hoardlin();
    window->tabs()->setCurrentIndex(1);
    QVERIFY(focusedButton(window, QStringLiteral("Command18")));

    DialogCounter dialogs;
    bool stood = false;
    KeyboardPerson person;
    person.holdKey(key, repeats);
    person.waitFor([&] { return dialogs.count > 0 && (!dialogs.standing() || KeyboardPerson::focusTarget()); });
    person.then([&] {
        stood = dialogs.count == 1 && qobject_cast<QFileDialog *>(dialogs.last.data()) && dialogs.standing();
        KeyboardPerson::closeDialogs();
    });
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QVERIFY(stood);
    QCOMPARE(dialogs.count, 1);
    // (The dialog keeps its own settings under the home's hidden folders.)
    QCOMPARE(QDir(home.path()).entryList(QDir::Files), QStringList());
}

void TestKeyPresses::aHeldKeyOpensALinkOnce_data()
{
    addKeyRows(false);
}

// Held on a link, the key opens its address once.
void TestKeyPresses::aHeldKeyOpensALinkOnce()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);
    m_bench->frame->start();
    PlatformWindow *window = m_bench->frame->hoardlin();
    auto *link = window->findChild<LinkLabel *>(QStringLiteral("Label7"));
    QVERIFY(link);
    test::bringForward(link);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    link->setFocus(Qt::TabFocusReason);
    QVERIFY(link->hasFocus());

    KeyboardPerson person;
    person.holdKey(key, repeats);
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);

    QCOMPARE(m_bench->world.opener.opened, QList<QUrl>{QUrl(link->address())});
}

void TestKeyPresses::aKeyHeldIntoTheNextWindowDoesNothingThere_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Repeats>("repeats");
    QTest::addColumn<QString>("focus");
    // Space presses its button when it comes up, so nothing of it is held
    // when the next window opens.
    for (const auto &[name, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"keypad Enter", int(Qt::Key_Enter)}}) {
        for (const auto &[what, focus] : {std::pair{"Add To Collection", "cmdAmiibo"}, std::pair{"the list", "RichTextBoxAmiibo"}}) {
            for (const auto &[how, repeats] : kWays)
                QTest::addRow("%s into %s, %s", name, what, how) << key << repeats << QString::fromLatin1(focus);
        }
    }
}

// The key opens the amiibo window from the console window's button and
// stays down: its repeats reach the amiibo window's focused control, Add To
// Collection or the list, and neither add a line nor type one.
void TestKeyPresses::aKeyHeldIntoTheNextWindowDoesNothingThere()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);
    QFETCH(QString, focus);
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("Amiibo.txt")), "Mario | \r\n"));
    m_bench->frame->start();
    AmiiboWindow *amiibo = m_bench->frame->amiibo();
    amiibo->findChild<QComboBox *>(QStringLiteral("ComboAmiibo"))->setEditText(QStringLiteral("Link"));
    auto *target = amiibo->findChild<QWidget *>(focus);
    QVERIFY(target);
    auto *view = amiibo->findChild<QPlainTextEdit *>(QStringLiteral("RichTextBoxAmiibo"));
    QVERIFY(view);
    PlatformWindow *consoles = m_bench->frame->hoardlin();
    consoles->tabs()->setCurrentIndex(0);
    QVERIFY(focusedButton(consoles, QStringLiteral("cmdAmiiboHoardlin")));
    const QString list = dataFilePath(QStringLiteral("Amiibo.txt"));

    bool reached = false;
    QString shown;
    KeyboardPerson person;
    person.keyDown(key, repeats);
    person.waitFor([&] { return amiibo->isVisible() && amiibo->isActiveWindow(); });
    person.then([&] {
        shown = view->toPlainText();
        target->setFocus(Qt::TabFocusReason);
    });
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.then([&] { reached = target->hasFocus(); });
    person.keyUp(key, repeats);
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);

    QVERIFY(reached);
    QCOMPARE(test::readBytes(list), QByteArray("Mario | \r\n"));
    QCOMPARE(view->toPlainText(), shown);
    QVERIFY(!view->document()->isModified());
}

void TestKeyPresses::aKeyHeldOnTheCloseQuestionPressesNothingAfter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Repeats>("repeats");
    // Space answers the question when it comes up: nothing of it is held
    // after.
    for (const auto &[name, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"keypad Enter", int(Qt::Key_Enter)}}) {
        for (const auto &[how, repeats] : kWays)
            QTest::addRow("%s, %s", name, how) << key << repeats;
    }
}

// The amiibo window, closed over text typed into its list, asks first; the
// key, pressed on No and held, closes it, and its repeats reach the console
// window's Add To Collection, which adds nothing.
void TestKeyPresses::aKeyHeldOnTheCloseQuestionPressesNothingAfter()
{
    QFETCH(int, key);
    QFETCH(Repeats, repeats);
    QVERIFY(test::writeBytes(dataFilePath(QStringLiteral("Amiibo.txt")), "Mario | \r\n"));
    m_bench->frame->start();
    PlatformWindow *consoles = m_bench->frame->hoardlin();
    consoles->tabs()->setCurrentIndex(1);
    consoles->findChild<QComboBox *>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("Excitebike"));
    QVERIFY(focusedButton(consoles, QStringLiteral("Command1")));
    m_bench->frame->openAmiiboFrom(WindowKind::Consoles);
    QPointer<AmiiboWindow> amiibo = m_bench->frame->amiibo();
    QVERIFY(QTest::qWaitForWindowActive(amiibo));
    auto *view = amiibo->findChild<QPlainTextEdit *>(QStringLiteral("RichTextBoxAmiibo"));
    view->setFocus();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, "Link");
    QVERIFY(amiibo->viewHoldsUnsavedText());
    const QString list = dataFilePath(QStringLiteral("NES.txt"));
    const QByteArray before = test::readBytes(list);
    setMessageBox(nullptr);

    DialogCounter questions;
    KeyboardPerson person;
    person.then([&] { amiibo->close(); });
    person.waitFor([&] { return questions.standing() && KeyboardPerson::focusTarget(); });
    person.then([&] { static_cast<QMessageBox *>(questions.last.data())->button(QMessageBox::No)->setFocus(); });
    person.keyDown(key, repeats);
    // The console window has the focus back, as a window manager gives it.
    person.waitFor([&] { return !questions.standing(); });
    person.then([&] { consoles->activateWindow(); });
    person.waitFor([&] { return QApplication::activeWindow() == consoles; });
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.keyUp(key, repeats);
    person.start();
    QTRY_VERIFY_WITH_TIMEOUT(person.finished(), 20000);
    QCOMPARE(person.stuckAt(), -1);

    QCOMPARE(questions.count, 1);
    QTRY_VERIFY(!amiibo);
    QCOMPARE(QApplication::focusWidget(), consoles->findChild<QWidget *>(QStringLiteral("Command1")));
    QCOMPARE(test::readBytes(list), before);
    QCOMPARE(test::readBytes(dataFilePath(QStringLiteral("Amiibo.txt"))), QByteArray("Mario | \r\n"));
}

QTEST_MAIN(TestKeyPresses)
#include "tst_keypresses.moc"
