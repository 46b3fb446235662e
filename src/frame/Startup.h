#pragma once

namespace hoardlin {

class Frame;
class InstanceLock;

// The program's start, up to its event loop: claims the data folder (a second
// copy on the same folder tells the user and ends without touching a file; a
// guard that cannot be taken for another reason is told, and the program
// goes on, leaving alone all that earlier writes left), offers back what an
// interrupted save or export left (only while it holds the guard), makes the
// data files a first start needs and starts the windows. False when the program is to
// end at once; the user has been told why.
bool startProgram(InstanceLock &lock, Frame &frame);

} // namespace hoardlin
