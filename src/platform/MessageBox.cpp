#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QMessageBox>
#include <QPointer>

#include "platform/KeyPresses.h"

namespace hoardlin {

namespace {

// A key held down answers nothing: the repeats of Return, Enter and Space
// stop wherever they reach the box (its buttons, its text, the box itself),
// so a key that was down before the box came (the one whose press opened
// it, say) cannot answer it; its release presses no button its press did
// not reach.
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
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return isKeyRepeat(key);
        default:
            return false;
        }
    }
};

void ignoreHeldKeys(QMessageBox *box)
{
    recordKeyPresses();
    auto *guard = new HeldKeyGuard(box);
    box->installEventFilter(guard);
    for (QWidget *child : box->findChildren<QWidget *>())
        child->installEventFilter(guard);
}

// A text taller than the screen's available area holds scrolls inside
// the box, so that the box, its buttons and its title bar stay on the
// screen at any text size.
void fitTextOnScreen(QMessageBox *box)
{
    const QWidget *over = box->parentWidget();
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    if (!screen || !label || !grid)
        return;
    const QRect room = screen->availableGeometry();
    // The width the box wraps its text at.
    const int width = qMin(room.width() / 2, 500);
    label->setWordWrap(true);
    const QFontMetrics metrics(box->font());
    // A title bar, the buttons, the margins.
    const int around = 5 * metrics.height() + 80;
    const int height = room.height() - around;
    if (label->heightForWidth(width) <= height)
        return;
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("MessageTextArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delete grid->replaceWidget(label, area);
    area->setWidget(label);
    const int scrollBar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
    area->setFixedSize(width + scrollBar, qMax(metrics.height() * 3, height));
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
        fitTextOnScreen(box);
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
        fitTextOnScreen(box);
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
