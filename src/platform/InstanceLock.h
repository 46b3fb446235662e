#pragma once

#include <optional>

#include <QString>

#include <sys/stat.h>

#include "disk/Handle.h"

namespace hoardlin {

// Keeps a second running copy of the program off a data folder that one copy
// already uses, so that neither writes over the other's lines. The guard is a
// small file in the data folder itself, locked by the running copy; the
// system releases the lock when the copy ends, however it ends (a crash, a
// kill, the machine switched off), so whatever a file left behind holds never
// keeps a later start out. Where the folder is shared over a network, the
// lock reaches the other machines as far as the file system's locks do.
// Every user of the folder takes the same guard: the lock needs only the right
// to read the file, and a guard file a start makes gets the folder's group,
// open to that group where the group may write in the folder, before it has
// its name. A copy of an earlier
// version, which locked the guard another way, is kept apart too. A guard
// that is a link, or another user's file, in a folder of the user's is
// replaced by a proper one; a folder there is renamed (see movedAside()).
class InstanceLock {
public:
    explicit InstanceLock(const QString &dataFolder);
    ~InstanceLock();

    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    enum class Outcome {
        Held,          // this copy holds the folder now
        HeldByAnother, // another running copy holds it
        Failed,        // the guard could not be taken (failure() says why)
    };
    // Takes the guard (makes the data folder where it is missing); held
    // until this object goes.
    Outcome tryLock();

    // The guard file's path.
    QString path() const { return m_path; }
    // Its name in the data folder.
    static QString guardName();

    // After Failed: what could not be done to the guard file, and the
    // system's reason, e.g. "made or opened" and "Read-only file system".
    QString failedStep() const { return m_failedStep; }
    QString failureReason() const { return m_failureReason; }

    // Where a folder stood under the guard's name in a folder of the user's
    // and was renamed so that the guard could be made: its new path (the
    // guard's, ".moved-aside" added, and a number where that is taken).
    // Empty where none was.
    QString movedAside() const { return m_movedAside; }

private:
    Outcome fail(const QString &step, int error);

    // One try: nothing where what stood under the guard's name changed
    // meanwhile, so that it is to be tried again.
    std::optional<Outcome> tryOnce(int folder, const struct stat &folderInfo);
    // Opens the guard that stands (or makes it where none does), to be
    // locked; empty with errno, ENOENT where it went meanwhile.
    FileHandle openGuard(int folder, const struct stat &folderInfo, bool *again);
    enum class Replaced { Done, No, Again, HeldByAnother };
    Replaced replaceImproperGuard(int folder, const struct stat &folderInfo, const struct stat &old);
    Replaced swapInProperGuard(int folder, const struct stat &folderInfo, const struct stat &old,
                               FileHandle &oldHandle);
    bool moveFolderAside(int folder, const QByteArray &name);

    QString m_folder;
    QString m_path;
    FileHandle m_handle;
    QString m_failedStep;
    QString m_failureReason;
    QString m_movedAside;
};

} // namespace hoardlin
