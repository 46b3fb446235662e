// The real message box: which button a plain Enter presses, and that a key
// held down answers nothing.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include "KeyHolding.h"
#include "platform/MessageBox.h"

using namespace hoardlin;

Q_DECLARE_METATYPE(hoardlin::test::Repeats)

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void eachButtonGivesItsAnswer_data();
    void eachButtonGivesItsAnswer();
    void heldKeyAnswersNothing_data();
    void heldKeyAnswersNothing();
    void aLongTextStaysOnTheScreen_data();
    void aLongTextStaysOnTheScreen();
    void eachLineShowsWholeWhereTheScreenHoldsIt_data();
    void eachLineShowsWholeWhereTheScreenHoldsIt();

private:
    // Shows a box of the style and runs `person` on it once it stands;
    // returns the answer.
    MessageAnswer answer(int style, const std::function<void(QMessageBox *)> &person,
                         const QString &text = QStringLiteral("Question?"));
};

MessageAnswer TestMessageBox::answer(int style, const std::function<void(QMessageBox *)> &person,
                                     const QString &text)
{
    QTimer waiting;
    bool met = false;
    connect(&waiting, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || met)
            return;
        met = true;
        person(box);
        // Whatever the person did, the box goes: a test that fails does
        // not wait for ever.
        if (box->isVisible())
            box->reject();
    });
    waiting.start(20);
    QtMessageBoxService service;
    const MessageAnswer given = service.show(text, style, QStringLiteral("Title"));
    if (!met)
        qWarning("the box was never seen");
    return given;
}

void TestMessageBox::enterPressesTheDefaultButton_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("answer");
    QTest::newRow("information") << int(kStyleInformation) << int(MessageAnswer::Ok);
    QTest::newRow("exclamation") << int(kStyleExclamation) << int(MessageAnswer::Ok);
    QTest::newRow("OK and Cancel") << int(kStyleExclamationOkCancel) << int(MessageAnswer::Ok);
    QTest::newRow("OK and Cancel, Cancel first")
        << int(kStyleExclamationOkCancelDefaultCancel) << int(MessageAnswer::Cancel);
    QTest::newRow("Yes, No and Cancel") << int(kStyleExclamationYesNoCancel) << int(MessageAnswer::Cancel);
    QTest::newRow("Yes, Keep Both, No and Cancel")
        << int(kStyleExclamationYesKeepBothNoCancel) << int(MessageAnswer::Cancel);
}

void TestMessageBox::enterPressesTheDefaultButton()
{
    QFETCH(int, style);
    QFETCH(int, answer);
    const MessageAnswer given = this->answer(style, [](QMessageBox *box) {
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::keyClick(focus, Qt::Key_Return);
    });
    QCOMPARE(int(given), answer);
}

void TestMessageBox::eachButtonGivesItsAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << "Yes" << int(MessageAnswer::Yes);
    QTest::newRow("Keep Both") << "KeepBothButton" << int(MessageAnswer::KeepBoth);
    QTest::newRow("No") << "No" << int(MessageAnswer::No);
    QTest::newRow("Cancel") << "Cancel" << int(MessageAnswer::Cancel);
}

void TestMessageBox::eachButtonGivesItsAnswer()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QString words;
    const MessageAnswer given = this->answer(kStyleExclamationYesKeepBothNoCancel, [&](QMessageBox *box) {
        QAbstractButton *pressed = button == QLatin1String("Yes") ? box->button(QMessageBox::Yes)
            : button == QLatin1String("No")                       ? box->button(QMessageBox::No)
            : button == QLatin1String("Cancel")                   ? box->button(QMessageBox::Cancel)
                                  : box->findChild<QAbstractButton *>(button);
        QVERIFY(pressed);
        if (QAbstractButton *both = box->findChild<QAbstractButton *>(QStringLiteral("KeepBothButton")))
            words = both->text();
        pressed->click();
    });
    QCOMPARE(int(given), answer);
    QCOMPARE(words, QStringLiteral("Keep &Both"));
}

void TestMessageBox::heldKeyAnswersNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("style");
    QTest::addColumn<test::Repeats>("repeats");
    for (const auto &[name, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"Enter", int(Qt::Key_Enter)},
                                    std::pair{"Space", int(Qt::Key_Space)}}) {
        for (const auto &[box, style] : {std::pair{"OK", int(kStyleInformation)},
                                         std::pair{"OK and Cancel", int(kStyleExclamationOkCancel)},
                                         std::pair{"Yes, No and Cancel", int(kStyleExclamationYesNoCancel)},
                                         std::pair{"Yes, Keep Both, No and Cancel",
                                                   int(kStyleExclamationYesKeepBothNoCancel)}}) {
            QTest::addRow("%s on %s", name, box) << key << style << test::Repeats::Marked;
            QTest::addRow("%s on %s, unmarked repeats with one stamp", name, box)
                << key << style << test::Repeats::OneStamp;
        }
    }
}

// The repeats of a key held down since before the box came reach whatever
// has the focus in it, marked as repeats or as X sends them unmarked; the
// box stands through them and through the key's release, and a fresh press
// of the key then answers it.
void TestMessageBox::heldKeyAnswersNothing()
{
    QFETCH(int, key);
    QFETCH(int, style);
    QFETCH(test::Repeats, repeats);
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    bool stood = false;
    QAbstractButton *focused = nullptr;
    const MessageAnswer given = answer(style, [&](QMessageBox *box) {
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == box);
        focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        QVERIFY(focused);
        test::KeyboardPerson person;
        for (int i = 0; i < 5; ++i)
            person.keyRepeat(key, repeats);
        person.keyUp(key);
        person.start();
        QTRY_VERIFY_WITH_TIMEOUT(person.finished() || !box->isVisible(), 20000);
        stood = box->isVisible() && QApplication::activeModalWidget() == box;
        // Pressed afresh, the key answers.
        QTest::keyClick(focused, Qt::Key(key), modifiers);
    });
    QVERIFY(stood);
    QVERIFY(focused);
    // The fresh press answered with the button that had the focus: the
    // default one.
    const MessageAnswer expected =
        style == kStyleExclamationYesNoCancel || style == kStyleExclamationYesKeepBothNoCancel ? MessageAnswer::Cancel
                                                                                               : MessageAnswer::Ok;
    QCOMPARE(int(given), int(expected));
}

void TestMessageBox::aLongTextStaysOnTheScreen_data()
{
    QTest::addColumn<qreal>("points"); // the desktop's font; 0: as it is
    QTest::addColumn<int>("lines");
    QTest::newRow("a short text") << 0.0 << 3;
    QTest::newRow("a long text") << 0.0 << 120;
    QTest::newRow("a long text at 20 pt") << 20.0 << 60;
}

// However long its text and large the desktop's font, a box stands wholly
// on the screen with its buttons; a text the screen cannot hold scrolls to
// its end inside the box.
void TestMessageBox::aLongTextStaysOnTheScreen()
{
    QFETCH(qreal, points);
    QFETCH(int, lines);
    const QFont desktopFont = QApplication::font();
    const auto restore = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    if (points > 0) {
        QFont font = desktopFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("Line %1 of what the box has to say, long enough to be wrapped once or twice by "
                               "the box at its width.").arg(i);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    bool onScreen = false;
    bool buttonShows = false;
    bool scrolls = false;
    answer(
        kStyleExclamationOkCancel,
        [&](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            onScreen = room.contains(box->frameGeometry());
            QAbstractButton *cancel = box->button(QMessageBox::Cancel);
            buttonShows = box->rect().contains(QRect(cancel->mapTo(box, QPoint(0, 0)), cancel->size()));
            auto *area = box->findChild<QScrollArea *>();
            scrolls = area && area->verticalScrollBar()->maximum() > 0;
        },
        text.join(QLatin1Char('\n')));
    QVERIFY(onScreen);
    QVERIFY(buttonShows);
    QCOMPARE(scrolls, lines > 60 || points > 0);
}

void TestMessageBox::eachLineShowsWholeWhereTheScreenHoldsIt_data()
{
    QTest::addColumn<qreal>("points"); // the desktop's font; 0: as it is
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("whole");
    const QString entry = QStringLiteral("\u2022 Teenage Mutant Ninja Turtles II: The Arcade Game | Ultra Games | "
                                         "Dec. 1990 | Cart & Manual | Dediredo | Dec. 19, 2026 | ");
    QTest::newRow("a long line") << 0.0 << entry + entry << true;
    QTest::newRow("a long line at 20 pt") << 20.0 << entry + entry << true;
    // A character beyond the basic plane takes two of the string's places:
    // a line that ends in one still shows whole where it wraps whole.
    const QString game = QString::fromUtf8("\xF0\x9F\x8E\xAE");
    QTest::newRow("a long line ending in an emoji") << 0.0 << entry + entry + game << true;
    QTest::newRow("a long line ending in an emoji at 20 pt") << 20.0 << entry + entry + game << true;
    QTest::newRow("a line of some thousand characters") << 0.0 << entry.repeated(25) << true;
    QTest::newRow("a line the screen cannot hold") << 0.0 << entry.repeated(1000) << false;
    QTest::newRow("a line without a blank the screen cannot hold") << 0.0 << QString(100000, u'x') << false;
}

// A question names a list's line whole, wrapped at the box's width, where
// the screen holds it so; only a line too long for the screen is cut, to
// what the screen holds, and ends in "…". The box stands wholly on the
// screen either way.
void TestMessageBox::eachLineShowsWholeWhereTheScreenHoldsIt()
{
    QFETCH(qreal, points);
    QFETCH(QString, line);
    QFETCH(bool, whole);
    const QFont desktopFont = QApplication::font();
    const auto restore = qScopeGuard([&desktopFont] { QApplication::setFont(desktopFont); });
    if (points > 0) {
        QFont font = desktopFont;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    const QString text = QStringLiteral("You're about to delete your lists and replace them with your backups.\r\n\r\n"
                                        "NES.txt holds 1 line that its backup does not:\r\n") +
                         line;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QString shown;
    bool onScreen = false;
    answer(
        kStyleExclamationOkCancel,
        [&](QMessageBox *box) {
            QVERIFY(QTest::qWaitForWindowExposed(box));
            onScreen = room.contains(box->frameGeometry());
            auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            shown = label->text().split(QLatin1Char('\n')).value(3);
        },
        text);
    QVERIFY(onScreen);
    if (whole) {
        QCOMPARE(shown, line);
    } else {
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown.right(20)));
        QVERIFY(line.startsWith(shown.chopped(1)));
        // Cut where the screen ends, not at some count of characters.
        QVERIFY2(shown.size() > 2000 && shown.size() < line.size(), qPrintable(QString::number(shown.size())));
    }
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
