#include "pages/BackupActions.h"

#include "collection/BackupStore.h"
#include "pages/ButtonLook.h"
#include "pages/FeedbackTimer.h"
#include "platform/AppInfo.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"

namespace hoardlin {

namespace {

const QString kCaution = QStringLiteral("Caution!!");
const QString kCreateBackupCaption = QStringLiteral("Create Backup");
const QString kRestoreBackupCaption = QStringLiteral("Restore Backup");

// The start of the message on a failed copy: the file at fault.
QString failedFileText(const CopyRun &run)
{
    return run.readFailed ? QStringLiteral("\"%1\" could not be read").arg(run.failedFrom)
                          : QStringLiteral("\"%1\" could not be written").arg(run.failedTo);
}

// What the copies that were made still have to say.
void tellWarnings(const CopyRun &run)
{
    if (!run.warnings.isEmpty())
        messageBox().show(run.warnings, kStyleExclamation, kAppTitle);
}

} // namespace

bool runCreateBackup(const QString &code, QAbstractButton *button)
{
    const QString folder = dataFolder();
    setButtonLook(button, kCaution, kCautionRed);
    // Where OK writes over the last backups, Cancel is the button Enter
    // presses (and a key still held from the press that asked must not
    // answer it); the first backup replaces nothing, and OK is.
    const int style = backupsStand(folder, code) ? kStyleExclamationOkCancelDefaultCancel : kStyleExclamationOkCancel;
    const MessageAnswer answer =
        messageBox().show(QStringLiteral("Are you sure you want to create a backup?"), style, kAppTitle);
    if (answer != MessageAnswer::Ok) {
        setButtonLook(button, kCreateBackupCaption, buttonFaceColour());
        return false;
    }
    const CopyRun run = copyFiles(folder, backupCopies(code));
    setButtonLook(button, kCreateBackupCaption, buttonFaceColour());
    if (!run.ok()) {
        const QString text = failedFileText(run) +
                             (run.done == 0 ? QStringLiteral(", so no backup was made; your earlier backups are as "
                                                             "they were.")
                                            : QStringLiteral(", so your backup is not complete: the files before "
                                                             "it were backed up."));
        messageBox().show(text + QStringLiteral("\n\n") + run.error, kStyleExclamation, kAppTitle);
        return false;
    }
    messageBox().show(QStringLiteral("Your backups have been created!"), kStyleInformation, kAppTitle);
    tellWarnings(run);
    return true;
}

RestoreRun runRestoreFiles(const QString &code, QAbstractButton *button, const QStringList &unsaved)
{
    RestoreRun result;
    const QString folder = dataFolder();
    setButtonLook(button, kCaution, kCautionRed);
    QString question = QStringLiteral("You're about to delete your lists and replace them with your backups.\r\n\r\n"
                                      "Dediredo Hoardlin will now restore your backups.");
    if (!unsaved.isEmpty())
        question += QStringLiteral("\r\n\r\nThese hold changes that are not saved, which will be lost: the "
                                   "restore shows them afresh from their files.\r\n") +
                    unsaved.join(QStringLiteral("\r\n"));
    const MessageAnswer answer = messageBox().show(question, kStyleExclamationOkCancelDefaultCancel, kAppTitle);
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
    tellWarnings(run);
    if (!run.ok()) {
        const QString text = failedFileText(run) +
                             (run.done == 0 ? QStringLiteral(", so nothing has been restored; your lists are as "
                                                             "they were.")
                                            : QStringLiteral(", so the restore is not complete: the files before "
                                                             "it were restored."));
        messageBox().show(text + QStringLiteral("\n\n") + run.error, kStyleExclamation, kAppTitle);
    }
    return result;
}

} // namespace hoardlin
