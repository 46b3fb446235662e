#include "frame/Frame.h"

#include <QCloseEvent>
#include <QTabWidget>

#include "pages/AmiiboWindow.h"
#include "pages/WindowPages.h"
#include "frame/AboutWindow.h"
#include "frame/Accessibility.h"
#include "frame/MusicPlayer.h"
#include "frame/PlatformWindow.h"
#include "frame/SplashWindow.h"

namespace hoardlin {

Frame::Frame()
{
    announceWindowsAsWindows();
}

Frame::~Frame()
{
    m_ending = true;
    delete m_splash.data();
    delete m_amiibo.data();
    delete m_about.data();
    delete m_handheld.data();
    delete m_hoardlin.data();
}

void Frame::start()
{
    m_splash = new SplashWindow;
    m_splash->installEventFilter(this);
    connect(m_splash, &SplashWindow::finished, this, &Frame::splashFinished);

    loadPlatformWindow(WindowKind::Consoles)->hide();
    loadPlatformWindow(WindowKind::Handhelds)->hide();
    loadAbout()->hide();
    m_splash->writeLabels();
    m_splash->showAndStart();
}

PlatformWindow *Frame::platformWindow(WindowKind kind) const
{
    return kind == WindowKind::Consoles ? m_hoardlin.data() : m_handheld.data();
}

PlatformWindow *Frame::loadPlatformWindow(WindowKind kind)
{
    QPointer<PlatformWindow> &slot = kind == WindowKind::Consoles ? m_hoardlin : m_handheld;
    if (slot)
        return slot;
    auto *window = new PlatformWindow(kind);
    slot = window;
    window->installEventFilter(this);
    connect(window, &PlatformWindow::switchRequested, this, [this, kind] { switchFrom(kind); });
    connect(window, &PlatformWindow::helpRequested, this, [this, kind] { helpFrom(kind); });
    connect(window, &PlatformWindow::amiiboRequested, this, [this, kind] { openAmiiboFrom(kind); });
    window->load();
    if (kind == WindowKind::Consoles)
        loadAmiibo()->loadCollection();
    return window;
}

AboutWindow *Frame::loadAbout()
{
    if (!m_about) {
        m_about = new AboutWindow;
        m_about->installEventFilter(this);
    }
    return m_about;
}

AmiiboWindow *Frame::loadAmiibo()
{
    if (!m_amiibo) {
        m_amiibo = new AmiiboWindow;
        m_amiibo->installEventFilter(this);
        // It opens beside the console window, over its right part.
        if (m_hoardlin) {
            const QPoint at = m_hoardlin->pos();
            m_amiibo->move(at.x() + int(m_hoardlin->width() / 1.91), at.y() + m_hoardlin->height() / 12);
        }
    }
    return m_amiibo;
}

void Frame::splashFinished()
{
    closeFromCode(m_splash);
    m_splash = nullptr;
    loadPlatformWindow(WindowKind::Consoles)->show();
}

void Frame::switchFrom(WindowKind kind)
{
    PlatformWindow *from = loadPlatformWindow(kind);
    PlatformWindow *to =
        loadPlatformWindow(kind == WindowKind::Consoles ? WindowKind::Handhelds : WindowKind::Consoles);
    from->hide();
    to->show();
    from->music()->StopMusic();
    to->move(from->pos());
}

void Frame::helpFrom(WindowKind kind)
{
    PlatformWindow *caller = loadPlatformWindow(kind);
    AboutWindow *about = loadAbout();
    about->show();
    about->raise();
    caller->music()->StopMusic();
    about->move(caller->pos());
}

void Frame::openAmiiboFrom(WindowKind kind)
{
    PlatformWindow *caller = loadPlatformWindow(kind);
    loadAmiibo()->openFrom(caller);
}

void Frame::reloadPlatformWindow(WindowKind kind, int tabInFront)
{
    closeFromCode(platformWindow(kind));
    PlatformWindow *window = loadPlatformWindow(kind);
    window->tabs()->setCurrentIndex(tabInFront);
    window->show();
}

void Frame::reloadConsolesAndAmiibo()
{
    closeFromCode(m_amiibo);
    closeFromCode(m_hoardlin);
    PlatformWindow *window = loadPlatformWindow(WindowKind::Consoles);
    window->show();
    loadAmiibo()->show();
}

QStringList Frame::unsavedTextsLostByReload(WindowKind kind) const
{
    QStringList lost;
    if (PlatformWindow *window = platformWindow(kind))
        lost = window->windowPages()->unsavedTexts();
    // The console window's load fills the amiibo window's view afresh.
    if (kind == WindowKind::Consoles && m_amiibo && m_amiibo->viewHoldsUnsavedText())
        lost << m_amiibo->windowTitle();
    return lost;
}

// A close the program makes: the window goes, nothing else happens. The
// widget is destroyed once control is back in the event loop, since the
// request may come from one of its own controls.
void Frame::closeFromCode(QWidget *window)
{
    if (!window)
        return;
    if (m_splash == window)
        m_splash = nullptr;
    if (m_hoardlin == window)
        m_hoardlin = nullptr;
    if (m_handheld == window)
        m_handheld = nullptr;
    if (m_about == window)
        m_about = nullptr;
    if (m_amiibo == window)
        m_amiibo = nullptr;
    window->removeEventFilter(this);
    window->close();
    window->deleteLater();
}

void Frame::endProgram()
{
    m_ending = true;
    for (QWidget *window : {static_cast<QWidget *>(m_splash.data()), static_cast<QWidget *>(m_hoardlin.data()),
                            static_cast<QWidget *>(m_handheld.data()), static_cast<QWidget *>(m_about.data()),
                            static_cast<QWidget *>(m_amiibo.data())})
        closeFromCode(window);
    emit ended();
}

bool Frame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Close || m_ending)
        return QObject::eventFilter(watched, event);
    if (watched == m_hoardlin || watched == m_handheld) {
        // The user closed a platform window (a close from code never gets
        // here): every window closes and the program ends.
        endProgram();
    } else if (watched == m_about || watched == m_amiibo) {
        // The help and amiibo windows close alone; the next request loads
        // them again.
        auto *window = static_cast<QWidget *>(watched);
        if (m_about == window)
            m_about = nullptr;
        else
            m_amiibo = nullptr;
        window->removeEventFilter(this);
        window->deleteLater();
    } else if (watched == m_splash) {
        // The splash has no close box; it goes when its bar is full, which
        // is also what shows the console window.
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace hoardlin
