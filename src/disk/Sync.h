#pragma once

#include <QString>

namespace hoardlin {

// Puts a written file's data on the disk (fdatasync): every data sync of
// the program goes through this call. 0, or -1 with errno.
int syncData(int handle);

// Puts a folder's entries (a name just made, renamed or removed) on the disk
// through a handle open for reading (fsync): every folder sync of the
// program goes through this call. 0, or -1 with errno.
int syncFolderEntries(int handle);

// The same, where a file system that cannot sync a folder (EINVAL, EROFS)
// keeps its entries by other means: false, with the system's words in
// *reason, only where the sync failed.
bool folderSynced(int handle, QString *reason);

// The same for a folder held by a handle that opens nothing (O_PATH): it is
// opened through that handle, never by its name. A folder the user may
// write in but not read cannot be opened to be synced: with `unreadableIsSynced`
// it is left to the system.
bool heldFolderSynced(int held, QString *reason, bool unreadableIsSynced = false);

} // namespace hoardlin
