#pragma once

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
    // Closes the handle held (errno kept) and holds `handle`.
    void reset(int handle = -1);

private:
    int m_handle = -1;
};

// Keeps errno across the calls that clean up after a failure.
class ErrorKept {
public:
    ErrorKept();
    ~ErrorKept();
    ErrorKept(const ErrorKept &) = delete;
    ErrorKept &operator=(const ErrorKept &) = delete;

private:
    int m_error;
};

// Whether the bytes are valid UTF-8.
bool isUtf8(const QByteArray &bytes);

// A name or path as the file system gives it, for a message: UTF-8 as it
// is, each byte that is no part of UTF-8, and each byte of a control
// character (a line end, a tab...), a line or paragraph separator, or an
// invisible or reordering character (zero-width, direction marks, embeddings,
// overrides and isolates, the byte order mark), shown as \xNN, so that a
// path always reads as one path on one line, as it is.
QString shownPath(const QByteArray &bytes);
// The same for a path held as text (its bytes as QFile::encodeName gives
// them).
QString shownPath(const QString &path);

// Whether users other than its owner may put, rename or remove names in a
// folder: a group or every user may write it (kept apart by the sticky bit
// or not).
bool folderOthersMayChange(const struct stat &folder);

// Whether a link of this owner is followed in a folder like this: everywhere
// but in a folder that others may change (see folderOthersMayChange), where
// only the running user's own links and root's are followed. This is the
// kernel's protected_symlinks rule for folders like /tmp, applied whether or
// not the system has it on, and carried over to the folders a group shares:
// there one member's link must not lead another member's save to a file of
// theirs (and no one's link leads root anywhere).
bool linkFollowedInFolder(const struct stat &link, const struct stat &folder);

// Whether a file of this owner is opened to be written in a folder like
// this: everywhere but in a folder where every user may put files and that
// keeps them apart (the sticky bit, as /tmp), where only the running user's
// own files and those of the folder's owner are (the kernel's
// protected_regular rule, applied whether or not the system has it on).
bool fileWrittenInFolder(const struct stat &file, const struct stat &folder);

} // namespace hoardlin
