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
//   program's windows is taken before the bridge sees it, by an application
//   event filter that goes in front of every other as each press comes (at
//   the toolkit's shortcut check right before the press, which the bridge's
//   filter lets pass).
// - Where a client listens to keys, the registry is asked about the key
//   (NotifyListenersSync, without waiting), each answer taken as the answer
//   about the key it was asked for. A key the reader kept reaches nothing;
//   one it did not keep goes on to its window as the window system handed
//   it: its time stamp, its repeat mark, its native codes.
// - The registry asks its readers one question at a time, each reader for
//   up to 3 s, and answers "not kept" for a reader that takes longer: its
//   answer is the answer, however late (a reader that takes 2 s a key
//   answers the tenth key typed at once some 20 s on). The program's own
//   wait is a guard against a registry that never answers: longer than the
//   registry's, counted from when the registry could start on the question.
// - A reader that has stopped answering (the guard ended, or the registry
//   answered only after its own wait) costs one wait: the keys after it are
//   still asked about, so that the reader hears them, but go on at once,
//   until every reader answers again (a ping to it) or a reader registers
//   or leaves. One line, once in the program's life, says so.
// - A held key is asked about once: its repeats (marked, or on X a release
//   and a press with one time stamp) are not asked about and go as its
//   press went; its release is told to the reader, and goes as soon as the
//   press's answer is in.
// - The keys go on in the order they came: none overtakes one still
//   waiting for its answer. Where no client listens, a key waits only for
//   those before it.
// - A key's shortcuts are tried as it goes on, not before it is asked
//   about: a kept key fires none, one not kept fires them once, in its turn.
// A key the filter passes on is not the window system's own (the toolkit
// marks it as sent by the program), so the bridge leaves it alone: nothing
// is asked twice.

// Starts asking, once a program: the program's start calls it, right after
// the application object is made.
void askScreenReaderAboutKeys();

} // namespace hoardlin
