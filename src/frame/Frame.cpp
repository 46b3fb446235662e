#include "frame/Frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QTabWidget>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include "pages/AmiiboWindow.h"
#include "pages/EnterPresses.h"
#include "pages/ScreenFit.h"
#include "pages/TypedTextKeeper.h"
#include "pages/WindowPages.h"
#include "frame/AboutWindow.h"
#include "pages/FocusRing.h"
#include "frame/MusicPlayer.h"
#include "frame/PlatformWindow.h"
#include "frame/SplashWindow.h"
#include "platform/AppInfo.h"
#include "platform/MessageBox.h"

namespace hoardlin {

Frame::Frame()
{
    FocusRing::install();
    pressButtonsWithEnter();
#if QT_CONFIG(sessionmanager)
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &Frame::sessionEnding, Qt::DirectConnection);
#endif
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
        // It opens beside the console window, over its right part, and
        // wholly on the screen.
        if (m_hoardlin) {
            const QPoint at = m_hoardlin->pos();
            fitOnScreen(m_amiibo, QPoint(at.x() + int(m_hoardlin->width() / 1.91), at.y() + m_hoardlin->height() / 12));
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
    fitOnScreen(to, from->pos());
}

void Frame::helpFrom(WindowKind kind)
{
    PlatformWindow *caller = loadPlatformWindow(kind);
    AboutWindow *about = loadAbout();
    about->show();
    about->raise();
    caller->music()->StopMusic();
    fitOnScreen(about, caller->pos());
}

void Frame::openAmiiboFrom(WindowKind kind)
{
    PlatformWindow *caller = loadPlatformWindow(kind);
    AmiiboWindow *amiibo = loadAmiibo();
    amiibo->openFrom(caller);
    // Wherever it was left, it shows wholly on the screen.
    if (amiibo)
        fitOnScreen(amiibo);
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

QList<TypedTextKeeper *> Frame::keepers() const
{
    QList<TypedTextKeeper *> all;
    for (const PlatformWindow *window : {m_hoardlin.data(), m_handheld.data()}) {
        if (window)
            all << window->windowPages()->keepers();
    }
    if (m_amiibo)
        all << m_amiibo->keeper();
    return all;
}

QStringList Frame::unsavedTextsOf(bool ending) const
{
    if (!ending)
        return m_amiibo && m_amiibo->viewHoldsUnsavedText() ? QStringList{m_amiibo->windowTitle()} : QStringList();
    return unsavedTextsLostByReload(WindowKind::Consoles) + unsavedTextsLostByReload(WindowKind::Handhelds);
}

bool Frame::mayClose(bool ending, const QString &lead, const QString &cancelLine)
{
    const QStringList unsaved = unsavedTextsOf(ending);
    if (unsaved.isEmpty())
        return true;
    const QString question =
        lead + QStringLiteral("\n\nThese hold text you typed that is not saved:\n%1\n\n").arg(unsaved.join(u'\n')) +
        (ending ? QStringLiteral("Yes: save it, then end the program.\n"
                                 "No: end the program without saving it; that text is lost.\n")
                : QStringLiteral("Yes: save it, then close the window.\n"
                                 "No: close the window without saving it; that text is lost.\n")) +
        cancelLine;
    switch (messageBox().show(question, kStyleExclamationYesNoCancel, kAppTitle)) {
    case MessageAnswer::Yes:
        for (const PlatformWindow *window : {m_hoardlin.data(), m_handheld.data()}) {
            if (window && ending)
                window->windowPages()->saveUnsavedTexts();
        }
        if (m_amiibo && m_amiibo->viewHoldsUnsavedText())
            m_amiibo->saveChanges();
        // A save that did not go through has told why; the window stays.
        return unsavedTextsOf(ending).isEmpty();
    case MessageAnswer::No:
        return true;
    default:
        return false;
    }
}

void Frame::sessionEnding(QSessionManager &manager)
{
#if QT_CONFIG(sessionmanager)
    // Whatever is answered, or where nothing may be asked, what was typed
    // is on the disk first.
    for (TypedTextKeeper *keeper : keepers())
        keeper->keepNow();
    if (m_ending || unsavedTextsOf(true).isEmpty() || !manager.allowsInteraction())
        return;
    if (mayClose(true, QStringLiteral("The session is ending (a log-out or a shut-down)."),
                 QStringLiteral("Cancel: stop the log-out or shut-down and keep the program open.")))
        endProgram();
    else
        manager.cancel();
    manager.release();
#else
    Q_UNUSED(manager);
#endif
}

// A close the program makes: the window goes, nothing else happens. The
// widget is destroyed once control is back in the event loop, since the
// request may come from one of its own controls. What was kept of the text
// typed into its views goes with it: the user was asked before (a restore
// that reloads a window, an end of the program), or nothing is unsaved.
void Frame::closeFromCode(QWidget *window)
{
    if (!window)
        return;
    if (window == m_hoardlin || window == m_handheld) {
        for (TypedTextKeeper *keeper : static_cast<PlatformWindow *>(window)->windowPages()->keepers())
            keeper->drop();
    } else if (window == m_amiibo) {
        m_amiibo->keeper()->drop();
    }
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
        // here): every window closes and the program ends, once the text
        // typed and not saved is saved or let go.
        if (!mayClose(true, QStringLiteral("Dediredo Hoardlin ends when this window closes."),
                      QStringLiteral("Cancel: keep the program open."))) {
            event->ignore();
            return true;
        }
        endProgram();
    } else if (watched == m_amiibo &&
               !mayClose(false,
                         QStringLiteral("The amiibo window closes, and the next opening shows its list afresh from "
                                        "its file."),
                         QStringLiteral("Cancel: keep the window open."))) {
        event->ignore();
        return true;
    } else if (watched == m_about || watched == m_amiibo) {
        // The help and amiibo windows close alone; the next request loads
        // them again.
        auto *window = static_cast<QWidget *>(watched);
        if (m_about == window) {
            m_about = nullptr;
        } else {
            m_amiibo->keeper()->drop();
            m_amiibo = nullptr;
        }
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
