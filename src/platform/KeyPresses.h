#pragma once

class QEvent;
class QKeyEvent;
class QWindow;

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
// Under X the window system's own word decides: each press and release of
// every key is recorded, with its key code and time stamp, as it comes off
// the X connection, before the toolkit makes a key event of it and before
// anything (a screen reader's bridge) takes that event. A press with the
// time stamp of its key's release just before it is the key held down; any
// other press is the key going down. Each key code has a record of its own:
// Return, the keypad's Enter and Space never pair with one another.
//
// A key event that reaches the program's widgets is matched to that record:
// by its time stamp, or, for a copy without one (a screen reader's bridge
// takes each key event, asks the screen reader, and later posts a copy with
// no time stamp, the mark as it was, to the window the event came to), by
// order: the first event of its kind and key, to that window, not matched
// yet. A copy is given back the time stamp of the event
// it stands for, so that it is judged as that event from then on. Events
// the screen reader keeps (its own commands) never come, and do nothing.
//
// Where there is no such record (Wayland, the offscreen screen, an event a
// program makes), a press that comes marked, or right after a release of the
// same key with the same time stamp, is the key held down; an event with no
// time stamp is judged by its mark alone.

// Starts the record of the window system's key events (where it gives them,
// X); once for the whole program, a second call does nothing.
void recordKeyPresses();

// True when a press (or a release, or the shortcut check before a press) of
// Return, the keypad's Enter or Space is the key held down rather than the
// key going down (or up). Any other key is judged by its mark. A release is
// called a repeat only when the window system has told that its press
// follows; until then what follows it decides (see isKeyUpKnown).
// `cameTo`, where known, is the window a copy came to.
bool isKeyRepeat(const QKeyEvent *event, const QWindow *cameTo = nullptr);

// Whether it is known that a release of Return, the keypad's Enter or Space
// that is not a repeat is the key coming up: what followed it on the X
// connection has been recorded. False where nothing is recorded: the next
// event the program sees decides.
bool isKeyUpKnown(const QKeyEvent *release);

} // namespace hoardlin
