#include "pages/PickCombo.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace hoardlin {
namespace {

// A screen reader names a combo by what it is ("Select your game"), its text
// being its value: the toolkit's own reading names an editable combo by its
// text, so a combo showing "• " is read as a bullet. Its children, its list
// and its field, and its actions are those of any combo.
class PickComboInterface : public QAccessibleWidget {
public:
    explicit PickComboInterface(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = combo()->isEditable();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        return s;
    }

    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }

    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *pickComboInterface(const QString &className, QObject *object)
{
    if (className != QLatin1String("hoardlin::PickCombo"))
        return nullptr;
    return new PickComboInterface(static_cast<QComboBox *>(object));
}

} // namespace

PickCombo::PickCombo(QWidget *parent)
    : QComboBox(parent)
{
    static const bool readByName = [] {
        QAccessible::installFactory(pickComboInterface);
        return true;
    }();
    Q_UNUSED(readByName);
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
