#include "collection/BackupStore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
#include "collection/FileIo.h"
#include "collection/FileWriter.h"
#include "platform/DataFolder.h"

namespace hoardlin {

namespace {

QString amiiboListOf(const QString &code)
{
    if (code == QLatin1String("Wiiu"))
        return QStringLiteral("Amiibo.txt");
    if (code == QLatin1String("3DS"))
        return QStringLiteral("Amiibo3ds.txt");
    return {};
}

FileCopy backupOf(const QString &fileName)
{
    return {fileName, backupNameOf(fileName), true};
}

FileCopy restoreOf(const QString &fileName)
{
    return {backupNameOf(fileName), fileName};
}

// Whether the file opens for reading; a pipe is not waited on (the copy
// then refuses it with its reason).
bool readable(const QString &path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    ::close(handle);
    return true;
}

QString octal(mode_t mode)
{
    return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0'));
}

// Takes from the file at `path` (a link followed as the writer follows it)
// every permission bit that its source's `mode` lacks, before a byte of the
// source goes to it. A file that is not there or is no ordinary file needs
// nothing here (the write tells what stands there). False, with a message in
// *error, where the bits cannot be taken.
bool narrowedTo(const QString &path, mode_t mode, const QString &sourceName, QString *error)
{
    QString unfollowed;
    const std::optional<QString> followed = fileio::followedLinks(path, &unfollowed);
    struct stat named {};
    if (!followed || ::lstat(QFile::encodeName(*followed).constData(), &named) != 0 || !S_ISREG(named.st_mode) ||
        (named.st_mode & 0777 & ~mode) == 0)
        return true;
    const QByteArray target = QFile::encodeName(*followed);
    int handle = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0 && errno == EACCES)
        handle = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    bool narrowed = false;
    if (handle >= 0 && ::fstat(handle, &info) == 0) {
        narrowed = !S_ISREG(info.st_mode) || (info.st_mode & 0777 & ~mode) == 0 ||
            ::fchmod(handle, info.st_mode & 07777 & ~(0777 & ~mode)) == 0;
    }
    const QString reason = fileio::systemError();
    if (handle >= 0)
        ::close(handle);
    if (!narrowed)
        *error = fileio::describe(
            QStringLiteral("The file could not be written:"), path,
            QStringLiteral("It may be opened by users that %1 keeps out (its mode is %2, that of %1 is %3), and it "
                           "could not be made as private as %1: %4")
                .arg(sourceName, octal(named.st_mode), octal(mode), reason));
    return narrowed;
}

} // namespace

QString backupNameOf(const QString &fileName)
{
    QString base = fileName;
    if (base.endsWith(QLatin1String(".txt")))
        base.chop(4);
    return base + QStringLiteral("backup.txt");
}

QList<FileCopy> backupCopies(const QString &code)
{
    if (code == QLatin1String("Amiibo"))
        return {backupOf(QStringLiteral("Amiibo.txt"))};
    QList<FileCopy> copies = {backupOf(code + QStringLiteral(".txt")), backupOf(code + QStringLiteral("stuff.txt"))};
    const QString amiibo = amiiboListOf(code);
    if (!amiibo.isEmpty())
        copies.append(backupOf(amiibo));
    return copies;
}

QList<QList<FileCopy>> restoreCases(const QString &code)
{
    if (code == QLatin1String("Amiibo"))
        return {{restoreOf(QStringLiteral("Amiibo.txt"))}};
    const FileCopy list = restoreOf(code + QStringLiteral(".txt"));
    const FileCopy notes = restoreOf(code + QStringLiteral("stuff.txt"));
    QList<QList<FileCopy>> cases;
    // Only the 3DS page puts its amiibo list back; the Wii U page's amiibo
    // backup belongs to the amiibo window's restore.
    if (code == QLatin1String("3DS"))
        cases.append({list, notes, restoreOf(QStringLiteral("Amiibo3ds.txt"))});
    cases.append({list, notes});
    cases.append({list});
    return cases;
}

CopyRun copyFiles(const QString &folder, const QList<FileCopy> &copies)
{
    CopyRun run;
    auto fail = [&run](const FileCopy &copy, bool readFailed, const QString &error) {
        run.failedFrom = copy.from;
        run.failedTo = copy.to;
        run.readFailed = readFailed;
        run.error = error;
    };

    QList<QByteArray> sources;
    QList<mode_t> sourceModes;
    for (const FileCopy &copy : copies) {
        QString error;
        std::optional<QByteArray> bytes = ReadFileBytes(folder + copy.from, &error);
        struct stat info {};
        if (bytes && ::stat(QFile::encodeName(folder + copy.from).constData(), &info) != 0) {
            error = fileio::describe(QStringLiteral("The file could not be read:"), folder + copy.from,
                                     fileio::systemError());
            bytes.reset();
        }
        if (!bytes) {
            fail(copy, true, error);
            return run;
        }
        sources.append(*bytes);
        sourceModes.append(info.st_mode & 0777);
    }

    // What each target held, to put it back should a later target fail.
    struct Before {
        bool existed = false;
        std::optional<QByteArray> bytes;
    };
    QList<Before> before;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const QString target = folder + copies[i].to;
        Before b;
        b.existed = QFileInfo::exists(target);
        if (b.existed)
            b.bytes = ReadFileBytes(target);
        QString error;
        if ((copies[i].backup && !narrowedTo(target, sourceModes[i], copies[i].from, &error)) ||
            !fileio::writeBytes(target, sources[i], &error, nullptr, fileio::OldBytes::Copied,
                                fileio::OldSize::Bounded, int(sourceModes[i]))) {
            fail(copies[i], false, error);
            break;
        }
        if (!error.isEmpty())
            run.warnings += (run.warnings.isEmpty() ? QString() : QStringLiteral("\n\n")) + error;
        before.append(b);
    }
    if (run.ok()) {
        run.done = int(copies.size());
        return run;
    }
    // The message on the failed copy tells what stands.
    run.warnings.clear();
    for (qsizetype i = before.size() - 1; i >= 0; --i) {
        const QString target = folder + copies[i].to;
        const bool putBack = before[i].bytes ? WriteFileBytes(target, *before[i].bytes)
                                             : !before[i].existed && QFile::remove(target);
        if (!putBack)
            ++run.done;
    }
    return run;
}

RestorePlan planRestore(const QString &folder, const QString &code)
{
    RestorePlan plan;
    for (const QList<FileCopy> &set : restoreCases(code)) {
        if (!QFile::exists(folder + set.last().from))
            continue;
        for (const FileCopy &copy : set) {
            if (!readable(folder + copy.from)) {
                plan.kind = RestorePlan::Incomplete;
                plan.unusable = copy.from;
                return plan;
            }
        }
        plan.kind = RestorePlan::Ready;
        plan.copies = set;
        return plan;
    }
    return plan;
}

} // namespace hoardlin
