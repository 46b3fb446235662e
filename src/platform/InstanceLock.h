#pragma once

#include <QLockFile>
#include <QString>

namespace hoardlin {

// Keeps a second running copy of the program off a data folder that one copy
// already uses, so that neither writes over the other's lines. The lock is a
// file in the user's runtime folder, named after the data folder (so that
// the data folder holds nothing but the user's files); one left behind by a
// copy that crashed or was killed is taken over.
class InstanceLock {
public:
    explicit InstanceLock(const QString &dataFolder);

    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True once this copy holds the folder; false while another running copy
    // holds it (or the lock file cannot be made).
    bool tryLock();

    // The lock file's path.
    QString path() const { return m_path; }

private:
    QString m_path;
    QLockFile m_lock;
};

} // namespace hoardlin
