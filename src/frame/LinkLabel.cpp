/*
 * Gives the link label its behavior: a left-button release inside the label, or Enter, Return or
 * Space while it has the focus, emits clicked. The constructor connects clicked to OpenInBrowser
 * with the stored address.
 */
#include "frame/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include "pages/Accessible.h"
#include "platform/KeyPresses.h"
#include "platform/UrlOpener.h"

namespace hoardlin {

LinkLabel::LinkLabel(const QString &objectName, const QString &address, QWidget *parent)
    : QLabel(parent)
    , m_address(address)
{
    readAs(this, ReadAs::Link);
    setObjectName(objectName);
    // Plain text, so a caption is never read as rich text.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &LinkLabel::clicked, this, [this] { OpenInBrowser(m_address); });
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Pressing inside, dragging off and releasing outside the label opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Held down, the key opens the link once.
        if (!isKeyRepeat(event))
            emit clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void OpenInBrowser(const QString &address)
{
    // Strict parsing; an address it rejects opens nothing.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid())
        urlOpener().open(url);
}

} // namespace hoardlin
