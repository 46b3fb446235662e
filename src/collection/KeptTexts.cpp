#include "collection/KeptTexts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "collection/FileIo.h"
#include "collection/SafetyCopies.h"
#include "platform/DataFolder.h"
#include "platform/PathWalk.h"

namespace hoardlin {

using namespace fileio;

namespace {

const QByteArray kFolderName = QByteArrayLiteral("typed");
// Added to a kept name while its text is written.
const QString kWritingMark = QStringLiteral(".writing");
constexpr int kUniqueLength = 6;
// The first line of a kept file that tells what the view's file held; its
// first byte is one that UTF-8 text never holds.
const QByteArray kHeading = QByteArrayLiteral("\xff" "Dediredo Hoardlin typed text\n");
const QByteArray kNoFile = QByteArrayLiteral("list none\n");

QByteArray native(const QString &name)
{
    return QFile::encodeName(name);
}

// The folder of the kept texts, opened without following a link, where it
// is the user's own and no one else may use it; with `make`, made where it
// is missing (and the state folder with it). *tag gets the tag of the data
// folder.
FileHandle openKeptFolder(bool make, QString *tag, QString *path, QString *reason)
{
    QString ignored;
    // Tagged by the data folder as the system reaches it, as the copies of
    // its files are.
    const std::shared_ptr<const SafetyCopyPlace> files = OpenedCopyPlace(dataFolder());
    if (!files) {
        if (reason)
            *reason = QDir::toNativeSeparators(shownPath(dataFolder())) + QStringLiteral(": the data folder could not be opened");
        return {};
    }
    const std::shared_ptr<const SafetyCopyPlace> state =
        make ? MadeStateCopyPlace(*files, reason ? reason : &ignored) : ExistingStateCopyPlace(*files);
    if (!state)
        return {};
    *tag = state->tag;
    *path = state->path + QLatin1Char('/') + QString::fromLatin1(kFolderName);
    const auto fail = [&](const QString &why) {
        if (reason)
            *reason = QDir::toNativeSeparators(shownPath(*path)) + QStringLiteral(": ") + why;
        return FileHandle();
    };
    bool made = false;
    if (make) {
        if (::mkdirat(state->handle, kFolderName.constData(), 0700) == 0)
            made = true;
        else if (errno != EEXIST)
            return fail(systemError());
    }
    FileHandle folder(::openat(state->handle, kFolderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        return make || errno != ENOENT ? fail(systemError()) : FileHandle();
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0)
        return fail(systemError());
    if (info.st_uid != ::geteuid())
        return fail(QStringLiteral("it belongs to another user"));
    // The program's own folder: for the user alone, whatever made it wider.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0)
        return fail(systemError());
    QString why;
    if (made && !folderSynced(state->handle, &why))
        return fail(why);
    return folder;
}

QString newName(const QString &tag, const QString &view)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = tag + QLatin1Char('-') + view + QLatin1Char('-');
    for (int i = 0; i < kUniqueLength; ++i)
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return name;
}

// The kept names of the data folder: captures the view, and the mark of a
// write not finished.
QRegularExpression keptName(const QString &tag)
{
    return QRegularExpression(QStringLiteral("^%1-(.+)-[A-Za-z0-9]{%2}(%3)?$")
                                  .arg(QRegularExpression::escape(tag))
                                  .arg(kUniqueLength)
                                  .arg(QRegularExpression::escape(kWritingMark)));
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

// Reads what keptBytes wrote: false where the bytes are of neither form.
bool readKeptBytes(const QByteArray &bytes, QString *text, std::optional<FileStamp> *shown)
{
    QByteArray body = bytes;
    shown->reset();
    if (bytes.startsWith('\xff')) {
        if (!bytes.startsWith(kHeading))
            return false;
        const qsizetype end = bytes.indexOf('\n', kHeading.size());
        if (end < 0)
            return false;
        const QByteArray line = bytes.mid(kHeading.size(), end + 1 - kHeading.size());
        FileStamp stamp;
        if (line != kNoFile) {
            const QList<QByteArray> parts = line.chopped(1).split(' ');
            bool ok[3] = {};
            if (parts.size() != 4 || parts[0] != "list")
                return false;
            stamp.exists = true;
            stamp.size = parts[1].toLongLong(&ok[0]);
            stamp.digest = {parts[2].toULongLong(&ok[1], 16), parts[3].toULongLong(&ok[2], 16)};
            if (!ok[0] || !ok[1] || !ok[2] || stamp.size < 0)
                return false;
        }
        *shown = stamp;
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
    QString tag;
    QString path;
    const FileHandle folder = openKeptFolder(true, &tag, &path, reason);
    if (!folder.isOpen())
        return false;
    const QByteArray bytes = keptBytes(text, shown);
    if (bytes.size() > kLargestFileRead) {
        *reason = tooLargeReason(bytes.size());
        return false;
    }
    if (name->isEmpty() || !keptName(tag).match(*name).hasMatch()) {
        struct stat taken {};
        do
            *name = newName(tag, view);
        while (::fstatat(folder.get(), native(*name).constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0);
    }
    const QByteArray kept = native(*name);
    const QByteArray working = native(*name + kWritingMark);
    const auto fail = [&](const QString &why) {
        *reason = QDir::toNativeSeparators(shownPath(path + QLatin1Char('/') + *name)) + QStringLiteral(": ") + why;
        ::unlinkat(folder.get(), working.constData(), 0);
        return false;
    };
    ::unlinkat(folder.get(), working.constData(), 0);
    FileHandle file(::openat(folder.get(), working.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             0600));
    if (!file.isOpen())
        return fail(systemError());
    QString why;
    if (::fchmod(file.get(), 0600) != 0)
        return fail(systemError());
    if (!writeFully(file.get(), bytes, &why))
        return fail(why);
    if (syncData(file.get()) != 0)
        return fail(systemError());
    file.reset();
    if (::renameat(folder.get(), working.constData(), folder.get(), kept.constData()) != 0)
        return fail(systemError());
    if (!folderSynced(folder.get(), &why)) {
        *reason = QDir::toNativeSeparators(shownPath(path)) + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

bool DropKeptText(const QString &name)
{
    QString tag;
    QString path;
    const FileHandle folder = openKeptFolder(false, &tag, &path, nullptr);
    if (!folder.isOpen())
        return true;
    ::unlinkat(folder.get(), native(name + kWritingMark).constData(), 0);
    if (::unlinkat(folder.get(), native(name).constData(), 0) != 0)
        return errno == ENOENT;
    QString ignored;
    folderSynced(folder.get(), &ignored);
    return true;
}

QList<KeptText> FindKeptTexts()
{
    QList<KeptText> found;
    QString tag;
    QString path;
    const FileHandle folder = openKeptFolder(false, &tag, &path, nullptr);
    if (!folder.isOpen())
        return found;
    QStringList names;
    if (DIR *listing = ::fdopendir(::dup(folder.get()))) {
        while (const dirent *entry = ::readdir(listing))
            names << QFile::decodeName(entry->d_name);
        ::closedir(listing);
    }
    const QRegularExpression pattern = keptName(tag);
    for (const QString &name : std::as_const(names)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray entry = native(name);
        struct stat named {};
        if (::fstatat(folder.get(), entry.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !isUsersOwn(named))
            continue;
        if (match.capturedLength(2) > 0) {
            ::unlinkat(folder.get(), entry.constData(), 0);
            continue;
        }
        const auto fits = [](const struct stat &info, int) {
            return isUsersOwn(info) && qint64(info.st_size) <= kLargestFileRead;
        };
        struct stat opened {};
        const FileHandle file = openKnownFile(folder.get(), entry, fits, &opened);
        QByteArray bytes;
        QString why;
        if (!file.isOpen() || !readAll(file.get(), bytes, &why))
            continue;
        QString text;
        std::optional<FileStamp> shown;
        if (!readKeptBytes(bytes, &text, &shown))
            continue;
        const QDateTime kept = QDateTime::fromMSecsSinceEpoch(qint64(opened.st_mtim.tv_sec) * 1000 +
                                                              opened.st_mtim.tv_nsec / 1000000);
        found.append({name, match.captured(1), path + QLatin1Char('/') + name, text, kept, shown});
    }
    std::sort(found.begin(), found.end(), [](const KeptText &a, const KeptText &b) { return a.kept > b.kept; });
    return found;
}

} // namespace hoardlin
