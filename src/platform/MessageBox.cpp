#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

namespace hoardlin {

namespace {

// Swallows the repeats of a key held down (Return, Enter, Space) wherever
// they reach the box: its buttons, its text, the box itself.
class HeldKeyGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease
            && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!key->isAutoRepeat())
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return true;
        default:
            return false;
        }
    }
};

void ignoreHeldKeys(QMessageBox *box)
{
    auto *guard = new HeldKeyGuard(box);
    box->installEventFilter(guard);
    for (QWidget *child : box->findChildren<QWidget *>())
        child->installEventFilter(guard);
}

} // namespace

MessageAnswer QtMessageBoxService::show(const QString &text, int style, const QString &title)
{
    // The box stands over the active window, but never over a splash, which
    // goes on its own time and would take the box with it.
    QWidget *over = QApplication::activeWindow();
    if (over && over->windowType() == Qt::SplashScreen)
        over = nullptr;
    const int buttons = style & ~kSecondButtonDefault;
    const bool secondIsDefault = style & kSecondButtonDefault;
    // Made on the heap and watched: a window closed from code while the box
    // waits takes its boxes with it, and the answer is then Cancel.
    const QPointer<QMessageBox> box = new QMessageBox(
        buttons == kStyleInformation ? QMessageBox::Information : QMessageBox::Warning, title, text, QMessageBox::Ok, over);
    MessageAnswer answer = MessageAnswer::Cancel;
    if (buttons == kStyleExclamationYesNoCancel) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Cancel);
        ignoreHeldKeys(box);
        const int pressed = box->exec();
        if (box && pressed == QMessageBox::Yes)
            answer = MessageAnswer::Yes;
        else if (box && pressed == QMessageBox::No)
            answer = MessageAnswer::No;
    } else {
        const bool withCancel = buttons == kStyleExclamationOkCancel;
        if (withCancel)
            box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(withCancel && secondIsDefault ? QMessageBox::Cancel : QMessageBox::Ok);
        ignoreHeldKeys(box);
        if (box->exec() == QMessageBox::Ok && box)
            answer = MessageAnswer::Ok;
    }
    delete box.data();
    return answer;
}

MessageAnswer ScriptedMessageBoxService::show(const QString &text, int style, const QString &title)
{
    shown.append({text, style, title});
    if (answers.isEmpty())
        return MessageAnswer::Ok;
    return answers.takeFirst();
}

namespace {
MessageBoxService *&current()
{
    static MessageBoxService *service = nullptr;
    return service;
}
} // namespace

MessageBoxService &messageBox()
{
    static QtMessageBoxService qtService;
    MessageBoxService *s = current();
    return s ? *s : qtService;
}

void setMessageBox(MessageBoxService *service)
{
    current() = service;
}

} // namespace hoardlin
