#pragma once

class QEvent;
class QKeyEvent;

namespace hoardlin {

// Return, the keypad's Enter and Space, each with a place of its own in a
// record of the three (0 to 2); -1 for any other key.
int keySlotOf(int key);

// A key going down, coming up, or the shortcut check before a press.
bool isKeyEvent(const QEvent *event);

// Return, the keypad's Enter and Space act once per time the key goes down,
// decided here rather than by the toolkit's repeat mark alone. A key held
// down repeats: on Wayland, Windows and the Mac every repeat is marked; X
// sends each repeat as a release and a press that carry one time stamp, and
// the toolkit marks them only when both have reached the program before it
// looks, so on a busy machine many come unmarked.
//
// One rule for every window system: a release and a press of a key with one
// time stamp are a repeat, marked or not. Every key event carries the time
// stamp the window system gave it (where a screen reader listens, the keys
// it passes on are the window system's events themselves, see
// ScreenReaderKeys.h); an event a program makes with none is judged by its
// mark alone. Each key has a record of its own: Return, the keypad's Enter
// and Space never pair with one another.

// True when a press (or a release, or the shortcut check before a press) of
// Return, the keypad's Enter or Space is the key held down rather than the
// key going down (or up). Any other key is judged by its mark. A release is
// a repeat only where it is marked: whether a press with its time stamp
// follows is told by what comes next.
bool isKeyRepeat(const QKeyEvent *event);

} // namespace hoardlin
