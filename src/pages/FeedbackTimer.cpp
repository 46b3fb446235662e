/*
 * Plays a window's feedback after an add or a save: a 100 ms timer steps the bars one at a time,
 * and the first tick that finds every bar past 90 ends the run. It then empties the bars, plays
 * the button sound and gives each button given to addRestore its caption and colour back.
 */
#include "pages/FeedbackTimer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>

#include "pages/ButtonLook.h"
#include "platform/SoundPlayer.h"

namespace hoardlin {

void paintButton(QAbstractButton *button, const QColor &colour)
{
    setBackAndText(button, QPalette::Button, colour);
}

QColor buttonColour(const QAbstractButton *button)
{
    return button->palette().color(QPalette::Button);
}

QColor buttonFaceColour()
{
    return QApplication::palette().color(QPalette::Button);
}

FeedbackTimer::FeedbackTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &FeedbackTimer::tick);
}

void FeedbackTimer::setBars(const QList<QProgressBar *> &bars)
{
    // Held as QPointers, so tick skips a bar deleted meanwhile.
    m_bars.clear();
    for (QProgressBar *bar : bars)
        m_bars.append(bar);
}

void FeedbackTimer::addRestore(QAbstractButton *button, const QString &caption, const QColor &colour)
{
    m_restores.append({button, caption, colour});
}

void FeedbackTimer::start()
{
    // Restarting the countdown only; the bars stay where they stand.
    m_timer.start(100);
}

void FeedbackTimer::tick()
{
    for (const QPointer<QProgressBar> &bar : std::as_const(m_bars)) {
        // A bar at 0 goes to 50, then 100, so it takes two ticks before the next bar moves.
        if (bar && bar->value() <= 90) {
            bar->setValue(bar->value() + 50);
            return;
        }
    }
    m_timer.stop();
    for (const QPointer<QProgressBar> &bar : std::as_const(m_bars)) {
        if (bar)
            bar->setValue(0);
    }
    soundPlayer().play(buttonSoundPath());
    for (const Restore &r : std::as_const(m_restores)) {
        if (!r.button)
            continue;
        r.button->setText(r.caption);
        // An invalid colour stands for the system's button face.
        paintButton(r.button, r.colour.isValid() ? r.colour : buttonFaceColour());
    }
}

} // namespace hoardlin
