#pragma once

#include <QList>
#include <QWidget>

#include "collection/PageSpec.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace hoardlin {

class MusicPlayer;
class PlatformPage;
class WindowPages;
struct LaunchDate;

// One platform window ("Hoardlin" for the home consoles, "Handheld" for the
// handhelds): the tab strip with the home tab and the seven pages, the music
// player, the clock and the launch counters.
class PlatformWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlatformWindow(WindowKind kind, QWidget *parent = nullptr);
    ~PlatformWindow() override;

    WindowKind kind() const { return m_kind; }
    QTabWidget *tabs() const { return m_tabs; }
    WindowPages *windowPages() const { return m_pages; }
    MusicPlayer *music() const { return m_music; }
    QTimer *clockTimer() const { return m_clockTimer; }
    QLabel *clockLabel() const { return m_clock; }

    // The window's load: centres the window, starts the clock and seeds the
    // launch counters, then loads the pages from their files.
    void load();

    // Starts the clock timer (100 ms) and writes every page's launch and now
    // boxes and, on the console window, the fact labels.
    void SeedLaunchCounters();

public slots:
    // One tick of the clock timer: the clock and all seven counters.
    void ClockTick();

signals:
    void switchRequested();
    void amiiboRequested();
    void helpRequested();

private:
    struct Counter {
        const LaunchDate *row = nullptr;
        QLineEdit *launchBox = nullptr;
        QLineEdit *nowBox = nullptr;
        QLabel *counterLabel = nullptr;
        QLabel *factLabel = nullptr;
    };

    void buildHomeTab(QWidget *home);
    void addCounters(PlatformPage *page);

    WindowKind m_kind;
    QTabWidget *m_tabs = nullptr;
    WindowPages *m_pages = nullptr;
    MusicPlayer *m_music = nullptr;
    QTimer *m_clockTimer = nullptr;
    QLabel *m_clock = nullptr;
    QList<Counter> m_counters;
};

} // namespace hoardlin
