#include "collection/KeptTexts.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "collection/ListRecord.h"
#include "collection/SafetyCopies.h"
#include "disk/Access.h"
#include "disk/Ownership.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/Writer.h"
#include "platform/Codec.h"
#include "platform/DataFolder.h"

namespace hoardlin {

namespace {

const QByteArray kFolderName = QByteArrayLiteral("typed");
constexpr int kUniqueLength = 6;
// The first line of a kept file that tells what the view's file held; its
// first byte is one that UTF-8 text never holds.
const QByteArray kHeading = QByteArrayLiteral("\xff" "Dediredo Hoardlin typed text\n");

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

// The folder of the kept texts, held.
struct KeptFolder {
    HeldFolder held;
    QString tag; // of the data folder
};

// The folder of the kept texts, opened without following a link, where it
// is the user's own and no one else may use it; with `make`, made where it
// is missing (and the state folder with it). Nothing, with why in *reason
// where it cannot be used.
std::optional<KeptFolder> openKeptFolder(bool make, QString *reason)
{
    QString ignored;
    // Tagged by the data folder as the system reaches it, as the copies of
    // its files are.
    const std::shared_ptr<const CopyPlace> files = OpenedCopyPlace(dataFolder());
    if (!files) {
        if (reason)
            *reason = QDir::toNativeSeparators(shownPath(dataFolder())) +
                QStringLiteral(": the data folder could not be opened");
        return std::nullopt;
    }
    const std::shared_ptr<const CopyPlace> state =
        make ? MadeStateCopyPlace(*files, reason ? reason : &ignored) : ExistingStateCopyPlace(*files);
    if (!state)
        return std::nullopt;
    KeptFolder kept{{{}, state->path + QLatin1Char('/') + QString::fromLatin1(kFolderName),
                     state->followed + '/' + kFolderName},
                    state->tag};
    const auto fail = [&](const QString &why) -> std::optional<KeptFolder> {
        if (reason)
            *reason = QDir::toNativeSeparators(kept.held.path) + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    QString why;
    kept.held.handle = holdOwnSubfolder(state->handle.get(), kFolderName, make, &why);
    if (!kept.held.handle.isOpen())
        return why.isEmpty() ? std::nullopt : fail(why);
    return kept;
}

QString newName(const QString &tag, const QString &view)
{
    return tag + QLatin1Char('-') + view + QLatin1Char('-') + QString::fromLatin1(uniqueEnding());
}

// The kept names of the data folder: captures the view.
QRegularExpression keptName(const QString &tag)
{
    return QRegularExpression(
        QStringLiteral("^%1-(.+)-[A-Za-z0-9]{%2}$").arg(QRegularExpression::escape(tag)).arg(kUniqueLength));
}

// The bytes of a kept file: what its file held (or that it is not known),
// then the text (see KeptTexts.h).
QByteArray keptBytes(const QString &text, const std::optional<FileStamp> &shown)
{
    return kHeading + listSeenLine(shown) + text.toUtf8();
}

// Reads what keptBytes wrote: false where the bytes are of neither form.
bool readKeptBytes(const QByteArray &bytes, QString *text, std::optional<FileStamp> *shown)
{
    QByteArray body = bytes;
    shown->reset();
    if (bytes.startsWith('\xff')) {
        const qsizetype end = bytes.indexOf('\n', kHeading.size());
        if (!bytes.startsWith(kHeading) || end < 0)
            return false;
        const std::optional<ListSeen> seen = readListSeenLine(bytes.mid(kHeading.size(), end + 1 - kHeading.size()));
        if (!seen)
            return false;
        *shown = *seen;
        body = bytes.mid(end + 1);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8.decode(body);
    return !utf8.hasError();
}

// What the start reads or removes in the folder: an ordinary file of the
// user's own, with no name elsewhere, that no one else may write (no
// larger than `largest`, where given).
OwnFileRule usersOwn(qint64 largest = -1)
{
    return {.oneName = true, .othersMayWrite = false, .largest = largest};
}

// Reads a kept file, as every file of the user's is read (see usersOwn),
// no larger than kLargestFileRead, as the program writes it. When it was
// last written in *kept, and what its view's file held in *shown.
std::optional<QString> readKept(int folder, const QByteArray &name, QDateTime *kept, std::optional<FileStamp> *shown)
{
    QDateTime written;
    const FileHandle file = openOwnFile(folder, name, usersOwn(kLargestFileRead), &written);
    QByteArray bytes;
    QString why;
    QString text;
    if (!file.isOpen() || !readAll(file.get(), bytes, &why) || !readKeptBytes(bytes, &text, shown))
        return std::nullopt;
    *kept = written;
    return text;
}

// Whether a kept text's working file (see workingNameOf), the user's own
// (see usersOwn), is one a write cut off left.
bool unfinishedKept(int folder, const QByteArray &name, const QRegularExpression &pattern)
{
    const std::optional<QByteArray> of = fileOfWorkingName(name);
    if (!of || !pattern.match(QFile::decodeName(*of)).hasMatch())
        return false;
    return isOwnOrdinaryFileAt(folder, name, usersOwn());
}

// Text as a list file written from it gives it back (a character the code
// page cannot hold comes back as "?"), split into entries.
QStringList storedEntries(const QString &text)
{
    return SplitCollectionLines(heldByWindows1252(text) ? text : decodeWindows1252(encodeWindows1252(text)));
}

// Whether every entry of a kept text's leftover (a working file a write of
// it cut off left) stands in the kept text it was to replace (`standing`,
// empty where there is none), each counted as often as it stands: the gate's
// rule for the typing the program keeps (see removeLeftover). A leftover of
// another form never goes.
bool keptEntriesStandIn(const QByteArray &leftover, const QByteArray &standing)
{
    QString left;
    QString kept;
    std::optional<FileStamp> ignored;
    if (!readKeptBytes(leftover, &left, &ignored))
        return false;
    if (!standing.isEmpty() && !readKeptBytes(standing, &kept, &ignored))
        return false;
    QHash<QString, qsizetype> inKept;
    for (const QString &entry : storedEntries(kept))
        ++inKept[entry];
    const QStringList entries = storedEntries(left);
    return std::all_of(entries.cbegin(), entries.cend(), [&](const QString &entry) { return inKept[entry]-- > 0; });
}

// What a write of a kept text cut off left under its working name: it goes
// through the writer's gate (see removeLeftover), where every line of it
// stands in the kept text it was to replace; else (newer typing, kept as it
// was being written when the program was killed) it takes a kept text's name
// of its own view, never in place of anything, and is offered back with the
// rest. One a writer holds stays.
void settleUnfinishedKept(const KeptFolder &folder, const QRegularExpression &pattern)
{
    const int handle = folder.held.handle.get();
    for (const QByteArray &entry : namesInFolder(handle)) {
        if (!unfinishedKept(handle, entry, pattern))
            continue;
        const QByteArray of = *fileOfWorkingName(entry);
        if (removeLeftover(handle, entry, of, keptEntriesStandIn) != LeftoverFate::Kept)
            continue;
        const QString view = pattern.match(QFile::decodeName(of)).captured(1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (giveName(handle, entry, native(newName(folder.tag, view)), Naming::ReplacingNothing)) {
                QString unsynced;
                folderSynced(handle, &unsynced);
                break;
            }
            if (errno != EEXIST)
                break;
        }
    }
}

} // namespace

bool WrittenSinceKept(const KeptText &kept, const std::optional<FileStamp> &now)
{
    return listChangedSince(kept.shown, now);
}

bool KeepTypedText(const QString &view, const QString &text, const std::optional<FileStamp> &shown, QString *name,
                   QString *reason)
{
    const std::optional<KeptFolder> folder = openKeptFolder(true, reason);
    if (!folder)
        return false;
    const QByteArray bytes = keptBytes(text, shown);
    if (bytes.size() > kLargestFileRead) {
        *reason = tooLargeReason(bytes.size());
        return false;
    }
    const int handle = folder->held.handle.get();
    if (name->isEmpty() || !keptName(folder->tag).match(*name).hasMatch()) {
        do
            *name = newName(folder->tag, view);
        while (infoAt(handle, native(*name)));
    }
    // Never through a link put in its place.
    const QString path = folder->held.path + QLatin1Char('/') + *name;
    const std::optional<WriteTarget> target = ownTargetIn(handle, folder->held.followed, native(*name), reason);
    if (!target) {
        *reason = describe(QStringLiteral("The file could not be written:"), path, *reason);
        return false;
    }
    // A new file then a rename, never in place: the user's alone, as its
    // folder is.
    WriteWay way;
    way.inPlace = WriteWay::InPlace::Never;
    QString error;
    const bool written = writeTo(*target, path, bytes, way, &error);
    if (!error.isEmpty())
        *reason = error;
    return written && error.isEmpty();
}

bool DropKeptText(const QString &name)
{
    const std::optional<KeptFolder> folder = openKeptFolder(false, nullptr);
    if (!folder)
        return true;
    // Not through the writer's gate: the user answered No to this very
    // text (or the text is shown again in its view, or another kept text
    // holds every line of it); no list stands beside it to hold its lines.
    return removeNameSynced(folder->held.handle.get(), native(name)) || errno == ENOENT;
}

QList<KeptText> FindKeptTexts(QStringList *unoffered)
{
    QList<KeptText> found;
    const std::optional<KeptFolder> folder = openKeptFolder(false, nullptr);
    if (!folder)
        return found;
    const int handle = folder->held.handle.get();
    const QRegularExpression pattern = keptName(folder->tag);
    settleUnfinishedKept(*folder, pattern);
    for (const QByteArray &entry : namesInFolder(handle)) {
        if (unfinishedKept(handle, entry, pattern))
            continue; // one a writer holds

        const QString name = QFile::decodeName(entry);
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        QDateTime kept;
        std::optional<FileStamp> shown;
        const QString path = folder->held.path + QLatin1Char('/') + name;
        if (const std::optional<QString> text = readKept(handle, entry, &kept, &shown))
            found.append({name, match.captured(1), path, *text, kept, shown});
        else if (unoffered)
            *unoffered << path;
    }
    std::sort(found.begin(), found.end(), [](const KeptText &a, const KeptText &b) { return a.kept > b.kept; });
    return found;
}

std::optional<KeptOffer> OfferKeptTextsDroppingThoseInFile(const QList<KeptText> &kept,
                                                            const std::optional<QString> &file)
{
    const QStringList fileEntries = file ? SplitCollectionLines(*file) : QStringList();
    KeptOffer offer;
    for (const KeptText &text : kept) {
        if (file && LinesLackingIn(storedEntries(text.text), fileEntries).count == 0)
            DropKeptText(text.name);
        else
            offer.texts << text;
    }
    if (offer.texts.isEmpty())
        return std::nullopt;
    offer.shown = offer.texts.constFirst().text;
    // How often the file and what the Yes shows so far hold each entry.
    QHash<QString, qsizetype> inFile;
    QHash<QString, qsizetype> inShown;
    for (const QString &entry : fileEntries)
        ++inFile[entry];
    for (const QString &entry : storedEntries(offer.shown))
        ++inShown[entry];
    QStringList added;
    for (qsizetype i = 1; i < offer.texts.size(); ++i) {
        const QStringList entries = SplitCollectionLines(offer.texts[i].text);
        const QStringList stored = storedEntries(offer.texts[i].text);
        QHash<QString, qsizetype> inEarlier;
        for (qsizetype e = 0; e < entries.size(); ++e) {
            const qsizetype held = ++inEarlier[stored[e]];
            if (held <= inFile.value(stored[e]) || held <= inShown.value(stored[e]))
                continue;
            ++inShown[stored[e]];
            added << entries[e];
        }
    }
    if (!added.isEmpty()) {
        // Each a line of its own after the last one; a blank one last is
        // ended, or it would be no entry.
        if (!offer.shown.isEmpty() && !offer.shown.endsWith(QLatin1Char('\r')) &&
            !offer.shown.endsWith(QLatin1String("\r\n")))
            offer.shown += QLatin1String("\r\n");
        offer.shown += added.join(QLatin1String("\r\n"));
        if (added.constLast().isEmpty())
            offer.shown += QLatin1String("\r\n");
        offer.added = added.size();
    }
    if (file) {
        const QStringList shownEntries = storedEntries(offer.shown);
        offer.brought = LinesLackingIn(shownEntries, fileEntries);
        offer.dropped = LinesLackingIn(fileEntries, shownEntries);
    }
    return offer;
}

bool TakeKeptOffer(const KeptOffer &offer, QString *reason)
{
    if (offer.texts.size() < 2)
        return true;
    const KeptText &latest = offer.texts.constFirst();
    QString name = latest.name;
    if (!KeepTypedText(latest.view, offer.shown, latest.shown, &name, reason))
        return false;
    for (qsizetype i = 1; i < offer.texts.size(); ++i)
        DropKeptText(offer.texts[i].name);
    return true;
}

} // namespace hoardlin
