#include "collection/BackupStore.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include "collection/CollectionFile.h"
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
    return {fileName, backupNameOf(fileName)};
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
    CopyRun run;
    auto fail = [&run](const FileCopy &copy, bool readFailed, const QString &error) {
        run.failedFrom = copy.from;
        run.failedTo = copy.to;
        run.readFailed = readFailed;
        run.error = error;
    };

    QList<QByteArray> sources;
    for (const FileCopy &copy : copies) {
        QString error;
        std::optional<QByteArray> bytes = ReadFileBytes(folder + copy.from, &error);
        if (!bytes) {
            fail(copy, true, error);
            return run;
        }
        sources.append(*bytes);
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
        if (!WriteFileBytes(target, sources[i], &error)) {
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
