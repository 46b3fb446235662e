#include "platform/SaveDialog.h"

#include <QFileDialog>
#include <QLabel>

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
    // Qt's own dialog leaves two of its captions beside their lists without
    // naming them their labels: a screen reader reads such a caption after
    // the dialog's title, as if part of it ("Save - Browse To Phone Dir.
    // dialog Files of type:"). Each is made its list's label.
    for (const auto &[caption, list] : {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
        auto *label = dialog.findChild<QLabel *>(QLatin1String(caption));
        auto *field = dialog.findChild<QWidget *>(QLatin1String(list));
        if (label && field && !label->buddy())
            label->setBuddy(field);
    }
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
