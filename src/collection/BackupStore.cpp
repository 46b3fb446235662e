#include "collection/BackupStore.h"

#include <QFile>

#include "collection/ButtonLook.h"
#include "collection/FeedbackTimer.h"
#include "collection/CollectionFile.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

const QString kCaution = QStringLiteral("Caution!!");
const QString kCreateBackupCaption = QStringLiteral("Create Backup");
const QString kRestoreBackupCaption = QStringLiteral("Restore Backup");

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

bool readable(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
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
    for (const FileCopy &copy : copies) {
        QString error;
        if (!CopyFileAtomically(folder + copy.from, folder + copy.to, &error)) {
            run.failedFrom = copy.from;
            run.failedTo = copy.to;
            run.error = error;
            return run;
        }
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

bool runCreateBackup(const QString &code, QAbstractButton *button)
{
    const QString folder = dataFolder();
    setButtonLook(button, kCaution, kCautionRed);
    const MessageAnswer answer = messageBox().show(QStringLiteral("Are you sure you want to create a backup?"),
                                                   kStyleExclamationOkCancel, kAppTitle);
    if (answer != MessageAnswer::Ok) {
        setButtonLook(button, kCreateBackupCaption, buttonFaceColour());
        return false;
    }
    const CopyRun run = copyFiles(folder, backupCopies(code));
    setButtonLook(button, kCreateBackupCaption, buttonFaceColour());
    if (!run.ok()) {
        QString text = QStringLiteral("\"%1\" could not be backed up, so your backup is not complete.")
                           .arg(run.failedFrom);
        if (run.done > 0)
            text += QStringLiteral(" The files before it were backed up.");
        text += QStringLiteral("\n\n") + run.error;
        messageBox().show(text, kStyleExclamation, kAppTitle);
        return false;
    }
    messageBox().show(QStringLiteral("Your backups have been created!"), kStyleInformation, kAppTitle);
    return true;
}

RestoreRun runRestoreFiles(const QString &code, QAbstractButton *button)
{
    RestoreRun result;
    const QString folder = dataFolder();
    setButtonLook(button, kCaution, kCautionRed);
    const MessageAnswer answer = messageBox().show(
        QStringLiteral("You're about to delete your lists and replace them with your backups.\r\n\r\n"
                       "Dediredo Hoardlin will now restore your backups."),
        kStyleExclamationOkCancel, kAppTitle);
    if (answer != MessageAnswer::Ok) {
        setButtonLook(button, kRestoreBackupCaption, buttonFaceColour());
        return result;
    }
    const RestorePlan plan = planRestore(folder, code);
    if (plan.kind == RestorePlan::NoBackup) {
        messageBox().show(QStringLiteral("You have no backup, create one first!"), kStyleInformation, kAppTitle);
        setButtonLook(button, kRestoreBackupCaption, buttonFaceColour());
        return result;
    }
    if (plan.kind == RestorePlan::Incomplete) {
        messageBox().show(QStringLiteral("Your backup is not complete: \"%1\" is missing or cannot be read.\n\n"
                                         "Nothing has been restored; your lists are as they were.")
                              .arg(plan.unusable),
                          kStyleExclamation, kAppTitle);
        setButtonLook(button, kRestoreBackupCaption, buttonFaceColour());
        return result;
    }
    const CopyRun run = copyFiles(folder, plan.copies);
    result.filesChanged = run.done > 0;
    result.succeeded = run.ok();
    setButtonLook(button, kRestoreBackupCaption, buttonFaceColour());
    if (!run.ok()) {
        QString text = QStringLiteral("\"%1\" could not be restored from \"%2\"; it keeps its content.")
                           .arg(run.failedTo, run.failedFrom);
        if (run.done > 0)
            text += QStringLiteral(" The files before it were restored.");
        text += QStringLiteral("\n\n") + run.error;
        messageBox().show(text, kStyleExclamation, kAppTitle);
    }
    return result;
}

} // namespace hoardlin
