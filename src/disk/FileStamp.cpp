#include "disk/FileStamp.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include <QtEndian>

#include "disk/Folder.h"

namespace hoardlin {
namespace {

// How long after a file's last change its times are sure to tell a later
// change apart: file systems keep times in steps of up to two seconds (FAT),
// and a clock tick may pass before a write shows in them.
constexpr qint64 kSettledAfterNs = 3'000'000'000;

// The steps of MurmurHash3 (x64, 128 bits) that Digest is made of.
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

constexpr quint64 c1 = 0x87c37b91114253d5ULL;
constexpr quint64 c2 = 0x4cf5ad432745937fULL;

// A digest of bytes given in pieces of any size, the same as of the pieces
// put together. It is the same for the same bytes in every run of the
// program (Qt's own hashes are seeded afresh at each start), so that it may
// be kept on the disk; and fast, as every read and write of a list takes one
// (MurmurHash3, x64, 128 bits, seed 0). It tells changed bytes apart, no
// more: it is no guard against anyone who chooses bytes to collide.
class Digest {
public:
    void add(const void *bytes, size_t size);
    std::array<quint64, 2> finish() const;

private:
    void block(const uchar *at);

    quint64 m_h1 = 0;
    quint64 m_h2 = 0;
    quint64 m_total = 0;
    uchar m_tail[16] = {};
    size_t m_held = 0;
};

void Digest::add(const void *bytes, size_t size)
{
    const auto *data = static_cast<const uchar *>(bytes);
    m_total += size;
    if (m_held > 0) {
        const size_t taken = std::min(size, sizeof(m_tail) - m_held);
        std::memcpy(m_tail + m_held, data, taken);
        m_held += taken;
        data += taken;
        size -= taken;
        if (m_held < sizeof(m_tail))
            return;
        block(m_tail);
        m_held = 0;
    }
    const size_t blocks = size / 16;
    for (size_t i = 0; i < blocks; ++i)
        block(data + i * 16);
    m_held = size & 15;
    std::memcpy(m_tail, data + blocks * 16, m_held);
}

std::array<quint64, 2> Digest::finish() const
{
    quint64 h1 = m_h1;
    quint64 h2 = m_h2;
    quint64 k1 = 0;
    quint64 k2 = 0;
    for (size_t i = m_held; i > 8; --i)
        k2 = (k2 << 8) | m_tail[i - 1];
    for (size_t i = std::min<size_t>(m_held, 8); i > 0; --i)
        k1 = (k1 << 8) | m_tail[i - 1];
    if (m_held > 8)
        h2 ^= scrambled(k2, c2, c1, 33);
    if (m_held > 0)
        h1 ^= scrambled(k1, c1, c2, 31);
    h1 ^= m_total;
    h2 ^= m_total;
    h1 += h2;
    h2 += h1;
    h1 = fmix(h1);
    h2 = fmix(h2);
    h1 += h2;
    h2 += h1;
    return {h1, h2};
}

void Digest::block(const uchar *at)
{
    m_h1 ^= scrambled(word(at), c1, c2, 31);
    m_h1 = rotl(m_h1, 27) + m_h2;
    m_h1 = m_h1 * 5 + 0x52dce729;
    m_h2 ^= scrambled(word(at + 8), c2, c1, 33);
    m_h2 = rotl(m_h2, 31) + m_h1;
    m_h2 = m_h2 * 5 + 0x38495ab5;
}

std::array<quint64, 2> digestOf(const QByteArray &bytes)
{
    Digest digest;
    digest.add(bytes.constData(), size_t(bytes.size()));
    return digest.finish();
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

std::optional<FileStamp> stampOfContent(int handle, qint64 atMost)
{
    // One small piece at a time, in the same memory every time: a check of
    // a long list touches no fresh memory.
    std::array<uchar, 64 * 1024> piece;
    Digest digest;
    qint64 done = 0;
    for (;;) {
        const ssize_t n = ::pread(handle, piece.data(), piece.size(), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        done += n;
        if (done > atMost)
            return std::nullopt;
        digest.add(piece.data(), size_t(n));
    }
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = done;
    stamp.digest = digest.finish();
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
