// What a write looks at: whether a file holds what a decision was made on,
// and whether it was touched between two looks.
#include "disk/WriterParts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disk/Access.h"
#include "disk/Locks.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/TestSeams.h"
#include "disk/Users.h"

namespace hoardlin::writing {

void step(StepCall call)
{
    if (call)
        call();
}

void beforeReplacing()
{
    step(testSeams().beforeReplacing);
}

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether two looks at one open file saw it unchanged: no write, no change of
// its status, between them.
bool untouchedBetween(const struct stat &before, const struct stat &now)
{
    return sameFile(before, now) && before.st_size == now.st_size &&
        nanoseconds(before.st_mtim) == nanoseconds(now.st_mtim) &&
        nanoseconds(before.st_ctim) == nanoseconds(now.st_ctim);
}

bool mayHoldDecided(const struct stat &first, const FileStamp &decidedOn)
{
    return decidedOn.exists && qint64(first.st_size) == decidedOn.size;
}

bool holdsDecided(const QByteArray &bytes, const struct stat &info, const FileStamp &decidedOn)
{
    if (!decidedOn.exists || bytes.size() != decidedOn.size)
        return false;
    if (decidedOn.settled && sameWhereAndWhen(decidedOn, info))
        return true;
    return stampOfBytes(bytes).digest == decidedOn.digest;
}

bool holdsDecided(int handle, const FileStamp &decidedOn, const struct stat *beforeSwap, struct stat *looked)
{
    const std::optional<struct stat> now = infoOf(handle);
    if (!now || !S_ISREG(now->st_mode) || !decidedOn.exists || qint64(now->st_size) != decidedOn.size)
        return false;
    const bool lookTells = decidedOn.settled &&
        (beforeSwap ? sameWhereAndWhen(decidedOn, *beforeSwap) && sameFile(*now, *beforeSwap) &&
                 now->st_size == beforeSwap->st_size &&
                 nanoseconds(now->st_mtim) == nanoseconds(beforeSwap->st_mtim)
                    : sameWhereAndWhen(decidedOn, *now));
    if (!lookTells) {
        const std::optional<FileStamp> read = stampOfContent(handle, decidedOn.size);
        if (!read || read->size != decidedOn.size || read->digest != decidedOn.digest)
            return false;
    }
    const std::optional<struct stat> after = infoOf(handle);
    *looked = *now;
    return after && untouchedBetween(*now, *after);
}

QString systemError(int code)
{
    return qt_error_string(code);
}

// Whether the file open as `handle` is as it was at a look (`looked`).
bool stillAsLooked(int handle, const struct stat &looked)
{
    const std::optional<struct stat> now = infoOf(handle);
    return now && untouchedBetween(looked, *now);
}

} // namespace hoardlin::writing
