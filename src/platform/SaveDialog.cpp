#include "platform/SaveDialog.h"

#include <QFileDialog>

namespace hoardlin {

std::optional<QString> QtSaveDialogService::askSavePath(QWidget *parent, const SaveDialogRequest &request)
{
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty())
        dialog.selectNameFilter(request.filters.first());
    dialog.selectFile(request.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> ScriptedSaveDialogService::askSavePath(QWidget *parent, const SaveDialogRequest &request)
{
    Q_UNUSED(parent);
    requests.append(request);
    if (answers.isEmpty())
        return std::nullopt;
    return answers.takeFirst();
}

namespace {
SaveDialogService *&current()
{
    static SaveDialogService *service = nullptr;
    return service;
}
} // namespace

SaveDialogService &saveDialog()
{
    static QtSaveDialogService qtService;
    SaveDialogService *s = current();
    return s ? *s : qtService;
}

void setSaveDialog(SaveDialogService *service)
{
    current() = service;
}

} // namespace hoardlin
