#include "collection/KeptTexts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "collection/SafetyCopies.h"
#include "disk/Access.h"
#include "disk/Reading.h"
#include "disk/Sync.h"
#include "disk/Writer.h"
#include "platform/DataFolder.h"

namespace hoardlin {

namespace {

const QByteArray kFolderName = QByteArrayLiteral("typed");
constexpr int kUniqueLength = 6;
// The first line of a kept file that tells what the view's file held; its
// first byte is one that UTF-8 text never holds.
const QByteArray kHeading = QByteArrayLiteral("\xff" "Dediredo Hoardlin typed text\n");
const QByteArray kNoFile = QByteArrayLiteral("list none\n");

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
    const bool made = make && makeFolder(state->handle.get(), kFolderName, 0700);
    if (make && !made && errno != EEXIST)
        return fail(qt_error_string(errno));
    kept.held.handle = openChildFolder(state->handle.get(), kFolderName);
    const int folder = kept.held.handle.get();
    if (folder < 0)
        return make || errno != ENOENT ? fail(qt_error_string(errno)) : std::nullopt;
    const std::optional<struct stat> info = infoOf(folder);
    if (!info)
        return fail(qt_error_string(errno));
    if (info->st_uid != ::geteuid())
        return fail(QStringLiteral("it belongs to another user"));
    // The program's own folder: for the user alone, whatever made it wider.
    if ((info->st_mode & 07777) != 0700 && !giveMode(folder, 0700))
        return fail(qt_error_string(errno));
    QString why;
    if (made && !folderSynced(state->handle.get(), &why))
        return fail(why);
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

// The bytes of a kept file: the text alone where what its file held is not
// known, else that first (see KeptTexts.h).
QByteArray keptBytes(const QString &text, const std::optional<FileStamp> &shown)
{
    if (!shown)
        return text.toUtf8();
    QByteArray bytes = kHeading;
    if (shown->exists)
        bytes += "list " + QByteArray::number(shown->size) + ' ' + QByteArray::number(shown->digest[0], 16) + ' ' +
            QByteArray::number(shown->digest[1], 16) + '\n';
    else
        bytes += kNoFile;
    return bytes + text.toUtf8();
}

// What the heading line of a kept file tells of its view's file; nothing
// for a line of another form.
std::optional<FileStamp> shownOf(const QByteArray &line)
{
    FileStamp stamp;
    if (line == kNoFile)
        return stamp;
    const QList<QByteArray> parts = line.chopped(1).split(' ');
    bool ok[3] = {};
    if (parts.size() != 4 || parts[0] != "list")
        return std::nullopt;
    stamp.exists = true;
    stamp.size = parts[1].toLongLong(&ok[0]);
    stamp.digest = {parts[2].toULongLong(&ok[1], 16), parts[3].toULongLong(&ok[2], 16)};
    if (!ok[0] || !ok[1] || !ok[2] || stamp.size < 0)
        return std::nullopt;
    return stamp;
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
        *shown = shownOf(bytes.mid(kHeading.size(), end + 1 - kHeading.size()));
        if (!*shown)
            return false;
        body = bytes.mid(end + 1);
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    *text = utf8.decode(body);
    return !utf8.hasError();
}

// What the start reads or removes in the folder: an ordinary file of the
// user's own, with no name elsewhere, that no one else may write.
bool isUsersOwn(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1 &&
        (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Reads a kept file, as every file of the user's is read (see isUsersOwn),
// no larger than kLargestFileRead, as the program writes it. When it was
// last written in *kept, and what its view's file held in *shown.
std::optional<QString> readKept(int folder, const QByteArray &name, QDateTime *kept, std::optional<FileStamp> *shown)
{
    const auto fits = [](const struct stat &info, int) {
        return isUsersOwn(info) && qint64(info.st_size) <= kLargestFileRead;
    };
    struct stat opened {};
    const FileHandle file = openKnownFile(folder, name, fits, &opened);
    QByteArray bytes;
    QString why;
    QString text;
    if (!file.isOpen() || !readAll(file.get(), bytes, &why) || !readKeptBytes(bytes, &text, shown))
        return std::nullopt;
    *kept = QDateTime::fromMSecsSinceEpoch(nanoseconds(opened.st_mtim) / 1'000'000);
    return text;
}

// Whether a kept text's working file (see workingNameOf), the user's own
// (see isUsersOwn), is one a write cut off left.
bool unfinishedKept(int folder, const QByteArray &name, const QRegularExpression &pattern)
{
    const std::optional<QByteArray> of = fileOfWorkingName(name);
    if (!of || !pattern.match(QFile::decodeName(*of)).hasMatch())
        return false;
    const std::optional<struct stat> info = infoAt(folder, name);
    return info && isUsersOwn(*info);
}

} // namespace

bool WrittenSinceKept(const KeptText &kept, const std::optional<FileStamp> &now)
{
    if (!kept.shown)
        return false;
    const bool exists = now && now->exists;
    if (exists != kept.shown->exists)
        return true;
    return exists && (now->size != kept.shown->size || now->digest != kept.shown->digest);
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
    const std::optional<WriteTarget> target = walkTargetIn(handle, folder->held.followed, native(*name), reason);
    if (!target)
        return false;
    // A new file then a rename, never in place: the user's alone, as its
    // folder is.
    WriteWay way;
    way.inPlace = WriteWay::InPlace::Never;
    QString error;
    const bool written = writeTo(*target, folder->held.path + QLatin1Char('/') + *name, bytes, way, &error);
    if (!error.isEmpty())
        *reason = error;
    return written && error.isEmpty();
}

bool DropKeptText(const QString &name)
{
    const std::optional<KeptFolder> folder = openKeptFolder(false, nullptr);
    if (!folder)
        return true;
    return removeNameSynced(folder->held.handle.get(), native(name)) || errno == ENOENT;
}

QList<KeptText> FindKeptTexts()
{
    QList<KeptText> found;
    const std::optional<KeptFolder> folder = openKeptFolder(false, nullptr);
    if (!folder)
        return found;
    const int handle = folder->held.handle.get();
    const QRegularExpression pattern = keptName(folder->tag);
    for (const QByteArray &entry : namesInFolder(handle)) {
        if (unfinishedKept(handle, entry, pattern)) {
            removeWorkingFileUnlessHeld(handle, entry);
            continue;
        }
        const QString name = QFile::decodeName(entry);
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        QDateTime kept;
        std::optional<FileStamp> shown;
        if (const std::optional<QString> text = readKept(handle, entry, &kept, &shown))
            found.append({name, match.captured(1), folder->held.path + QLatin1Char('/') + name, *text, kept, shown});
    }
    std::sort(found.begin(), found.end(), [](const KeptText &a, const KeptText &b) { return a.kept > b.kept; });
    return found;
}

} // namespace hoardlin
