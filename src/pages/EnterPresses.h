#pragma once

namespace hoardlin {

// Enter and the keypad's Enter press the push button that has the focus, in
// every window of the program, as they do on the desktops; the toolkit's
// buttons answer only Space outside a dialog. The toolkit's dialogs keep
// their own rule (Enter presses their default button).
//
// Return, the keypad's Enter and Space press a button once per time the key
// goes down: the repeats of a key held down, marked as repeats or not,
// press no button (see platform/KeyPresses.h, whose watcher this starts).
// Installed once for the whole program; a second call does nothing.
void pressButtonsWithEnter();

} // namespace hoardlin
