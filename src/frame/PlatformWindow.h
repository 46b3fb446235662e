#pragma once

#include <QDateTime>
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

    // The window's load: centres the window, seeds the clock and the launch
    // counters, then loads the pages from their files.
    void load();

    // Writes every page's launch and now boxes and, on the console window,
    // the fact labels, and the clock and the seven counters as they stand
    // now; from then on the clock timer keeps up to date what can be seen.
    void SeedLaunchCounters();

public slots:
    // One tick of the clock timer, on the second: the clock and the counters
    // that can be seen, each only where its text changes; then the next tick
    // is set for the next whole second, as long as any of them can be seen.
    // A clock or counter out of sight is written when it shows again.
    void ClockTick();

signals:
    void switchRequested();
    void amiiboRequested();
    void helpRequested();

private:
    struct Counter {
        const LaunchDate *row = nullptr;
        QDateTime launch; // read from the launch box when seeded
        QLineEdit *launchBox = nullptr;
        QLineEdit *nowBox = nullptr;
        QLabel *counterLabel = nullptr;
        QLabel *factLabel = nullptr;
    };

    bool eventFilter(QObject *watched, QEvent *event) override;

    void buildHomeTab(QWidget *home);
    void addCounters(PlatformPage *page);
    // Whether the user can see the widget: shown, and its window not
    // minimized.
    bool canBeSeen(const QWidget *widget) const;
    bool anyCanBeSeen() const;
    void showClock(const QDateTime &now);
    void showCounter(const Counter &counter, const QDateTime &now);
    // Sets the next tick for the next whole second after `now` while the
    // clock or a counter can be seen; else stops the timer.
    void planNextTick(const QDateTime &now);

    WindowKind m_kind;
    QTabWidget *m_tabs = nullptr;
    WindowPages *m_pages = nullptr;
    MusicPlayer *m_music = nullptr;
    QTimer *m_clockTimer = nullptr;
    QLabel *m_clock = nullptr;
    QList<Counter> m_counters;
};

} // namespace hoardlin
