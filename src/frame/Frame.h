#pragma once

#include <QObject>
#include <QPointer>

#include "collection/PageSpec.h"
#include "pages/AmiiboWindow.h"
#include "pages/WindowHost.h"
#include "frame/AboutWindow.h"
#include "frame/PlatformWindow.h"
#include "frame/SplashWindow.h"

namespace hoardlin {

// The program's five windows, each at most once: "frmSplash", "Hoardlin",
// "Handheld", "About" and "Amiibo". A loaded window is a built (perhaps
// hidden) widget; a closed one is destroyed; loading again builds it afresh.
class Frame : public QObject, public WindowHost {
    Q_OBJECT
public:
    Frame();
    ~Frame() override;

    // Start-up: loads "Hoardlin" (and with it "Amiibo"), "Handheld" and
    // "About", all hidden, then shows the splash and starts its bar.
    void start();

    SplashWindow *splash() const { return m_splash; }
    PlatformWindow *hoardlin() const { return m_hoardlin; }
    PlatformWindow *handheld() const { return m_handheld; }
    PlatformWindow *platformWindow(WindowKind kind) const;
    AboutWindow *about() const { return m_about; }
    AmiiboWindow *amiibo() const { return m_amiibo; }

    // Home-tab commands of a platform window.
    void switchFrom(WindowKind kind);
    void helpFrom(WindowKind kind);
    void openAmiiboFrom(WindowKind kind);

    // WindowHost
    void reloadPlatformWindow(WindowKind kind, int tabInFront) override;
    void reloadConsolesAndAmiibo() override;
    QStringList unsavedTextsLostByReload(WindowKind kind) const override;

signals:
    // The user closed a platform window: every window is closed and the
    // program ends.
    void ended();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PlatformWindow *loadPlatformWindow(WindowKind kind);
    AboutWindow *loadAbout();
    AmiiboWindow *loadAmiibo();
    void splashFinished();
    void closeFromCode(QWidget *window);
    void endProgram();

    QPointer<SplashWindow> m_splash;
    QPointer<PlatformWindow> m_hoardlin;
    QPointer<PlatformWindow> m_handheld;
    QPointer<AboutWindow> m_about;
    QPointer<AmiiboWindow> m_amiibo;
    bool m_ending = false;
};

} // namespace hoardlin
