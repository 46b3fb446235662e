/*
 * Sends every data sync and folder sync through the test seams, falling back to fdatasync and
 * fsync where none is set. Folder sync failures become a reason text for the caller.
 */
#include "disk/Sync.h"

#include <cerrno>
#include <unistd.h>

#include "disk/Folder.h"
#include "disk/TestSeams.h"

namespace hoardlin {
namespace {

} // namespace

int syncData(int handle)
{
    const SyncCall call = testSeams().sync;
    return call ? call(handle) : ::fdatasync(handle);
}

int syncFolderEntries(int handle)
{
    const FolderSyncCall call = testSeams().folderSync;
    return call ? call(handle) : ::fsync(handle);
}

bool folderSynced(int handle, QString *reason)
{
    if (syncFolderEntries(handle) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    *reason = qt_error_string(errno);
    return false;
}

bool heldFolderSynced(int held, QString *reason, bool unreadableIsSynced)
{
    const FileHandle folder = openFolderToRead(held);
    if (!folder.isOpen()) {
        // EACCES is a folder the user may write in but not read.
        if (unreadableIsSynced && errno == EACCES)
            return true;
        *reason = qt_error_string(errno);
        return false;
    }
    return folderSynced(folder.get(), reason);
}

} // namespace hoardlin
