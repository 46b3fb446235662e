#pragma once

#include <QRect>

class QAccessibleInterface;

namespace hoardlin {

// Where a screen reader, a magnifier or a reader's mouse review is told the
// program's controls and characters stand, on X11, is in the screen's
// pixels, whatever the toolkit's scale factor (a desktop's 144 dpi,
// QT_SCALE_FACTOR): the toolkit's accessibility bridge tells them in the
// toolkit's own units, which the scale factor makes larger than the
// screen's pixels, and takes the points it is asked about in those units.
// - Every control's place (org.a11y.atspi.Component's GetExtents,
//   GetPosition, GetSize) and every character's (org.a11y.atspi.Text's
//   GetCharacterExtents, GetRangeExtents) is answered here, from what the
//   control tells in the toolkit's units, scaled from its screen's corner
//   (a range's from rangePlace(), never a character at a time);
//   a place relative to its window or its parent is that place less the
//   window's or the parent's (the bridge of Debian 12's Qt tells one
//   relative to the parent wrongly).
// - A point asked about (Contains, GetAccessibleAtPoint, GetOffsetAtPoint)
//   is taken back into the toolkit's units and handed to the bridge.
// - Everything else is the bridge's.
// The controls themselves tell their places in the toolkit's units, as the
// toolkit's accessibility interfaces all do.
// On other window systems the bridge's answers stand: a Wayland program
// knows no place on the screen, only its windows' sizes.
//
// Once a program, after its QApplication is made: the bridge's object on
// the accessibility bus is taken over each time accessibility turns on,
// before any client can ask (and again when the bridge makes its connection
// anew, which turns accessibility on again). Where it cannot be (the
// bridge's connection "a11y" or its object not where they stood), the
// bridge's answers stand, and the program says so once, in
// its log's category "hoardlin.screenreader.places" (shown with
// QT_LOGGING_RULES="hoardlin.screenreader.places.debug=true").
void takeOverTheBridgesPlaces();

// A text control that tells where a range of its characters stands from
// its layout's lines at once: a long text told a character at a time, as
// the toolkit's bridge does, costs seconds.
class RangePlaces {
public:
    virtual ~RangePlaces() = default;
    // The smallest rectangle that holds the characters from `start` up to
    // (not including) `end`, in the toolkit's units on the screen; empty
    // where the range holds none.
    virtual QRect rangeRect(int start, int end) const = 0;
};

// Where the characters of `control` from `start` up to `end` (-1: the
// text's end) stand, in the toolkit's units: from the control's lines where
// it tells them (RangePlaces), else each character's place.
QRect rangePlace(QAccessibleInterface *control, int start, int end);

} // namespace hoardlin
