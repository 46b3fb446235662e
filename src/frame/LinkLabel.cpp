#include "frame/LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include "pages/Accessible.h"
#include "platform/UrlOpener.h"

namespace hoardlin {
namespace {

class LinkInterface : public QAccessibleWidget {
public:
    explicit LinkInterface(LinkLabel *label)
        : QAccessibleWidget(label, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return spokenText(link()->text());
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
            emit link()->clicked();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    LinkLabel *link() const { return static_cast<LinkLabel *>(widget()); }
};

QAccessibleInterface *linkInterface(const QString &className, QObject *object)
{
    if (className != QLatin1String("hoardlin::LinkLabel"))
        return nullptr;
    return new LinkInterface(static_cast<LinkLabel *>(object));
}

} // namespace

LinkLabel::LinkLabel(const QString &objectName, const QString &address, QWidget *parent)
    : QLabel(parent)
    , m_address(address)
{
    static const bool readAsLinks = [] {
        QAccessible::installFactory(linkInterface);
        return true;
    }();
    Q_UNUSED(readAsLinks);
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &LinkLabel::clicked, this, [this] { OpenInBrowser(m_address); });
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            emit clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void OpenInBrowser(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid())
        urlOpener().open(url);
}

} // namespace hoardlin
