#pragma once

class QKeyEvent;

namespace hoardlin {

// Return, the keypad's Enter and Space act once per time the key goes down,
// decided here rather than by the toolkit's repeat mark alone. A key held
// down repeats: on Wayland, Windows and the Mac every repeat is marked; X
// sends each repeat as a release and a press that carry one time stamp, and
// the toolkit marks them only when both have reached the program before it
// looks, so on a busy machine many come unmarked.
//
// A watcher, one for the whole program, sees every press and release of
// these keys before anything else does:
// - A press that comes marked, or right after a release of the same key
//   with the same time stamp, is the key held down. An event with no time
//   stamp (0, as a program makes them) is judged by its mark alone.
// - A key does something only in the window it went down in: its repeats
//   reach nothing in another window (a question it opened, the window that
//   comes when one closes, one that appeared while it was down).
// - A button acts on Space's release. A release of Space that would press
//   a button waits, briefly, for the press that may pair with it: paired,
//   the key is still down and neither reaches the button; else (the next
//   key or mouse press, or the short wait ends) the button gets its release.
//   So a button held down with Space is pressed once, when the key comes up.
// Within the window a key went down in, the repeats go on: what a button or
// a dialog does with them is theirs to decide (see isKeyRepeat).

// Starts the watcher, or puts it back in front of filters installed since;
// call after installing a filter that acts on these keys.
void watchKeyPresses();

// True when a press (or a release, or the shortcut check before a press) of
// Return, the keypad's Enter or Space is the key held down rather than the
// key going down. Any other key is judged by its mark. A release that is
// not marked is never called a repeat: what follows it decides that, and
// the watcher keeps such a release from a button until it is known.
bool isKeyRepeat(const QKeyEvent *event);

} // namespace hoardlin
