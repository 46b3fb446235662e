#include "pages/PickCombo.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

#include "pages/Accessible.h"

namespace hoardlin {

PickCombo::PickCombo(QWidget *parent)
    : QComboBox(parent)
{
    readAs(this, ReadAs::Combo);
    setEditable(true);
    // Enter must not add the typed text as a row: every position after it
    // would shift.
    setInsertPolicy(QComboBox::NoInsert);
    // A completer rewrites what is typed.
    setCompleter(nullptr);
    // The wheel alone must not give the combo the focus.
    setFocusPolicy(Qt::StrongFocus);
    // A picked row shows from its start: the field leaves its caret at the
    // end of the new text, which scrolls a long row's beginning out of sight.
    connect(this, &QComboBox::activated, this, [this] {
        if (QLineEdit *edit = lineEdit())
            edit->setCursorPosition(0);
    });
}

namespace {

void tellChildrenChanged(QComboBox *combo, bool listWasOpen)
{
    if (QAccessible::isActive() && combo->view()->isVisible() != listWasOpen) {
        QAccessibleEvent event(combo, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

void PickCombo::showPopup()
{
    const bool open = view()->isVisible();
    QComboBox::showPopup();
    tellChildrenChanged(this, open);
}

void PickCombo::hidePopup()
{
    const bool open = view()->isVisible();
    QComboBox::hidePopup();
    tellChildrenChanged(this, open);
}

// Leaving the field with text equal to a row makes the combo select that row
// and report it activated: no pick was made, so nothing hears of it.
void PickCombo::focusOutEvent(QFocusEvent *event)
{
    const QSignalBlocker quiet(this);
    QComboBox::focusOutEvent(event);
}

void PickCombo::keyPressEvent(QKeyEvent *event)
{
    // Enter in the field is the same "row typed, field done" as leaving it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QSignalBlocker quiet(this);
        QComboBox::keyPressEvent(event);
        return;
    }
    QComboBox::keyPressEvent(event);
}

void PickCombo::wheelEvent(QWheelEvent *event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace hoardlin
