#include "disk/FileStamp.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include <QtEndian>

#include "disk/Folder.h"

namespace hoardlin {
namespace {

// How long after a file's last change its times are sure to tell a later
// change apart: file systems keep times in steps of up to two seconds (FAT),
// and a clock tick may pass before a write shows in them.
constexpr qint64 kSettledAfterNs = 3'000'000'000;

// The same for the same bytes in every run of the program (Qt's own hashes
// are seeded afresh at each start), so that a digest may be kept on the
// disk; and fast, as every read and write of a list takes one (MurmurHash3,
// x64, 128 bits, seed 0). It tells changed bytes apart, no more: it is no
// guard against anyone who chooses bytes to collide.
quint64 rotl(quint64 x, int r)
{
    return (x << r) | (x >> (64 - r));
}

quint64 fmix(quint64 k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

quint64 scrambled(quint64 k, quint64 first, quint64 second, int turn)
{
    return rotl(k * first, turn) * second;
}

// Eight bytes read as a little-endian number, on every machine alike.
quint64 word(const uchar *at)
{
    return qFromLittleEndian<quint64>(at);
}

std::array<quint64, 2> digestOf(const QByteArray &bytes)
{
    constexpr quint64 c1 = 0x87c37b91114253d5ULL;
    constexpr quint64 c2 = 0x4cf5ad432745937fULL;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    quint64 h1 = 0;
    quint64 h2 = 0;
    const size_t blocks = size / 16;
    for (size_t i = 0; i < blocks; ++i) {
        h1 ^= scrambled(word(data + i * 16), c1, c2, 31);
        h1 = rotl(h1, 27) + h2;
        h1 = h1 * 5 + 0x52dce729;
        h2 ^= scrambled(word(data + i * 16 + 8), c2, c1, 33);
        h2 = rotl(h2, 31) + h1;
        h2 = h2 * 5 + 0x38495ab5;
    }
    const uchar *tail = data + blocks * 16;
    const size_t left = size & 15;
    quint64 k1 = 0;
    quint64 k2 = 0;
    for (size_t i = left; i > 8; --i)
        k2 = (k2 << 8) | tail[i - 1];
    for (size_t i = std::min<size_t>(left, 8); i > 0; --i)
        k1 = (k1 << 8) | tail[i - 1];
    if (left > 8)
        h2 ^= scrambled(k2, c2, c1, 33);
    if (left > 0)
        h1 ^= scrambled(k1, c1, c2, 31);
    h1 ^= quint64(size);
    h2 ^= quint64(size);
    h1 += h2;
    h2 += h1;
    h1 = fmix(h1);
    h2 = fmix(h2);
    h1 += h2;
    h2 += h1;
    return {h1, h2};
}

} // namespace

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 nowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

void setWhereAndWhen(FileStamp &stamp, const struct stat &info, qint64 seenAtNs)
{
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.modifiedNs = nanoseconds(info.st_mtim);
    stamp.statusChangedNs = nanoseconds(info.st_ctim);
    // A time ahead of the clock (another machine's, on a network folder)
    // settles nothing.
    const qint64 latest = std::max(stamp.modifiedNs, stamp.statusChangedNs);
    stamp.settled = seenAtNs - latest >= kSettledAfterNs;
}

FileStamp stampOfBytes(const QByteArray &bytes)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = bytes.size();
    stamp.digest = digestOf(bytes);
    return stamp;
}

FileStamp stampOf(const QByteArray &bytes, int handle)
{
    FileStamp stamp = stampOfBytes(bytes);
    const qint64 seenAt = nowNs();
    struct stat info {};
    if (::fstat(handle, &info) == 0 && qint64(info.st_size) == bytes.size())
        setWhereAndWhen(stamp, info, seenAt);
    return stamp;
}

bool sameWhereAndWhen(const FileStamp &stamp, const struct stat &info)
{
    return stamp.inode != 0 && stamp.device == quint64(info.st_dev) && stamp.inode == quint64(info.st_ino) &&
        stamp.size == qint64(info.st_size) && stamp.modifiedNs == nanoseconds(info.st_mtim) &&
        stamp.statusChangedNs == nanoseconds(info.st_ctim);
}

StampLook lookAgainst(const QByteArray &path, const FileStamp &stamp)
{
    const std::optional<struct stat> info = infoOfPath(path, Links::Followed);
    if (!info || !S_ISREG(info->st_mode))
        return StampLook::NoFile;
    if (!stamp.exists || qint64(info->st_size) != stamp.size)
        return StampLook::Changed;
    if (stamp.settled && sameWhereAndWhen(stamp, *info))
        return StampLook::Same;
    return StampLook::ToBeRead;
}

} // namespace hoardlin
