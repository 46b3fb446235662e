#include "disk/Sync.h"

#include <cerrno>
#include <unistd.h>

#include "disk/Folder.h"

namespace hoardlin {
namespace {

SyncCall &syncCall()
{
    static SyncCall call = &::fdatasync;
    return call;
}

FolderSyncCall &folderSyncCall()
{
    static FolderSyncCall call = &::fsync;
    return call;
}

} // namespace

int syncData(int handle)
{
    return syncCall()(handle);
}

int syncFolderEntries(int handle)
{
    return folderSyncCall()(handle);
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
        if (unreadableIsSynced && errno == EACCES)
            return true;
        *reason = qt_error_string(errno);
        return false;
    }
    return folderSynced(folder.get(), reason);
}

void SetSyncCallForTesting(SyncCall call)
{
    syncCall() = call ? call : &::fdatasync;
}

void SetFolderSyncCallForTesting(FolderSyncCall call)
{
    folderSyncCall() = call ? call : &::fsync;
}

} // namespace hoardlin
