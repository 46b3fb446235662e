#include "platform/Printing.h"

#include <cmath>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QLineEdit>
#include <QPrintDialog>
#include <QStandardPaths>
#include <QTextDocument>

namespace hoardlin {

namespace {

// The lines are laid out at this resolution, whatever the device's, and then
// painted scaled to the device: every printer gets the same line breaks and
// pages, and the margins keep their size.
constexpr int kLayoutDpi = 1200;
constexpr qreal kMarginInches = 2.0 / 2.54;

// The part of the paper painted on, in inches: from the page layout where
// the device has one (its size does not depend on the resolution), else from
// the device's dots.
QSizeF paintedInches(QPaintDevice *device)
{
    if (const auto *paged = dynamic_cast<QPagedPaintDevice *>(device))
        return paged->pageLayout().paintRect(QPageLayout::Millimeter).size() / 25.4;
    return QSizeF(device->width() / qreal(device->logicalDpiX()), device->height() / qreal(device->logicalDpiY()));
}

} // namespace

bool paintTextPages(QPaintDevice *device, const QString &text, const std::function<bool()> &newPage)
{
    QImage layoutPaper(1, 1, QImage::Format_Mono);
    layoutPaper.setDotsPerMeterX(qRound(kLayoutDpi / 0.0254));
    layoutPaper.setDotsPerMeterY(qRound(kLayoutDpi / 0.0254));

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&layoutPaper);
    document.setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    // The document's own margin would be scaled by the screen's resolution:
    // the pages are placed inside the margins below instead.
    document.setDocumentMargin(0);
    document.setPlainText(text);
    const qreal margin = kMarginInches * kLayoutDpi;
    const QSizeF paper = paintedInches(device) * kLayoutDpi;
    // Whole dots, so that a line moved to the next page starts exactly where
    // this page's part of the document ends.
    const QSizeF body(std::floor(paper.width() - 2 * margin), std::floor(paper.height() - 2 * margin));
    document.setPageSize(body);

    QPainter painter;
    if (!painter.begin(device))
        return false;
    painter.scale(device->logicalDpiX() / qreal(kLayoutDpi), device->logicalDpiY() / qreal(kLayoutDpi));
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0 && !newPage())
            return false;
        painter.save();
        painter.translate(margin, margin - i * body.height());
        // The last line of a page ends where the first of the next begins,
        // and a line touching the painted part would be painted too: the
        // part stops half a dot inside the page's own lines at either end.
        document.drawContents(&painter, QRectF(0, i * body.height() + 0.5, body.width(), body.height() - 1));
        painter.restore();
    }
    return painter.end();
}

QString offeredPdfPath(const QString &documentName)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath(documentName + QStringLiteral(".pdf"));
}

bool QtPrintService::choosePrinter(QWidget *parent, const QString &documentName)
{
    // The printer is kept from one print to the next: a print to a file
    // offers the folder of the last one, under this document's name; else
    // the dialog's field for a file offers the documents folder, not the
    // folder the program was started in.
    m_printer.setDocName(documentName);
    const QString lastFile = m_printer.outputFileName();
    if (!lastFile.isEmpty())
        m_printer.setOutputFileName(QFileInfo(lastFile).dir().filePath(documentName + QStringLiteral(".pdf")));
    QPrintDialog dialog(&m_printer, parent);
    if (lastFile.isEmpty()) {
        if (auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
            field->setText(QDir::toNativeSeparators(offeredPdfPath(documentName)));
    }
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrintService::printText(const QString &text, QString *error)
{
    // QTextDocument::print() would add a page number to every page.
    const bool painted = paintTextPages(&m_printer, text, [this] { return m_printer.newPage(); });
    if (!painted || m_printer.printerState() == QPrinter::Error) {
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

bool ScriptedPrintService::choosePrinter(QWidget *parent, const QString &documentName)
{
    Q_UNUSED(parent);
    ++dialogsShown;
    documentNames.append(documentName);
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
