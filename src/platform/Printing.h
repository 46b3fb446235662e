#pragma once

#include <functional>

#include <QList>
#include <QString>

#include <QPrinter>

class QPaintDevice;
class QWidget;

namespace hoardlin {

// The printer dialog and the printer behind it: the user picks a printer, then
// plain lines of text go to it as one document.
class PrintService {
public:
    virtual ~PrintService() = default;
    // Shows the modal printer dialog for the document of the given name (a
    // list's, as "NES"); false when the user cancelled it.
    virtual bool choosePrinter(QWidget *parent, const QString &documentName) = 0;
    // Prints the text (lines ended by "\n") as one document on the printer
    // last chosen and ends the document. On a printer fault returns false with
    // a message in *error.
    virtual bool printText(const QString &text, QString *error) = 0;
};

// Paints plain lines (ended by "\n") on the pages of a device, page after
// page, with a margin of 2 cm: the lines and nothing else (no page numbers,
// headers or footers). The same paper gives the same line breaks and pages
// at any resolution of the device. `newPage` starts the next page and says
// whether it could. False when the device cannot be painted on.
bool paintTextPages(QPaintDevice *device, const QString &text, const std::function<bool()> &newPage);

// Where the printer dialog offers to print a document to a file: a PDF
// named for the document in the user's documents folder, or in the home
// folder where there is none.
QString offeredPdfPath(const QString &documentName);

// The real one, on QPrintDialog and QPrinter.
class QtPrintService : public PrintService {
public:
    bool choosePrinter(QWidget *parent, const QString &documentName) override;
    bool printText(const QString &text, QString *error) override;

    // The printer the dialog sets up (tests point it at a PDF file).
    QPrinter &printer() { return m_printer; }

private:
    QPrinter m_printer;
};

// A double for tests: answers the dialog from a queue (OK when it is empty),
// keeps every text printed, and fails the printing when told to.
class ScriptedPrintService : public PrintService {
public:
    bool choosePrinter(QWidget *parent, const QString &documentName) override;
    bool printText(const QString &text, QString *error) override;

    QList<bool> dialogAnswers;
    int dialogsShown = 0;
    QStringList documentNames; // of every dialog shown
    QStringList printed;
    QString failWith; // when not empty, printing fails with this message
};

// The service the program uses; the Qt one unless a test set another. The
// service is not owned.
PrintService &printService();
void setPrintService(PrintService *service);

} // namespace hoardlin
