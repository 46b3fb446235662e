#include "collection/CollectionFile.h"

#include <QFile>
#include <QLocale>

#include <new>

#include "collection/LinesLacking.h"
#include "collection/SafetyCopies.h"
#include "disk/Reading.h"
#include "disk/Writer.h"
#include "platform/Codec.h"
#include "platform/DataFolder.h"

namespace hoardlin {
namespace {

// Decodes what was read; a text too large for the memory left is a read
// that failed.
template <typename Decode>
auto decoded(const QString &path, const QByteArray &bytes, QString *error, Decode decode)
    -> std::optional<decltype(decode(bytes))>
{
    try {
        return decode(bytes);
    } catch (const std::bad_alloc &) {
        if (error)
            *error = describe(QStringLiteral("The file could not be read:"), path, kNoMemoryReason);
        return std::nullopt;
    }
}

} // namespace

bool ChangedSinceUpdatingStamp(const QString &path, FileStamp &stamp)
{
    switch (lookAgainst(QFile::encodeName(path), stamp)) {
    case StampLook::NoFile:
    case StampLook::Same:
        return false;
    case StampLook::Changed:
        return true;
    case StampLook::ToBeRead:
        break;
    }
    FileStamp now;
    const std::optional<QByteArray> bytes = readFile(path, nullptr, &now);
    if (!bytes || now.digest != stamp.digest || now.size != stamp.size)
        return true;
    // The same bytes: only the times moved (or they were too fresh to tell).
    stamp = now;
    return false;
}

QStringList SplitCollectionLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('\r'))
            continue;
        lines.append(text.mid(start, i - start));
        if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool SomethingStandsAt(const QString &path)
{
    return infoOfPath(QFile::encodeName(path), Links::NotFollowed).has_value();
}

std::optional<QStringList> ReadCollectionLines(const QString &path, QString *error, FileStamp *stamp)
{
    const auto bytes = readFile(path, error, stamp);
    if (!bytes)
        return std::nullopt;
    return decoded(path, *bytes, error, [](const QByteArray &b) { return SplitCollectionLines(decodeWindows1252(b)); });
}

std::optional<QString> ReadCollectionText(const QString &path, QString *error, FileStamp *stamp)
{
    const auto bytes = readFile(path, error, stamp);
    if (!bytes)
        return std::nullopt;
    return decoded(path, *bytes, error, [](const QByteArray &b) { return decodeWindows1252(b); });
}

bool EveryEntryStandsIn(const QByteArray &leftover, const QByteArray &standing)
{
    const QStringList entries = SplitCollectionLines(decodeWindows1252(leftover));
    return entries.isEmpty() ||
        LinesLackingIn(entries, SplitCollectionLines(decodeWindows1252(standing))).count == 0;
}

namespace {

WriteWay wayOver(const std::optional<FileStamp> &decidedOn)
{
    WriteWay way = WayWithSafetyCopies();
    way.decidedOn = decidedOn;
    return way;
}

// Writes the bytes of a list (`entries` of them; below 0 for a text) over
// it, unless they are past the read bound.
WriteOver writeBoundedOver(const QString &path, const QByteArray &bytes, qsizetype entries,
                           const std::optional<FileStamp> &decidedOn, QString *error, FileStamp *written,
                           QByteArray *takenBackOver, const InPlaceHow &how)
{
    if (const std::optional<QString> past = PastTheReadBound(bytes.size(), entries)) {
        if (error)
            *error = describe(QStringLiteral("The file could not be written:"), path, *past);
        return WriteOver::Failed;
    }
    WriteWay way = wayOver(decidedOn);
    way.takenBackOver = takenBackOver;
    way.unleased = how.unleased;
    way.whileWaiting = how.whileWaiting;
    way.kept = how.kept;
    return writeFileOver(path, bytes, way, error, written);
}

} // namespace

std::optional<QString> PastTheReadBound(qint64 bytes, qsizetype entries)
{
    if (bytes <= kLargestFileRead && entries <= kMostEntries)
        return std::nullopt;
    // Figures as an English text writes them, whatever the machine's
    // language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString mib = QString::number(kLargestFileRead / (1024 * 1024));
    if (entries < 0)
        return QStringLiteral("It would be %1 bytes, more than the %2 MiB (%3 bytes) that the program reads of any "
                              "one file, so nothing was written. Shorten it, then try again.")
            .arg(english.toString(bytes), mib, english.toString(kLargestFileRead));
    return QStringLiteral("It would hold %1 entries in %2 bytes, more than the program reads of any one list (at "
                          "most %3 entries and %4 MiB, %5 bytes), so nothing was written. Take some entries out of "
                          "it (into a list of their own, say), then try again.")
        .arg(english.toString(qint64(entries)), english.toString(bytes), english.toString(qint64(kMostEntries)), mib,
             english.toString(kLargestFileRead));
}

WriteOver WriteCollectionLinesOver(const QString &path, const QStringList &items, std::optional<FileStamp> decidedOn,
                                   QString *error, FileStamp *written, QByteArray *takenBackOver,
                                   const InPlaceHow &how)
{
    return writeBoundedOver(path, encodeWindows1252Lines(items), items.size(), decidedOn, error, written,
                            takenBackOver, how);
}

WriteOver WriteCollectionTextOver(const QString &path, const QString &text, std::optional<FileStamp> decidedOn,
                                  QString *error, FileStamp *written, QByteArray *takenBackOver,
                                  const InPlaceHow &how)
{
    return writeBoundedOver(path, encodeWindows1252(text), -1, decidedOn, error, written, takenBackOver, how);
}

bool WriteExportText(const QString &path, const QString &text, QString *error)
{
    WriteWay way = WayWithSafetyCopies({NewFileRule::Umask});
    way.anyOldSize = true;
    return writeFile(path, encodeWindows1252(text), way, error);
}

std::optional<QString> ReadAmiiboSection(QString *error)
{
    return ReadCollectionText(dataFilePath(QStringLiteral("Amiibo.txt")), error);
}

std::optional<QStringList> ReadAmiibo3dsLines()
{
    return ReadCollectionLines(dataFilePath(QStringLiteral("Amiibo3ds.txt")));
}

} // namespace hoardlin
