#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QtGlobal>

struct stat;

namespace hoardlin {

// The largest file the program reads whole: far above any list (at most
// kMostEntries entries, about 3 MB). A file above it is never read, nor
// written over: every read and write of it fails with a message that gives
// its size.
inline constexpr qint64 kLargestFileRead = 16 * 1024 * 1024;
// The most entries a list holds. No write makes a list larger than the
// program reads, by either bound: one that would is refused before anything
// is written (see PastTheReadBound in collection/CollectionFile.h).
inline constexpr qsizetype kMostEntries = 32767;

// What a file held when the program last read or wrote it, and where and
// when it stood then: enough to tell whether someone else (another program,
// a sync tool, a hand edit) has written it since.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    std::array<quint64, 2> digest{}; // of the bytes, the same in every run
    // The file's identity and times as they were with those bytes (an
    // unknown identity is all zero).
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 statusChangedNs = 0;
    // Whether the times were old enough, when seen, that any later write
    // must change them; until then only the bytes tell.
    bool settled = false;

    // The same bytes in the same file at the same times.
    friend bool operator==(const FileStamp &a, const FileStamp &b)
    {
        return a.exists == b.exists && a.size == b.size && a.digest == b.digest && a.device == b.device &&
            a.inode == b.inode && a.modifiedNs == b.modifiedNs && a.statusChangedNs == b.statusChangedNs;
    }
};

// The stamp of bytes alone (no identity, no times).
FileStamp stampOfBytes(const QByteArray &bytes);

// The stamp of what the file open as `handle` holds (no identity, no times),
// read from its start in small pieces rather than whole: none where it
// cannot be read or holds more than `atMost` bytes.
std::optional<FileStamp> stampOfContent(int handle, qint64 atMost);

// The stamp of bytes just read from or written to an open file.
FileStamp stampOf(const QByteArray &bytes, int handle);

// The clock now, in nanoseconds, to be taken before a file is looked at.
qint64 nowNs();

// Sets where and when the file stood: `seenAtNs` is a time no later than the
// moment `info` was read.
void setWhereAndWhen(FileStamp &stamp, const struct stat &info, qint64 seenAtNs);

// Whether the file stands where and as it stood with the stamp's bytes.
bool sameWhereAndWhen(const FileStamp &stamp, const struct stat &info);

// How the file a path names (links followed) stands against a stamp at a
// look, without reading it: no ordinary file there (or none that can be
// looked at), changed for sure (the stamp is of no file, or the size
// differs), the same for sure (a settled stamp, the file where and as it
// stood), or to be read to tell.
enum class StampLook { NoFile, Changed, Same, ToBeRead };
StampLook lookAgainst(const QByteArray &path, const FileStamp &stamp);

// A file time in nanoseconds.
qint64 nanoseconds(const struct timespec &t);

} // namespace hoardlin
