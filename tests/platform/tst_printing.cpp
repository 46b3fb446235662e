// What goes on the printed pages: the lines given and nothing else, laid out
// the same on every printer.
#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QTimer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextItem>
#include <QtTest>

#include "TestSupport.h"
#include "platform/Printing.h"

using namespace hoardlin;

namespace {

// A sheet of US Letter paper (8.5 by 11 inches, a whole number of dots at
// every resolution) that keeps every piece of text painted on it, with its
// page and its place in dots.
class RecordingPaper : public QPaintDevice {
public:
    struct Piece {
        int page;
        QPointF at;
        QString text;
    };

    class Engine : public QPaintEngine {
    public:
        explicit Engine(RecordingPaper *paper) : QPaintEngine(QPaintEngine::AllFeatures), m_paper(paper) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            m_paper->pieces.append({m_paper->page, painter()->transform().map(at), item.text()});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        RecordingPaper *m_paper;
    };

    explicit RecordingPaper(int dpi = 96) : m_dpi(dpi) {}

    QPaintEngine *paintEngine() const override { return &m_engine; }

    // The text of each line, page by page, pieces on one line joined.
    QStringList lines(bool withPage = false) const
    {
        QStringList out;
        const Piece *last = nullptr;
        for (const Piece &piece : pieces) {
            if (last && last->page == piece.page && qFuzzyCompare(last->at.y(), piece.at.y()))
                out.last() += piece.text;
            else
                out.append(withPage ? QStringLiteral("%1: %2").arg(piece.page).arg(piece.text) : piece.text);
            last = &piece;
        }
        return out;
    }

    QList<Piece> pieces;
    int page = 0;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_dpi * 17 / 2;
        case PdmHeight: return m_dpi * 11;
        case PdmWidthMM: return 216;
        case PdmHeightMM: return 279;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return m_dpi;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        // What a newer Qt asks (Qt 6.8: the ratio above in two halves), the
        // paint device answers from those.
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    int m_dpi;
    mutable Engine m_engine{this};
};

// A list long enough for several pages, with notes long enough to wrap.
QStringList listLines()
{
    QStringList lines{QStringLiteral("NES Games List")};
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("\u2022 Game %1 | Company | 1990 | Cart Only").arg(i);
    lines << QString() << QStringLiteral("NES Systems and Accessories") << QStringLiteral("Zapper");
    return lines;
}

QString printed(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool paint(RecordingPaper &paper, const QString &text)
{
    return paintTextPages(&paper, text, [&paper] {
        ++paper.page;
        return true;
    });
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void pagesHoldTheLinesAndNothingElse();
    void sameAtAnyResolution_data();
    void sameAtAnyResolution();
    void printToFileOfferedInTheDocumentsFolder_data();
    void printToFileOfferedInTheDocumentsFolder();
};

void TestPrinting::pagesHoldTheLinesAndNothingElse()
{
    const QStringList lines = listLines();
    RecordingPaper paper;
    QVERIFY(paint(paper, printed(lines)));
    QVERIFY(paper.page >= 2);
    QStringList shown = lines;
    shown.removeAll(QString()); // an empty line paints nothing
    QCOMPARE(paper.lines(), shown);
}

void TestPrinting::sameAtAnyResolution_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("300 dpi") << 300;
    QTest::newRow("600 dpi") << 600;
}

void TestPrinting::sameAtAnyResolution()
{
    QFETCH(int, dpi);
    QStringList lines = listLines();
    lines << QStringLiteral("Two controllers, a Zapper and the Power Pad, all boxed; ").repeated(6);
    const QString text = printed(lines);

    // The lines, their breaks and their pages, as on a screen-like device.
    RecordingPaper screenLike(96);
    QVERIFY(paint(screenLike, text));
    RecordingPaper paper(dpi);
    QVERIFY(paint(paper, text));
    QCOMPARE(paper.lines(true), screenLike.lines(true));
    QVERIFY(paper.lines().size() > lines.size() - 1); // the long note wrapped

    // 2 cm from the left and top edges of every page, and nothing in the
    // bottom margin.
    const qreal margin = 2.0 / 2.54 * dpi;
    const qreal lineHeight = QFontMetricsF(QFont(QStringLiteral("Tahoma"), 10), &paper).height();
    for (int page = 0; page <= paper.page; ++page) {
        QList<RecordingPaper::Piece> on;
        for (const RecordingPaper::Piece &piece : std::as_const(paper.pieces)) {
            if (piece.page == page)
                on.append(piece);
        }
        QVERIFY(!on.isEmpty());
        const qreal top = on.first().at.y(); // the first line's base line
        QVERIFY2(top > margin && top < margin + lineHeight, qPrintable(QString::number(top)));
        for (const RecordingPaper::Piece &piece : std::as_const(on)) {
            QVERIFY2(qAbs(piece.at.x() - margin) <= 1, qPrintable(QString::number(piece.at.x())));
            QVERIFY(piece.at.y() <= paper.height() - margin);
        }
    }

    // The real printer, printing to a PDF file at this resolution on the
    // same paper, gives as many pages.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QtPrintService service;
    QPrinter &printer = service.printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("list.pdf")));
    printer.setResolution(dpi);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setFullPage(true);
    QString error;
    QVERIFY2(service.printText(text, &error), qPrintable(error));
    const QByteArray pdf = test::readBytes(dir.filePath(QStringLiteral("list.pdf")));
    const qsizetype pages = QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b")));
    QCOMPARE(pages, qsizetype(paper.page + 1));
}

void TestPrinting::printToFileOfferedInTheDocumentsFolder_data()
{
    QTest::addColumn<bool>("documentsFolder"); // whether the user has one
    QTest::newRow("a documents folder") << true;
    QTest::newRow("none: the home folder") << false;
}

// The printer dialog offers a print to a file as a PDF named for the list,
// in the user's documents folder (or home), never in the folder the program
// was started from; once printed to a file, the next list is offered beside
// it under its own name.
void TestPrinting::printToFileOfferedInTheDocumentsFolder()
{
    QFETCH(bool, documentsFolder);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray configBefore = qgetenv("XDG_CONFIG_HOME");
    const bool configWasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QString startedIn = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        if (configWasSet)
            qputenv("XDG_CONFIG_HOME", configBefore);
        else
            qunsetenv("XDG_CONFIG_HOME");
        QDir::setCurrent(startedIn);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    if (documentsFolder)
        QVERIFY(QDir().mkpath(documents));
    // Started from a folder of the home, as from a clone.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("clone"))));
    QVERIFY(QDir::setCurrent(home.filePath(QStringLiteral("clone"))));
    const QString folder = documentsFolder ? documents : home.path();
    QCOMPARE(offeredPdfPath(QStringLiteral("NES")), folder + QStringLiteral("/NES.pdf"));

    QtPrintService service;
    QString offered;
    QTimer person;
    connect(&person, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            offered = field->text();
        dialog->reject();
    });
    person.start(20);
    QVERIFY(!service.choosePrinter(nullptr, QStringLiteral("NES")));
    QCOMPARE(offered, folder + QStringLiteral("/NES.pdf"));

    // After a print to a file elsewhere, the next list is offered there.
    service.printer().setOutputFileName(home.filePath(QStringLiteral("clone/printed/NES.pdf")));
    offered.clear();
    QVERIFY(!service.choosePrinter(nullptr, QStringLiteral("Amiibo")));
    QCOMPARE(offered, home.filePath(QStringLiteral("clone/printed/Amiibo.pdf")));
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
