#pragma once

#include <QByteArray>
#include <QString>

// Where tests step into the disk layer: calls made at a moment a test widens
// or acts in, and stand-ins for calls a test makes fail or act as on another
// file system. They are all held by one holder, testSeams(); the program
// runs with every one of them unset, and only tests set them, through the
// calls below (nullptr or false unsets one). CONTRIBUTING.md lists them with
// why each exists.
namespace hoardlin {

// A call with nothing to tell.
using StepCall = void (*)();
// With a part of a path, as the walk joined it.
using WalkLookedAtCall = void (*)(const QByteArray &part);
// Gives a unique ending for a working or copy name.
using UniqueEndingCall = QString (*)();
// With the name a file is to have.
using BeforeNamingCall = void (*)(const QByteArray &name);
// With a folder (its handle) and a name in it.
using WorkingFileCall = void (*)(int folder, const QByteArray &name);
// In place of fdatasync and of a folder's fsync.
using SyncCall = int (*)(int handle);
using FolderSyncCall = int (*)(int handle);
// With a folder (its handle) and which access list is to be read: the
// error to fail the read with, or 0 to read it as usual.
using AccessListReadCall = int (*)(int folder, const char *attribute);

struct TestSeams {
    // The walk has looked at a part of the path and is about to open it
    // (see walkPath).
    WalkLookedAtCall walkLookedAt = nullptr;
    // Unique endings (unset: random ones).
    UniqueEndingCall uniqueEnding = nullptr;
    // A file that makeNamedFile makes has all it is given, and not yet its
    // name.
    BeforeNamingCall beforeNaming = nullptr;
    // makeNamedFile acts as on a file system without O_TMPFILE.
    bool unnamedFilesUnsupported = false;
    // Between the making of a working file and its lock, and between a
    // clean-up's opening of one and its lock.
    WorkingFileCall beforeWorkingFileLocked = nullptr;
    // giveName acts as on a file system that cannot swap two names.
    bool exchangeUnsupported = false;
    // A write lease is refused with this error (unset: 0), as on a file
    // system that grants none (EINVAL), or to a user who is not the file's
    // owner (EACCES).
    int leaseRefusal = 0;
    // A file to be written has been looked at, and is not yet opened.
    StepCall writeLookedAt = nullptr;
    // A file's new bytes are on the disk, right before they take its name
    // (written in place: right before it is cut).
    StepCall beforeReplacing = nullptr;
    // With WriteWay::decidedOn: right after the last look at the old file
    // and before the names swap (where names cannot be swapped, before the
    // old file is moved aside); right after the swap (or the move aside),
    // before what was swapped out is looked at; and, written in place, once
    // the new bytes are written, right before the file is cut.
    StepCall beforeSwap = nullptr;
    StepCall afterSwap = nullptr;
    StepCall beforeCut = nullptr;
    // Where names cannot be swapped: right after the new file took the
    // name, before the old one, moved aside, is looked at again.
    StepCall afterMovedAsideNaming = nullptr;
    // After each step of inheritFrom that changes who may open a new file.
    StepCall newFileStep = nullptr;
    // In place of fdatasync and of a folder's fsync (unset: the real ones).
    SyncCall sync = nullptr;
    FolderSyncCall folderSync = nullptr;
    // Before an access list is read for a question asked of a file or
    // folder (accessListOf): a read that fails.
    AccessListReadCall accessListRead = nullptr;
    // Root's start has looked at its display, and the window system is yet
    // to connect to it (see frame/RootsStart.h).
    StepCall betweenLookAndConnection = nullptr;
};

// The one holder, which the disk layer reads.
const TestSeams &testSeams();

void SetWalkLookedAtCallForTesting(WalkLookedAtCall call);
void SetUniqueEndingCallForTesting(UniqueEndingCall call);
void SetBeforeNamingCallForTesting(BeforeNamingCall call);
void SetUnnamedFilesUnsupportedForTesting(bool unsupported);
void SetBeforeWorkingFileLockedCallForTesting(WorkingFileCall call);
void SetExchangeUnsupportedForTesting(bool unsupported);
void SetLeaseRefusalForTesting(int error);
void SetLookedAtCallForTesting(StepCall call);
void SetBeforeReplacingCallForTesting(StepCall call);
void SetBeforeSwapCallForTesting(StepCall call);
void SetAfterSwapCallForTesting(StepCall call);
void SetAfterMovedAsideNamingCallForTesting(StepCall call);
void SetBeforeCutCallForTesting(StepCall call);
void SetNewFileStepCallForTesting(StepCall call);
void SetSyncCallForTesting(SyncCall call);
void SetFolderSyncCallForTesting(FolderSyncCall call);
void SetAccessListReadCallForTesting(AccessListReadCall call);
void SetBetweenLookAndConnectionCallForTesting(StepCall call);

} // namespace hoardlin
