#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QAbstractButton;
class QProgressBar;

namespace hoardlin {

// The back colour of a button drawn so that its colour shows, with the text
// colour that goes with it.
void paintButton(QAbstractButton *button, const QColor &colour);
QColor buttonColour(const QAbstractButton *button);
// The system's button-face colour, the design colour of most buttons.
QColor buttonFaceColour();

// A window's feedback after an add or a save: every 100 ms the first bar (in
// the window's order) that is not yet full gains 50; the tick after the last
// bar is full ends the run: the bars go back to 0, the button sound plays and
// every Add and Save button of the window gets its caption and colour back.
class FeedbackTimer : public QObject {
    Q_OBJECT
public:
    struct Restore {
        QPointer<QAbstractButton> button;
        QString caption;
        QColor colour; // invalid: the button-face colour
    };

    explicit FeedbackTimer(QObject *parent = nullptr);

    // The bars in the order in which they fill.
    void setBars(const QList<QProgressBar *> &bars);
    void addRestore(QAbstractButton *button, const QString &caption, const QColor &colour = QColor());

    // Starts a run, or lets a running one go on from where its bars stand.
    void start();
    bool isRunning() const { return m_timer.isActive(); }
    int interval() const { return m_timer.interval(); }

public slots:
    // One step of the run.
    void tick();

private:
    QTimer m_timer;
    QList<QPointer<QProgressBar>> m_bars;
    QList<Restore> m_restores;
};

} // namespace hoardlin
