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
// still be reached. Such a window can be resized and maximized by the user;
// where it is larger than the canvas, the canvas stands in its middle.
// Wherever the focus goes by the keyboard (Tab, Shift+Tab, a shortcut, a
// question that gives it back), the window shows the focused control whole
// where it fits (else its top), and as keys act on the control, the caret
// of a text field or the current tab of a tab strip. A click or the wheel
// leaves the view where the user put it.

// The room the desktop's panels leave free on a screen, on a session that
// tells the screen's full size only (the available area is the whole
// screen, as under Wayland): a panel of up to this many pixels, whose edge
// is not known, half of it at the top and half at the bottom.
inline constexpr int kPanelRoom = 48;

// Where the canvas is within this many pixels of fitting a side, it fits:
// the last pixels of the canvas go out of view rather than a scroll bar
// that scrolls by that much.
inline constexpr int kFewPixels = 8;

// Puts the canvas (its size fixed to the design, its controls placed on it)
// into the window, in a scroll area without a frame or a back of its own,
// and fits the window to the screen it would open on. Returns the scroll
// area.
QScrollArea *holdCanvas(QWidget *window, QWidget *canvas);

// The canvas holdCanvas put into the window, if any (found without a
// search through the window's controls).
QWidget *canvasOf(const QWidget *window);

// The room the window's frame takes around it: the frame the window system
// gave it once shown, else the frame the last window shown was given, else
// a title bar above and a thin edge on the other sides (none for a window
// without a frame).
QMargins frameAround(const QWidget *window);

// The screen a window opens on: the one under the middle of its place
// (`at`, the place its frame would take, when given; else its place now),
// else the primary screen.
QScreen *screenFor(const QWidget *window, const std::optional<QRect> &at = std::nullopt);

// Where a window may stand on the screen: its available area, less room
// for a panel (kPanelRoom) where that area is the whole screen.
QRect roomOn(const QScreen *screen);

// A canvas of `designed` size in `room` (a window's inside): the size the
// window takes (the designed size where it fits, else the largest size the
// room holds, with room for a scroll bar of `scrollBar` pixels where the
// other side scrolls and the room allows it), and the sides it scrolls.
struct CanvasFit {
    QSize size;
    bool across = false; // scrolled from side to side
    bool down = false;
    bool scrolls() const { return across || down; }
};
CanvasFit fitCanvas(const QSize &designed, const QSize &room, int scrollBar);

// Fits the window (one made by holdCanvas) to the room on its screen, then
// places it wholly in that room: its frame's top-left at `at` where given
// (else where it stands), moved as little as it must. A maximized window is
// left as the window system made it.
void fitOnScreen(QWidget *window, const std::optional<QPoint> &at = std::nullopt);

// The same for the centre of the screen's room.
void centreOnScreen(QWidget *window);

// Shows `control` in its window's view as the focus shows it: the control
// whole where it fits (with the mark the focus leaves around it), else its
// top; of a text field taller than the view, its caret; of a tab strip, its
// current tab. Nothing happens for a control outside a canvas.
void showInView(QWidget *control);

} // namespace hoardlin
