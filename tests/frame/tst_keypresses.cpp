// Return, the keypad's Enter and Space held down on the windows' buttons and
// questions: one action per time the key goes down, whether the toolkit
// marks the repeats or X sends them unmarked, a release and a press with one
// time stamp.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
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

void addKeyRows(bool bothRepeats)
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Repeats>("repeats");
    for (const auto &[name, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"keypad Enter", int(Qt::Key_Enter)},
                                    std::pair{"Space", int(Qt::Key_Space)}}) {
        QTest::addRow("%s, unmarked repeats with one stamp", name) << key << Repeats::OneStamp;
        if (bothRepeats)
            QTest::addRow("%s, marked repeats", name) << key << Repeats::Marked;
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
    person.keyDown(key);
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.then([&] { whileHeld = test::readBytes(list); });
    person.keyUp(key);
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
    person.keyDown(key);
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.then([&] { askedWhileHeld = asked; });
    person.keyUp(key);
    // The question came (with Space, once the key came up) and has the focus.
    person.waitFor([&] { return asked > 0 && (!standing() || KeyboardPerson::focusTarget()); });
    person.then([&] {
        stood = standing();
        auto *question = qobject_cast<QMessageBox *>(questions.last.data());
        cancelIsDefault = stood && question && question->defaultButton() == question->button(QMessageBox::Cancel)
            && QApplication::focusWidget() == question->defaultButton();
    });
    person.keyDown(key);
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
    person.keyUp(key);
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
            QTest::addRow("%s into %s, unmarked repeats with one stamp", name, what)
                << key << Repeats::OneStamp << QString::fromLatin1(focus);
            QTest::addRow("%s into %s, marked repeats", name, what) << key << Repeats::Marked << QString::fromLatin1(focus);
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
    auto *view = amiibo->findChild<QTextEdit *>(QStringLiteral("RichTextBoxAmiibo"));
    QVERIFY(view);
    PlatformWindow *consoles = m_bench->frame->hoardlin();
    consoles->tabs()->setCurrentIndex(0);
    QVERIFY(focusedButton(consoles, QStringLiteral("cmdAmiiboHoardlin")));
    const QString list = dataFilePath(QStringLiteral("Amiibo.txt"));

    bool reached = false;
    QString shown;
    KeyboardPerson person;
    person.keyDown(key);
    person.waitFor([&] { return amiibo->isVisible() && amiibo->isActiveWindow(); });
    person.then([&] {
        shown = view->toPlainText();
        target->setFocus(Qt::TabFocusReason);
    });
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.then([&] { reached = target->hasFocus(); });
    person.keyUp(key);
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
        QTest::addRow("%s, unmarked repeats with one stamp", name) << key << Repeats::OneStamp;
        QTest::addRow("%s, marked repeats", name) << key << Repeats::Marked;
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
    auto *view = amiibo->findChild<QTextEdit *>(QStringLiteral("RichTextBoxAmiibo"));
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
    person.keyDown(key);
    // The console window has the focus back, as a window manager gives it.
    person.waitFor([&] { return !questions.standing(); });
    person.then([&] { consoles->activateWindow(); });
    person.waitFor([&] { return QApplication::activeWindow() == consoles; });
    for (int i = 0; i < 8; ++i)
        person.keyRepeat(key, repeats);
    person.keyUp(key);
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
