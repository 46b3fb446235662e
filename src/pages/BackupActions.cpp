#include "pages/BackupActions.h"

#include "collection/BackupStore.h"
#include "collection/RestoreQuestion.h"
#include "collection/ShownList.h"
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
    // The lists are replaced as they stood when the user said OK: one that
    // another program changes while the question stands is asked about
    // again.
    RestoreQuestion question(folder, code, unsaved);
    RestorePlan plan;
    CopyRun run;
    const SaveOutcome outcome = WriteAsDecided(
        [&](int again) {
            // OK writes over the lists: a key that is still held from the
            // press that asked must not answer it.
            return messageBox().show(question.textNowTakingListsAsDecided(again),
                                     kStyleExclamationOkCancelDefaultCancel, kAppTitle) == MessageAnswer::Ok
                ? Decision::Answered
                : Decision::Declined;
        },
        [&] {
            plan = planRestore(folder, code);
            if (plan.kind != RestorePlan::Ready)
                return WriteOver::Failed;
            run = copyFiles(folder, plan.copies, question.decidedOn());
            if (run.changed && run.done == 0)
                return WriteOver::ChangedSince;
            return run.ok() ? WriteOver::Written : WriteOver::Failed;
        });
    if (outcome == SaveOutcome::Declined) {
        setButtonLook(button, kRestoreBackupCaption, buttonFaceColour());
        return result;
    }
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
