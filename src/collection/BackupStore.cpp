#include "collection/BackupStore.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <fcntl.h>
#include <sys/stat.h>

#include "collection/CollectionFile.h"
#include "collection/SafetyCopies.h"
#include "disk/Ownership.h"
#include "disk/Reading.h"
#include "disk/Writer.h"
#include "platform/Codec.h"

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

FileCopy restoreOf(const QString &fileName, bool text = false)
{
    return {backupNameOf(fileName), fileName, false, text};
}

// Where a restore would put a list (or a text) back past the read bound (see
// PastTheReadBound), it is refused before any file is written, told in
// `run`: false then.
bool restoresWithinTheReadBound(const QString &folder, const QList<FileCopy> &copies, const QList<QByteArray> &sources,
                                CopyRun &run)
{
    for (qsizetype i = 0; i < copies.size(); ++i) {
        if (copies[i].backup)
            continue;
        const qsizetype entries =
            copies[i].text ? -1 : SplitCollectionLines(decodeWindows1252(sources[i])).size();
        if (const std::optional<QString> past = PastTheReadBound(sources[i].size(), entries)) {
            run.failedFrom = copies[i].from;
            run.failedTo = copies[i].to;
            run.error = describe(QStringLiteral("The file could not be written:"), folder + copies[i].to, *past);
            return false;
        }
    }
    return true;
}

// Whether the file can be read (a pipe is not waited on: the copy then
// refuses it with its reason).
bool readable(const QString &path)
{
    QString reason;
    const std::optional<WalkedPath> walked = walkPath(path, &reason);
    HeldFile file;
    return walked && walked->exists && holdFile(walked->folder.get(), walked->name, file) &&
        (file.readable.isOpen() || !isOrdinaryFile(file.info));
}

// The data folder, walked once and held: every file of a copy run is read,
// written, put back and removed through it.
struct CopyRunFolder {
    QString path;
    WalkedPath held;

    std::optional<WriteTarget> targetOf(const QString &name, QString *why) const
    {
        return walkTargetIn(held.folder.get(), held.followed, QFile::encodeName(name), why);
    }
};

// What a target held before the run wrote it, to put it back should a later
// target fail, and the file written in its place.
struct Before {
    bool existed = false;
    std::optional<QByteArray> bytes;
    FileStamp written;
};

// Reads every source of the run, holding each file (a backup takes its
// list's rights); false where one cannot be read, told in `run`.
bool readSources(const CopyRunFolder &folder, const QList<FileCopy> &copies, QList<QByteArray> &sources,
                 std::vector<HeldFile> &files, CopyRun &run)
{
    for (qsizetype i = 0; i < copies.size(); ++i) {
        QString reason;
        const std::optional<WalkedPath> walked =
            walkPathFrom(folder.held.folder.get(), folder.held.followed, QFile::encodeName(copies[i].from), &reason);
        const std::optional<QByteArray> bytes = walked ? readWalked(*walked, &files[size_t(i)], &reason) : std::nullopt;
        if (!bytes) {
            run.failedFrom = copies[i].from;
            run.failedTo = copies[i].to;
            run.readFailed = true;
            run.error = describe(QStringLiteral("The file could not be read:"), folder.path + copies[i].from, reason);
            return false;
        }
        sources.append(*bytes);
    }
    return true;
}

// Writes one target of the run, as long as it is what the decision was made
// on where one is given; the message in *error where nothing was written.
WriteOver writeCopy(const CopyRunFolder &folder, const FileCopy &copy, const QByteArray &bytes, const HeldFile &source,
                    const std::optional<ListSeen> &decidedOn, Before &before, QString *error)
{
    const QString shown = folder.path + copy.to;
    QString reason;
    const std::optional<WriteTarget> target = folder.targetOf(copy.to, &reason);
    if (!target) {
        *error = describe(QStringLiteral("The file could not be written:"), shown, reason);
        return WriteOver::Failed;
    }
    before.existed = target->file.exists;
    if (before.existed) {
        HeldFile old;
        before.bytes = readWalked(target->file, &old, &reason);
    }
    // A backup takes its list's owner, group and mode; a list a restore
    // makes anew, those of a first start.
    WriteWay way = WayWithSafetyCopies(copy.backup ? NewFileRule{NewFileRule::Like, &source} : NewFileRule{});
    if (decidedOn)
        way.decidedOn = *decidedOn;
    return writeOver(*target, shown, bytes, way, error, &before.written);
}

// Puts a target back as it was before the run; false where it stays.
bool putBack(const CopyRunFolder &folder, const FileCopy &copy, const Before &before)
{
    QString reason;
    const std::optional<WriteTarget> target = folder.targetOf(copy.to, &reason);
    if (target && before.bytes) {
        // Only over what this run wrote, never over another writer's lines.
        WriteWay way = WayWithSafetyCopies();
        way.decidedOn = before.written;
        return writeTo(*target, folder.path + copy.to, *before.bytes, way, nullptr);
    }
    if (!target || before.existed)
        return false;
    // Only the file this copy made goes, never one put there since.
    const std::optional<FileIdentity> now = identityAt(target->file.folder.get(), target->file.name);
    return now && now->inode == before.written.inode && now->device == before.written.device &&
        removeName(target->file.folder.get(), target->file.name);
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
    const FileCopy notes = restoreOf(code + QStringLiteral("stuff.txt"), true);
    QList<QList<FileCopy>> cases;
    // Only the 3DS page puts its amiibo list back; the Wii U page's amiibo
    // backup belongs to the amiibo window's restore.
    if (code == QLatin1String("3DS"))
        cases.append({list, notes, restoreOf(QStringLiteral("Amiibo3ds.txt"))});
    cases.append({list, notes});
    cases.append({list});
    return cases;
}

CopyRun copyFiles(const QString &folder, const QList<FileCopy> &copies, const QHash<QString, ListSeen> &decidedOn)
{
    CopyRun run;
    if (copies.isEmpty())
        return run;
    QString reason;
    std::optional<WalkedPath> held = walkFolder(QFile::encodeName(folder), &reason);
    if (!held) {
        run.failedFrom = copies.first().from;
        run.failedTo = copies.first().to;
        run.readFailed = true;
        run.error = describe(QStringLiteral("The file could not be read:"), folder + copies.first().from, reason);
        return run;
    }
    const CopyRunFolder runFolder{folder, std::move(*held)};
    QList<QByteArray> sources;
    std::vector<HeldFile> sourceFiles(size_t(copies.size()));
    if (!readSources(runFolder, copies, sources, sourceFiles, run) ||
        !restoresWithinTheReadBound(folder, copies, sources, run))
        return run;
    QList<Before> before;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        Before b;
        QString error;
        const auto decided = decidedOn.find(copies[i].to);
        const WriteOver over =
            writeCopy(runFolder, copies[i], sources[i], sourceFiles[size_t(i)],
                      decided == decidedOn.end() ? std::nullopt : std::optional<ListSeen>(*decided), b, &error);
        if (over != WriteOver::Written) {
            run.failedFrom = copies[i].from;
            run.failedTo = copies[i].to;
            run.error = error;
            run.changed = changedSince(over);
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
        if (!putBack(runFolder, copies[i], before[i]))
            ++run.done;
    }
    return run;
}

bool backupsStand(const QString &folder, const QString &code)
{
    for (const FileCopy &copy : backupCopies(code)) {
        QString reason;
        const std::optional<WalkedPath> walked = walkPath(folder + copy.to, &reason);
        if (!walked || walked->exists)
            return true;
    }
    return false;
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
