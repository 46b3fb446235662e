#include "pages/Accessible.h"
#include "pages/WidgetLife.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFocusEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace hoardlin {
namespace {

// The reading a widget was given, one more than its ReadAs value (0: none).
const char *const kReadAs = "hoardlinReadAs";

// A label or a picture: named by its accessible name, with no text and no
// editing of its own.
class ShownOnlyInterface : public QAccessibleWidget {
public:
    ShownOnlyInterface(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        if (t == QAccessible::Value)
            return QString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        return s;
    }
};

class LinkInterface : public QAccessibleWidget {
public:
    explicit LinkInterface(QLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return spokenText(static_cast<QLabel *>(widget())->text());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString &action) override
    {
        if (action == pressAction())
            QMetaObject::invokeMethod(widget(), "clicked");
        else
            QAccessibleWidget::doAction(action);
    }
};

class ComboInterface : public QAccessibleWidget {
public:
    explicit ComboInterface(QComboBox *combo)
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
        s.expanded = listOpen();
        return s;
    }

    // Its children: its list while the list is open (first, as the
    // toolkit has it), and its field. A closed list is not offered: a
    // screen reader that reads the focused combo would ask for every one of
    // its hundreds of rows, each over its bus, and speak the combo seconds
    // late and the next control not at all.
    int childCount() const override
    {
        if (isBeingTakenApart(combo()))
            return 0;
        return (listOpen() ? 1 : 0) + (combo()->lineEdit() ? 1 : 0);
    }

    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const bool open = listOpen();
        if (open && index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == (open ? 1 : 0) && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || isBeingTakenApart(combo()))
            return -1;
        const bool open = listOpen();
        if (open && child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return open ? 1 : 0;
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
    bool listOpen() const
    {
        const QAbstractItemView *list = isBeingTakenApart(combo()) ? nullptr : combo()->view();
        return list && list->isVisible();
    }
};

// The one factory through which every reading of readAs() is made.
QAccessibleInterface *readingOf(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    const int given = widget->property(kReadAs).toInt();
    if (given <= 0)
        return nullptr;
    switch (ReadAs(given - 1)) {
    case ReadAs::Window:
        return new QAccessibleWidget(widget, QAccessible::Window);
    case ReadAs::Label:
        return new ShownOnlyInterface(widget, QAccessible::StaticText);
    case ReadAs::Picture:
        return new ShownOnlyInterface(widget, QAccessible::Graphic);
    case ReadAs::Link:
        if (auto *label = qobject_cast<QLabel *>(widget))
            return new LinkInterface(label);
        return nullptr;
    case ReadAs::Combo:
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return new ComboInterface(combo);
        return nullptr;
    }
    return nullptr;
}

} // namespace

void readAs(QWidget *widget, ReadAs kind, const QString &name)
{
    static const bool installed = [] {
        QAccessible::installFactory(readingOf);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kReadAs, int(kind) + 1);
    if (!name.isEmpty())
        widget->setAccessibleName(name);
}

void nameTabsForScreenReaders(QTabWidget *tabs)
{
    static const QRegularExpression placingBlanks(QStringLiteral(" {2,}"));
    for (int i = 0; i < tabs->count(); ++i)
        tabs->tabBar()->setAccessibleTabName(i, tabs->tabText(i).trimmed().replace(placingBlanks, QStringLiteral(", ")));
}

QString spokenText(const QString &shown)
{
    static const QRegularExpression bullet(QStringLiteral("^[\\s\u2022]+"));
    QStringList lines;
    for (QString line : shown.split(QLatin1Char('\n'))) {
        line = line.remove(bullet).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString rowTitle(const QString &row)
{
    QString title = row;
    if (title.startsWith(QChar(0x2022)))
        title.remove(0, 1);
    const qsizetype bar = title.indexOf(QLatin1String(" | "));
    if (bar >= 0)
        title.truncate(bar);
    return title.trimmed();
}

namespace {

// Lets a field take a focus given by the keyboard as if given otherwise,
// which selects nothing; the toolkit tells the focus once the field has
// taken it, and the text is selected after that.
class SelectAfterFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || isBeingTakenApart(watched))
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return false;
        auto *field = qobject_cast<QLineEdit *>(watched);
        if (!field)
            return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field, &plain);
        QMetaObject::invokeMethod(
            field,
            [field = QPointer<QLineEdit>(field)] {
                if (field && field->hasFocus() && !field->hasSelectedText())
                    field->selectAll();
            },
            Qt::QueuedConnection);
        return true;
    }
};

} // namespace

void tellFocusBeforeSelection(QLineEdit *field)
{
    field->installEventFilter(new SelectAfterFocus(field));
}

} // namespace hoardlin
