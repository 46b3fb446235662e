#pragma once

#include <optional>

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QScrollArea;
class QWidget;

namespace hoardlin {

// Every window of the program stands wholly on the screen it opens on, at
// any text size and scale. A window of fixed layout draws its controls on a
// canvas of the designed size; where the screen's available area holds the
// whole canvas the window is exactly that size, else it takes the largest
// size the area holds and scrolls the canvas, so that every control can
// still be reached (Tab scrolls the focused one into view).

// Puts the canvas (its size fixed to the design, its controls placed on it)
// into the window, in a scroll area without a frame or a back of its own,
// and fits the window to the screen it would open on. Returns the scroll
// area.
QScrollArea *holdCanvas(QWidget *window, QWidget *canvas);

// The canvas holdCanvas put into the window, if any (found without a
// search through the window's controls).
QWidget *canvasOf(const QWidget *window);

// The room the window's frame takes around it: the frame the window system
// gave it once shown, else a title bar above and a thin edge on the other
// sides (none for a window without a frame).
QMargins frameAround(const QWidget *window);

// The screen a window opens on: the one under the middle of its place
// (`at`, the place its frame would take, when given; else its place now),
// else the primary screen.
QScreen *screenFor(const QWidget *window, const std::optional<QRect> &at = std::nullopt);

// The window's size for a canvas of `designed` size on an available area
// of `room` (the frame already taken off): the designed size where it fits,
// else the largest size the room holds, with room for a scroll bar of
// `scrollBar` pixels where the other side scrolls and the room allows it.
QSize fittedSize(const QSize &designed, const QSize &room, int scrollBar);

// Fits the window (one made by holdCanvas) to the available area of its
// screen, then places it wholly on that area: its frame's top-left at `at`
// where given (else where it stands), moved as little as it must.
void fitOnScreen(QWidget *window, const std::optional<QPoint> &at = std::nullopt);

// The same for the centre of the screen's available area.
void centreOnScreen(QWidget *window);

} // namespace hoardlin
