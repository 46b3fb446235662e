#pragma once

#include <QPointer>
#include <QWidget>

namespace hoardlin {

// A plain mark around the control that has the keyboard focus, in every
// window of the program: a band in the colour scheme's highlight colour
// between a black line and a white one, just outside the control, so that
// it shows on a small coloured box, a button, a link and the current tab of
// a tab strip alike, on a light scheme and a dark one, whatever lies around. The styles' own marks (a faint line, a 1-pixel
// border, nothing at all on a label) are hard to see. Like those, it shows
// once the focus has moved by the keyboard, and goes on a click.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    // Starts following the focus, once for the whole program.
    static void install();
    // The ring in the window of `widget`, if one was made there.
    static FocusRing *of(const QWidget *widget);

    static constexpr int kWidth = 4;

    // The control the ring stands around, while it shows.
    QWidget *target() const { return m_target; }
    // Where the control (or a tab strip's current tab) is, in the window.
    QRect targetRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class FocusRingFollower;
    explicit FocusRing(QWidget *host);
    static QWidget *hostIn(QWidget *window);
    void follow(QWidget *target);
    void place();

    QPointer<QWidget> m_target;
};

} // namespace hoardlin
