// The real message box: which button a plain Enter presses, and that a key
// held down answers nothing.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "platform/MessageBox.h"

using namespace hoardlin;

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void heldKeyAnswersNothing_data();
    void heldKeyAnswersNothing();

private:
    // Shows a box of the style and runs `person` on it once it stands;
    // returns the answer.
    MessageAnswer answer(int style, const std::function<void(QMessageBox *)> &person);
};

MessageAnswer TestMessageBox::answer(int style, const std::function<void(QMessageBox *)> &person)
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
    const MessageAnswer given = service.show(QStringLiteral("Question?"), style, QStringLiteral("Title"));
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

void TestMessageBox::heldKeyAnswersNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("style");
    for (const auto &[name, key] : {std::pair{"Return", int(Qt::Key_Return)}, std::pair{"Enter", int(Qt::Key_Enter)},
                                    std::pair{"Space", int(Qt::Key_Space)}}) {
        QTest::addRow("%s on OK", name) << key << int(kStyleInformation);
        QTest::addRow("%s on OK and Cancel", name) << key << int(kStyleExclamationOkCancel);
        QTest::addRow("%s on Yes, No and Cancel", name) << key << int(kStyleExclamationYesNoCancel);
    }
}

// The repeats of a key held down since before the box came reach whatever
// has the focus in it; the box stands through them and through the key's
// release, and a fresh press of the key then answers it.
void TestMessageBox::heldKeyAnswersNothing()
{
    QFETCH(int, key);
    QFETCH(int, style);
    const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
    bool stood = false;
    QAbstractButton *focused = nullptr;
    const MessageAnswer given = answer(style, [&](QMessageBox *box) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && focus->window() == box);
        focused = qobject_cast<QAbstractButton *>(focus);
        QVERIFY(focused);
        for (int i = 0; i < 5; ++i) {
            QTest::simulateEvent(focus, false, key, modifiers, text, true);
            QTest::simulateEvent(focus, true, key, modifiers, text, true);
        }
        QTest::simulateEvent(focus, false, key, modifiers, text, false);
        QCoreApplication::processEvents();
        stood = box->isVisible() && QApplication::activeModalWidget() == box;
        // Pressed afresh, the key answers.
        QTest::keyClick(focus, Qt::Key(key), modifiers);
    });
    QVERIFY(stood);
    QVERIFY(focused);
    // The fresh press answered with the button that had the focus: the
    // default one.
    const MessageAnswer expected = style == kStyleExclamationYesNoCancel ? MessageAnswer::Cancel : MessageAnswer::Ok;
    QCOMPARE(int(given), int(expected));
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
