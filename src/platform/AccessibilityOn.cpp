/*
 * Runs a callback whenever the toolkit's accessibility becomes active, through an activation
 * observer that is a child of the given owner. The observer registers itself when constructed and
 * unregisters when destroyed, so it ends with its owner.
 */
#include "platform/AccessibilityOn.h"

#include <QAccessible>
#include <QObject>
#include <QPointer>

namespace hoardlin {
namespace {

class AccessibilityOnObserver : public QObject, public QAccessible::ActivationObserver {
public:
    AccessibilityOnObserver(QObject *owner, std::function<void()> action)
        : QObject(owner)
        , m_action(std::move(action))
    {
        QAccessible::installActivationObserver(this);
        if (QAccessible::isActive())
            accessibilityActiveChanged(true);
    }
    ~AccessibilityOnObserver() override { QAccessible::removeActivationObserver(this); }

    void accessibilityActiveChanged(bool active) override
    {
        if (!active)
            return;
        m_action();
        // The QPointer skips the queued second run if the observer was destroyed in the meantime.
        QMetaObject::invokeMethod(this, [self = QPointer<AccessibilityOnObserver>(this)] {
            if (self)
                self->m_action();
        }, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_action;
};

} // namespace

void callWhenAccessibilityTurnsOn(QObject *owner, std::function<void()> action)
{
    // A null owner installs nothing.
    if (owner)
        new AccessibilityOnObserver(owner, std::move(action));
}

} // namespace hoardlin
