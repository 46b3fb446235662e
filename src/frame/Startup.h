#pragma once

namespace hoardlin {

class Frame;
class InstanceLock;

// The program's start, up to its event loop: claims the data folder (a second
// copy on the same folder tells the user and ends without touching a file),
// makes the data files a first start needs and starts the windows. False when
// the program is to end at once; the user has been told why.
bool startProgram(InstanceLock &lock, Frame &frame);

} // namespace hoardlin
