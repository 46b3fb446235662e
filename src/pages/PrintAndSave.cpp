/*
 * Runs the page's Print and Save To Phone / PC commands: each asks through a platform dialog, then
 * prints or writes the text, telling failures in a message box.
 */
#include "pages/PrintAndSave.h"

#include <optional>

#include <QDir>

#include "collection/ExportNotes.h"
#include "platform/AppInfo.h"
#include "platform/MessageBox.h"
#include "platform/Printing.h"
#include "platform/SaveDialog.h"

namespace hoardlin {

void runPrint(QWidget *parent, const QString &listName, const QString &text)
{
    PrintService &printer = printService();
    // False means the user left the printer dialog, so nothing is printed or told.
    if (!printer.choosePrinter(parent, listName))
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
    // A cancelled dialog or an empty path ends the export without a write.
    if (!path || path->isEmpty())
        return;
    QString error;
    QString unnoted;
    // A failed write shows `error` as its reason; a successful one still shows any `error` it
    // sets, as a warning.
    if (!WriteNotedExport(*path, text, &error, &unnoted))
        messageBox().show(QStringLiteral("Your list could not be saved.\n\n") + error, kStyleExclamation, kAppTitle);
    else if (!error.isEmpty())
        messageBox().show(error, kStyleExclamation, kAppTitle);
    // Told once a run, as a keep of typed text that fails is.
    static bool unnotedTold = false;
    // The static flag lasts for the whole process, so once the warning is shown, later exports
    // that keep no note stay silent.
    if (unnoted.isEmpty() || unnotedTold)
        return;
    unnotedTold = true;
    messageBox().show(QStringLiteral("Save To Phone / PC keeps a note of each export while it writes, so that the "
                                     "next start can clean up after one that is cut off; but no note could be "
                                     "kept:\n%1\n\nExports go on without one: should one be cut off, what it "
                                     "left in its folder stays there. You are not told again until the next start.")
                          .arg(unnoted),
                      kStyleExclamation, kAppTitle);
}

} // namespace hoardlin
