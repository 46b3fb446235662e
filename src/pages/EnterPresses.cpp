#include "pages/EnterPresses.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/KeyPresses.h"

namespace hoardlin {
namespace {

class EnterPresser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter && key->key() != Qt::Key_Space)
            return false;
        // Held down, a key presses a button once: its repeats reach none.
        if (qobject_cast<QAbstractButton *>(watched) && isKeyRepeat(key))
            return true;
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        // A button that answers Enter itself, or one in a dialog, is left to
        // the toolkit.
        if (!button || !button->hasFocus() || !button->isEnabled() || button->autoDefault()
            || qobject_cast<QDialog *>(button->window()))
            return false;
        button->click();
        return true;
    }
};

} // namespace

void pressButtonsWithEnter()
{
    static EnterPresser *presser = [] {
        auto *p = new EnterPresser(qApp);
        qApp->installEventFilter(p);
        return p;
    }();
    Q_UNUSED(presser);
    watchKeyPresses();
}

} // namespace hoardlin
