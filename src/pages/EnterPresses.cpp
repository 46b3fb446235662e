#include "pages/EnterPresses.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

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
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QPushButton *>(watched);
        // A button that answers Enter itself, or one in a dialog, is left to
        // the toolkit.
        if (!button || !button->hasFocus() || !button->isEnabled() || button->autoDefault()
            || qobject_cast<QDialog *>(button->window()))
            return false;
        // Held down, Enter presses once, as Space does.
        if (!key->isAutoRepeat())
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
}

} // namespace hoardlin
