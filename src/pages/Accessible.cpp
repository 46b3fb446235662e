#include "pages/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace hoardlin {
namespace {

const char *const kReadAsLabel = "hoardlinReadAsLabel";

// A text box that labels: a label by its accessible name, without the text
// and editing a screen reader would otherwise offer.
class LabelInterface : public QAccessibleWidget {
public:
    explicit LabelInterface(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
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

QAccessibleInterface *labelInterface(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->property(kReadAsLabel).toBool())
        return nullptr;
    return new LabelInterface(widget);
}

} // namespace

void readAsLabel(QWidget *widget, const QString &name)
{
    static const bool installed = [] {
        QAccessible::installFactory(labelInterface);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kReadAsLabel, true);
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

} // namespace hoardlin
