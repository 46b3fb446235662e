#pragma once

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
//   control tells in the toolkit's units, scaled from its screen's corner;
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
// Once a program, after its QApplication is made: the answers are taken
// over from the bridge each time accessibility turns on, before any client
// can ask.
void tellScreenReadersScreenPixels();

} // namespace hoardlin
