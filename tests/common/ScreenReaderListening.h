#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <dlfcn.h>

namespace hoardlin::test {

// One update the program sent a screen reader: the control it came from,
// that control's name, whether the control was showing then (shown, its
// window not minimized), and what the update tells.
struct AccessibilityUpdate {
    QPointer<QObject> from;
    QString name;
    bool showing = false;
    QAccessible::Event type = QAccessible::InvalidEvent;
};

// While the object lives, accessibility is on as when a screen reader's bus
// is (also on the offscreen platform, which has no bus), and every update
// the program sends is recorded here instead of going to the bus.
class ScreenReaderListening {
public:
    ScreenReaderListening()
    {
        m_active = setPlatformAccessibilityActive(true);
        updates().clear();
        m_previous = QAccessible::installUpdateHandler(&record);
    }
    ~ScreenReaderListening()
    {
        QAccessible::installUpdateHandler(m_previous);
        if (m_active)
            setPlatformAccessibilityActive(false);
    }
    ScreenReaderListening(const ScreenReaderListening &) = delete;
    ScreenReaderListening &operator=(const ScreenReaderListening &) = delete;

    // Whether accessibility could be turned on; updates come only then.
    bool active() const { return m_active && QAccessible::isActive(); }

    static QList<AccessibilityUpdate> &updates()
    {
        static QList<AccessibilityUpdate> list;
        return list;
    }

private:
    static void record(QAccessibleEvent *event)
    {
        QObject *object = event->object();
        auto *widget = qobject_cast<QWidget *>(object);
        updates().append({object, object ? object->objectName() : QString(),
                          widget && widget->isVisible() && !widget->window()->isMinimized(), event->type()});
    }

    // What a screen reader's bus does to the platform's accessibility: Qt
    // sends updates only while it is active, and offers no public call for
    // it; its exported calls are used here.
    static bool setPlatformAccessibilityActive(bool active)
    {
        void *const *integration =
            static_cast<void *const *>(dlsym(RTLD_DEFAULT, "_ZN22QGuiApplicationPrivate20platform_integrationE"));
        const auto accessibility = reinterpret_cast<void *(*)(const void *)>(
            dlsym(RTLD_DEFAULT, "_ZNK20QPlatformIntegration13accessibilityEv"));
        const auto setActive =
            reinterpret_cast<void (*)(void *, bool)>(dlsym(RTLD_DEFAULT, "_ZN22QPlatformAccessibility9setActiveEb"));
        if (!integration || !*integration || !accessibility || !setActive)
            return false;
        void *platform = accessibility(*integration);
        if (!platform)
            return false;
        setActive(platform, active);
        return true;
    }

    bool m_active = false;
    QAccessible::UpdateHandler m_previous = nullptr;
};

} // namespace hoardlin::test
