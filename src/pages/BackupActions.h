#pragma once

#include <QString>
#include <QStringList>

#include "collection/BackupStore.h"

class QAbstractButton;

namespace hoardlin {

// Create Backup with its question and messages, the button showing the
// caution look while asked. Returns true when every backup was written.
bool runCreateBackup(const QString &code, QAbstractButton *button);

// Restore Backup up to the files: the question, the look-up of the backups,
// the copies, and the messages for Cancel, no backup and failures. The
// question names `unsaved`: the places, one a line, whose text typed and not
// saved the reload after the restore replaces. The caller reloads the window
// when files changed and confirms when it succeeded.
struct RestoreRun {
    bool filesChanged = false;
    bool succeeded = false;
};
RestoreRun runRestoreFiles(const QString &code, QAbstractButton *button, const QStringList &unsaved = {});

} // namespace hoardlin
