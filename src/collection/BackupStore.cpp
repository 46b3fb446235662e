#include "collection/BackupStore.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <vector>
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
    using namespace fileio;
    CopyRun run;
    auto fail = [&run](const FileCopy &copy, bool readFailed, const QString &error) {
        run.failedFrom = copy.from;
        run.failedTo = copy.to;
        run.readFailed = readFailed;
        run.error = error;
    };
    if (copies.isEmpty())
        return run;

    // The folder walked once and held: every file is read, written, put
    // back and removed through it.
    QString reason;
    const std::optional<WalkedPath> held = walkFolder(QFile::encodeName(folder), &reason);
    if (!held) {
        fail(copies.first(), true,
             describe(QStringLiteral("The file could not be read:"), folder + copies.first().from, reason));
        return run;
    }
    const auto targetOf = [&](const QString &name, QString *why) {
        return walkTargetIn(held->folder.get(), held->followed, QFile::encodeName(name), why);
    };

    QList<QByteArray> sources;
    std::vector<OldFile> sourceFiles(size_t(copies.size()));
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const std::optional<WalkedPath> walked =
            walkPathFrom(held->folder.get(), held->followed, QFile::encodeName(copies[i].from), &reason);
        const std::optional<QByteArray> bytes =
            walked ? readWalked(*walked, &sourceFiles[size_t(i)], &reason) : std::nullopt;
        if (!bytes) {
            fail(copies[i], true, describe(QStringLiteral("The file could not be read:"), folder + copies[i].from, reason));
            return run;
        }
        sources.append(*bytes);
    }

    // What each target held, to put it back should a later target fail, and
    // the file written in its place.
    struct Before {
        bool existed = false;
        std::optional<QByteArray> bytes;
        FileStamp written;
    };
    QList<Before> before;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        const QString shown = folder + copies[i].to;
        QString error;
        const std::optional<WriteTarget> target = targetOf(copies[i].to, &reason);
        if (!target) {
            fail(copies[i], false, describe(QStringLiteral("The file could not be written:"), shown, reason));
            break;
        }
        Before b;
        b.existed = target->file.exists;
        if (b.existed) {
            OldFile old;
            b.bytes = readWalked(target->file, &old, &reason);
        }
        // A backup takes its list's owner, group and mode; a list a restore
        // makes anew, those of a first start.
        const NewFileRule rule = copies[i].backup ? NewFileRule{NewFileRule::Like, &sourceFiles[size_t(i)]}
                                                  : NewFileRule{};
        if (!writeTo(*target, shown, sources[i], &error, &b.written, OldBytes::Copied, OldSize::Bounded, rule)) {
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
        const std::optional<WriteTarget> target = targetOf(copies[i].to, &reason);
        bool putBack = false;
        if (target && before[i].bytes) {
            putBack = writeTo(*target, folder + copies[i].to, *before[i].bytes, nullptr, nullptr);
        } else if (target && !before[i].existed) {
            // Only the file this copy made goes, never one put there since.
            struct stat now {};
            putBack = ::fstatat(target->file.folder.get(), target->file.name.constData(), &now,
                                AT_SYMLINK_NOFOLLOW) == 0 &&
                quint64(now.st_ino) == before[i].written.inode && quint64(now.st_dev) == before[i].written.device &&
                ::unlinkat(target->file.folder.get(), target->file.name.constData(), 0) == 0;
        }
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
