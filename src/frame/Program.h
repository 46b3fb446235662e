#pragma once

namespace hoardlin {

// The whole program, as main() runs it once the preinit of root's start
// has run (see frame/RootsStart.h): the start settled, the application
// object made and its connections judged, the windows, the event loop.
// Returns the program's exit status.
int runTheProgram(int argc, char *argv[]);

} // namespace hoardlin
