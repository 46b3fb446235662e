#pragma once

namespace hoardlin {

class Frame;

// The signals that end a program from outside (SIGTERM, as a log-out or a
// shut-down sends it; SIGHUP, as a closed terminal does; SIGINT, Ctrl+C in
// the terminal) no longer end it at once: what was typed into its views and
// not kept yet is kept first (see TypedTextKeeper), so that the next start
// offers it back, and then the program ends by that same signal, asking
// nothing and saving nothing. The handler only writes the signal's number
// to a pipe; the keeping happens in the event loop, which watches the pipe,
// in whatever loop runs then (a question waiting included). A signal the
// program was started with ignored (SIGHUP under nohup) stays ignored. Set
// once, after the application object is made; `frame` outlives the loop.
void keepTypingOnEndingSignals(Frame &frame);

} // namespace hoardlin
