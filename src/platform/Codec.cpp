#include "platform/Codec.h"

#include <array>

namespace hoardlin {
namespace {

// 0x80..0x9F; the undefined positions map to the C1 control of that number.
constexpr std::array<char16_t, 32> kHighTable = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of every character up to the highest one the code page holds
// (U+2122); "?" where it holds none. Every character above is a "?" too.
constexpr char16_t kHighest = 0x2122;

struct EncodeTable {
    std::array<char, kHighest + 1> byteOf{};
    constexpr EncodeTable()
    {
        for (char16_t c = 0; c <= kHighest; ++c)
            byteOf[c] = (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) ? char(c) : '?';
        for (std::size_t i = 0; i < kHighTable.size(); ++i)
            byteOf[kHighTable[i]] = char(0x80 + i);
    }
};
constexpr EncodeTable kEncode;

struct DecodeTable {
    std::array<char16_t, 256> characterOf{};
    constexpr DecodeTable()
    {
        for (int b = 0; b < 256; ++b)
            characterOf[std::size_t(b)] = (b >= 0x80 && b <= 0x9F) ? kHighTable[std::size_t(b - 0x80)] : char16_t(b);
    }
};
constexpr DecodeTable kDecode;

inline char encodeOne(char16_t c)
{
    return c <= kHighest ? kEncode.byteOf[c] : '?';
}

// Whether the character comes back as itself from a write and a read.
inline bool heldAsItself(char16_t c)
{
    return c == u'?' || encodeOne(c) != '?';
}

// How many characters of plain ASCII (the most of any list) `src` begins
// with among its first `n`, looked at eight at a time, rounded down to eight.
inline qsizetype asciiRun(const char16_t *src, qsizetype n)
{
    constexpr qsizetype kBlock = 8;
    qsizetype run = 0;
    while (run + kBlock <= n) {
        char16_t any = 0;
        for (qsizetype k = 0; k < kBlock; ++k)
            any |= src[run + k];
        if (any >= 0x80)
            break;
        run += kBlock;
    }
    return run;
}

// Encodes the text at `dst`; returns the end of what it wrote (at most one
// byte a character).
char *encodeInto(char *dst, QStringView text)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Plain ASCII is its own byte.
        if (const qsizetype run = asciiRun(src + i, n - i)) {
            for (qsizetype k = 0; k < run; ++k)
                dst[k] = char(src[i + k]);
            dst += run;
            i += run;
            if (i == n)
                break;
        }
        const char16_t c = src[i];
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            // One character outside the basic plane: one "?".
            *dst++ = '?';
            ++i;
            continue;
        }
        *dst++ = encodeOne(c);
    }
    return dst;
}

} // namespace

QString decodeWindows1252(const QByteArray &bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *dst = reinterpret_cast<char16_t *>(out.data());
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = kDecode.characterOf[src[i]];
    return out;
}

QByteArray encodeWindows1252Lines(const QStringList &lines)
{
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size() + 2;
    QByteArray out(total, Qt::Uninitialized);
    char *dst = out.data();
    for (const QString &line : lines) {
        dst = encodeInto(dst, line);
        *dst++ = '\r';
        *dst++ = '\n';
    }
    out.truncate(dst - out.constData());
    return out;
}

QByteArray encodeWindows1252(const QString &text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(encodeInto(out.data(), text) - out.constData());
    return out;
}

bool heldByWindows1252(QStringView text)
{
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        i += asciiRun(src + i, n - i);
        if (i < n && !heldAsItself(src[i]))
            return false;
    }
    return true;
}

} // namespace hoardlin
