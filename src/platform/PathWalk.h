#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QString>

struct stat;

namespace hoardlin {

// An open file handle, closed when the object goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int handle)
        : m_handle(handle)
    {
    }
    ~FileHandle() { reset(); }
    FileHandle(FileHandle &&other) noexcept
        : m_handle(std::exchange(other.m_handle, -1))
    {
    }
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, -1);
        }
        return *this;
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;

    int get() const { return m_handle; }
    bool isOpen() const { return m_handle >= 0; }
    // Gives the handle away, to be closed by the caller.
    int release() { return std::exchange(m_handle, -1); }
    void reset(int handle = -1);

private:
    int m_handle = -1;
};

// Whether the system, guarding shared folders, follows a link of this owner
// in a folder like this: everywhere but in a folder where every user may put
// files and that keeps them apart (the sticky bit, as /tmp), where only the
// running user's own links and those of the folder's owner are followed
// (the kernel's protected_symlinks rule, applied whether or not the
// system has it on).
bool linkFollowedInFolder(const struct stat &link, const struct stat &folder);

// Where a path leads: the folder that holds its last part, held open, and
// that part's name in it. Every link on the way, the last part's too, has
// been followed (see walkPath), so the name is no link at the moment of the
// walk; whoever opens it opens it in `folder` without following a link
// (O_NOFOLLOW), so that a link swapped in since is refused, not followed.
struct WalkedPath {
    FileHandle folder; // an O_PATH handle: for the *at calls; opened again to read or sync
    QByteArray name;   // the last part, as the file system names it; "." for a folder itself
    QString path;      // the path as followed (absolute, without links), to name it to the user
    bool exists = false; // whether something stood under the name at the walk
};

// Walks an absolute or relative path (relative to the working folder) one
// part at a time, each opened relative to the folder before it, so that
// nothing on the way can be swapped between a check and the open: a link is
// followed to what it names, as long as linkFollowedInFolder allows it in the
// folder that holds it, and no more than the system's 40 links in all.
// Nothing, with why in *reason, where a link may not be followed ("<link> is
// a link that another user made in <folder>, a folder where every user may
// put files. Such a link is not followed."), links lead round in circles, or
// a part before the last is missing or no folder. A
// last part that is missing ends the walk with exists false (a file still to
// be made). Names are the file system's bytes: pass them as
// QFile::encodeName gives them.
std::optional<WalkedPath> walkPath(const QString &path, QString *reason);

} // namespace hoardlin
