#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace hoardlin {

// What a save dialog is asked to show.
struct SaveDialogRequest {
    QString title;
    QString folder;       // the folder it opens in
    QString proposedName; // the file name first offered
    QStringList filters;  // name filters, the first selected at the start
};

// The modal save dialog: asks before replacing an existing file and accepts
// only a folder that exists. Gives the chosen path, or nothing on Cancel. No
// extension is added to a name typed without one.
class SaveDialogService {
public:
    virtual ~SaveDialogService() = default;
    virtual std::optional<QString> askSavePath(QWidget *parent, const SaveDialogRequest &request) = 0;
};

// The real one, on QFileDialog, its captions each its list's label, so that
// a screen reader reads the dialog's title alone as it shows.
class QtSaveDialogService : public SaveDialogService {
public:
    std::optional<QString> askSavePath(QWidget *parent, const SaveDialogRequest &request) override;
};

// A double for tests: records every request and answers from a queue (Cancel
// when it is empty).
class ScriptedSaveDialogService : public SaveDialogService {
public:
    std::optional<QString> askSavePath(QWidget *parent, const SaveDialogRequest &request) override;

    QList<std::optional<QString>> answers;
    QList<SaveDialogRequest> requests;
};

// The dialog the program uses; the Qt one unless a test set another. The
// service is not owned.
SaveDialogService &saveDialog();
void setSaveDialog(SaveDialogService *service);

} // namespace hoardlin
