#include "platform/Printing.h"

#include <QFont>
#include <QPrintDialog>
#include <QTextDocument>

namespace hoardlin {

bool QtPrintService::choosePrinter(QWidget *parent)
{
    QPrintDialog dialog(&m_printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrintService::printText(const QString &text, QString *error)
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    document.setPlainText(text);
    document.print(&m_printer);
    if (m_printer.printerState() == QPrinter::Error) {
        if (error) {
            *error = QStringLiteral("The printer could not print the document.");
            if (!m_printer.printerName().isEmpty())
                *error += QStringLiteral("\nPrinter: ") + m_printer.printerName();
            else if (!m_printer.outputFileName().isEmpty())
                *error += QStringLiteral("\nFile: ") + m_printer.outputFileName();
        }
        return false;
    }
    return true;
}

bool ScriptedPrintService::choosePrinter(QWidget *parent)
{
    Q_UNUSED(parent);
    ++dialogsShown;
    return dialogAnswers.isEmpty() ? true : dialogAnswers.takeFirst();
}

bool ScriptedPrintService::printText(const QString &text, QString *error)
{
    if (!failWith.isEmpty()) {
        if (error)
            *error = failWith;
        return false;
    }
    printed.append(text);
    return true;
}

namespace {
PrintService *&current()
{
    static PrintService *service = nullptr;
    return service;
}
} // namespace

PrintService &printService()
{
    // Made once and kept to the end: a printer is not taken down after the
    // application object.
    static QtPrintService *qtService = new QtPrintService;
    PrintService *s = current();
    return s ? *s : *qtService;
}

void setPrintService(PrintService *service)
{
    current() = service;
}

} // namespace hoardlin
