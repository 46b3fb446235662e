#pragma once

namespace hoardlin {

class PlatformPage;

// The page commands that act on the data files as a whole. The page wires its
// buttons to these.
void createBackup(PlatformPage &page);
void restoreBackup(PlatformPage &page);
void printCollection(PlatformPage &page);
void saveToPhoneOrPc(PlatformPage &page);

} // namespace hoardlin
