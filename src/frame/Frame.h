#pragma once

#include <QObject>
#include <QPointer>

#include "collection/PageSpec.h"
#include "pages/AmiiboWindow.h"
#include "pages/WindowHost.h"
#include "frame/AboutWindow.h"
#include "frame/PlatformWindow.h"
#include "frame/SplashWindow.h"

class QSessionManager;

namespace hoardlin {

class TypedTextKeeper;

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

    // Every keeper of typed text of the loaded windows (see TypedTextKeeper).
    QList<TypedTextKeeper *> keepers() const;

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
    // Whether a close that ends the program (`ending`), or the amiibo
    // window's alone, may go on: where the views it takes hold text that is
    // not saved, the user is asked (`lead` first, `cancelLine` last) and
    // answers Yes (saved, as Save Changes saves, with its own questions; the
    // close goes on once nothing is left unsaved), No (the close goes on
    // without it; the close lets its kept copies go) or Cancel.
    bool mayClose(bool ending, const QString &lead, const QString &cancelLine);
    // The views a close would take that hold text not saved, as the user
    // knows them.
    QStringList unsavedTextsOf(bool ending) const;
    // A log-out or a shut-down: asks as a close that ends the program asks,
    // where the session manager lets the program ask.
    void sessionEnding(QSessionManager &manager);

    QPointer<SplashWindow> m_splash;
    QPointer<PlatformWindow> m_hoardlin;
    QPointer<PlatformWindow> m_handheld;
    QPointer<AboutWindow> m_about;
    QPointer<AmiiboWindow> m_amiibo;
    bool m_ending = false;
};

} // namespace hoardlin
