/*
 * Keeps the one TestSeams record that the disk layer reads, and a setter for each of its fields.
 * Each setter overwrites its field, so passing nullptr or false sets that seam back to the
 * program's own behaviour. The record is a static inside holder, made on first use, so any code
 * that reads it at any time finds it in place.
 */
#include "disk/TestSeams.h"

namespace hoardlin {
namespace {

TestSeams &holder()
{
    static TestSeams seams;
    return seams;
}

} // namespace

// Only the setters below, through holder, change the record; readers get it as const.
const TestSeams &testSeams()
{
    return holder();
}

void SetWalkLookedAtCallForTesting(WalkLookedAtCall call)
{
    holder().walkLookedAt = call;
}

void SetUniqueEndingCallForTesting(UniqueEndingCall call)
{
    holder().uniqueEnding = call;
}

void SetBeforeNamingCallForTesting(BeforeNamingCall call)
{
    holder().beforeNaming = call;
}

void SetUnnamedFilesUnsupportedForTesting(bool unsupported)
{
    holder().unnamedFilesUnsupported = unsupported;
}

void SetBeforeWorkingFileLockedCallForTesting(WorkingFileCall call)
{
    holder().beforeWorkingFileLocked = call;
}

void SetLeaseRefusalForTesting(int error)
{
    // 0 lets leases be granted as the system decides.
    holder().leaseRefusal = error;
}

void SetExchangeUnsupportedForTesting(bool unsupported)
{
    holder().exchangeUnsupported = unsupported;
}

void SetLookedAtCallForTesting(StepCall call)
{
    holder().writeLookedAt = call;
}

void SetBeforeReplacingCallForTesting(StepCall call)
{
    holder().beforeReplacing = call;
}

void SetBeforeSwapCallForTesting(StepCall call)
{
    holder().beforeSwap = call;
}

void SetAfterSwapCallForTesting(StepCall call)
{
    holder().afterSwap = call;
}

void SetAfterMovedAsideNamingCallForTesting(StepCall call)
{
    holder().afterMovedAsideNaming = call;
}

void SetBeforeCutCallForTesting(StepCall call)
{
    holder().beforeCut = call;
}

void SetNewFileStepCallForTesting(StepCall call)
{
    holder().newFileStep = call;
}

void SetSyncCallForTesting(SyncCall call)
{
    holder().sync = call;
}

void SetFolderSyncCallForTesting(FolderSyncCall call)
{
    holder().folderSync = call;
}

void SetAccessListReadCallForTesting(AccessListReadCall call)
{
    holder().accessListRead = call;
}

void SetBetweenLookAndConnectionCallForTesting(StepCall call)
{
    holder().betweenLookAndConnection = call;
}

} // namespace hoardlin
