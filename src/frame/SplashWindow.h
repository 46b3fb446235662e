#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace hoardlin {

// Sends the progress bar its back and bar colours (blue-green-red values).
void SetProgressBarColors(QProgressBar *bar, quint32 backColour, quint32 barColour);

// The splash window ("frmSplash"): the title, the version and a bar that
// fills in ten steps of 200 ms.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);

    QProgressBar *progressBar() const { return m_bar; }
    QTimer *timer() const { return m_timer; }

    // The end of the splash's load: writes the version and product labels and
    // sets the timer's interval.
    void writeLabels();
    // Shows the splash, then starts the timer. A first show of a splash
    // before the event loop runs handles the events that wait (Qt shows a
    // splash at once that way): the notes the loads read then, with any
    // message about them, which waits for its answer inside this show. The
    // bar counts its two seconds from the show's return, so nothing ends the
    // splash while its own show is under way.
    void showAndStart();

public slots:
    // One step of the bar; the step that fills it emits finished().
    void Timer1Tick();

signals:
    void finished();

private:
    QLabel *m_product = nullptr;
    QLabel *m_version = nullptr;
    QProgressBar *m_bar = nullptr;
    QTimer *m_timer = nullptr;
    int m_versionRight = 0;
};

} // namespace hoardlin
