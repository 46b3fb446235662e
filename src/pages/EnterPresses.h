#pragma once

namespace hoardlin {

// Enter and the keypad's Enter press the push button that has the focus, in
// every window of the program, as they do on the desktops; the toolkit's
// buttons answer only Space outside a dialog. The toolkit's dialogs keep
// their own rule (Enter presses their default button).
//
// Return, the keypad's Enter and Space press a button once per time the key
// goes down: the repeats of a key held down, marked as repeats or not,
// press no button (see platform/KeyPresses.h, which judges them, and
// watchKeyPresses).
// Installed once for the whole program; a second call does nothing.
void pressButtonsWithEnter();

// A watcher, one for the whole program, sees every press and release of
// these keys as it reaches a widget, before the program's other filters:
// - A key does something only in the window it went down in: its repeats
//   reach nothing in another window (a question it opened, the window that
//   comes when one closes, one that appeared while it was down).
// - A button acts on Space's release. A release known to be the key held
//   down (marked) reaches no button. A release of Space that would press a
//   button waits, briefly, for the press that may pair with it: paired, the key is still down and
//   neither reaches the button; else (the next key or mouse press, or the
//   short wait ends) the button gets its release. So a button held down
//   with Space is pressed once, when the key comes up.
// Within the window a key went down in, the repeats go on: what a button or
// a dialog does with them is theirs to decide (see isKeyRepeat).
// Starts the watcher, or puts it back in front of filters installed since;
// call after installing a filter that acts on these keys. (A screen
// reader's keep of a key comes before: see platform/ScreenReaderKeys.h.)
void watchKeyPresses();

} // namespace hoardlin
