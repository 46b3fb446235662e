#include "frame/LinkLabel.h"

#include <QMouseEvent>
#include <QUrl>

#include "platform/UrlOpener.h"

namespace hoardlin {

LinkLabel::LinkLabel(const QString &objectName, const QString &address, QWidget *parent)
    : QLabel(parent)
    , m_address(address)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &LinkLabel::clicked, this, [this] { OpenInBrowser(m_address); });
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void OpenInBrowser(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid())
        urlOpener().open(url);
}

} // namespace hoardlin
