#include "pages/PrintAndSave.h"

#include <optional>

#include <QDir>

#include "collection/ExportNotes.h"
#include "platform/AppInfo.h"
#include "platform/MessageBox.h"
#include "platform/Printing.h"
#include "platform/SaveDialog.h"

namespace hoardlin {

void runPrint(QWidget *parent, const QString &text)
{
    PrintService &printer = printService();
    if (!printer.choosePrinter(parent))
        return;
    QString error;
    if (!printer.printText(text, &error))
        messageBox().show(QStringLiteral("Your list could not be printed.\n\n") + error, kStyleExclamation, kAppTitle);
}

void runExport(QWidget *parent, const QString &proposedName, const QString &text)
{
    SaveDialogRequest request;
    request.title = QStringLiteral("Save - Browse To Phone Dir.");
    request.folder = QDir::homePath();
    request.proposedName = proposedName;
    request.filters = {QStringLiteral("Text Files(*.txt)"), QStringLiteral("All Files(*.*)")};
    const std::optional<QString> path = saveDialog().askSavePath(parent, request);
    if (!path || path->isEmpty())
        return;
    QString error;
    if (!WriteNotedExport(*path, text, &error))
        messageBox().show(QStringLiteral("Your list could not be saved.\n\n") + error, kStyleExclamation, kAppTitle);
    else if (!error.isEmpty())
        messageBox().show(error, kStyleExclamation, kAppTitle);
}

} // namespace hoardlin
