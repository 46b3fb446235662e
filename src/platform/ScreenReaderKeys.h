#pragma once

namespace hoardlin {

// A screen reader listens to the keyboard through the accessibility
// registry: it is asked about each key before the program acts on it, and
// keeps the keys that are its own commands. The program asks it itself,
// rather than leaving that to the toolkit's accessibility bridge (whose
// answers, when late, are matched to the wrong keys, and whose copies of
// the keys lose their time stamps):
// - Where accessibility is on (the toolkit's bridge on the accessibility
//   bus), each key press and release the window system hands to one of the
//   program's windows is taken before the bridge sees it, by a filter that
//   is put back in front of the bridge's each time accessibility turns on.
// - Where a client listens to keys, the registry is asked about the key
//   (NotifyListenersSync, without waiting), each answer taken as the answer
//   about the key it was asked for. A key the reader kept reaches nothing;
//   one it did not keep goes on to its window as the window system handed
//   it: its time stamp, its repeat mark, its native codes.
// - The keys go on in the order they came: none overtakes one still
//   waiting for its answer. Where no client listens, a key waits only for
//   those before it.
// - A key's shortcuts are tried as it goes on, not before it is asked
//   about: a kept key fires none, one not kept fires them once, in its turn.
// - An answer that has not come within kAnswerWaitMs is given up on: the
//   key goes on, the late answer counts for nothing, and one line, once in
//   the program's life, says so.
// A key the filter passes on is not the window system's own (the toolkit
// marks it as sent by the program), so the bridge leaves it alone: nothing
// is asked twice.
constexpr int kAnswerWaitMs = 1500;

// Starts asking, or puts the filter back in front of the application's
// event filters installed since. Once a program; a later call only moves the
// filter to the front.
void askScreenReaderAboutKeys();

} // namespace hoardlin
