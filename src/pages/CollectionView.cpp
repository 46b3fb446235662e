#include "pages/CollectionView.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTextOption>

#include "pages/ViewColouring.h"
#include "platform/Codec.h"

namespace hoardlin {

namespace {

// A document's print, kept until its text changes: a long list's print is
// worked out once between two changes, however often it is asked for (an
// add or a save asks before and after).
class KeptPrint : public QObject {
public:
    static QString name() { return QStringLiteral("KeptPrint"); }

    explicit KeptPrint(QTextDocument *document)
        : QObject(document)
    {
        setObjectName(name());
        // Either tells of every change of the text (the first only where
        // the document is laid out).
        connect(document, &QTextDocument::contentsChange, this, [this] { print.reset(); });
        connect(document, &QTextDocument::contentsChanged, this, [this] { print.reset(); });
    }

    std::optional<ShownText> print;
};

KeptPrint *keptPrintOf(const QTextDocument *document)
{
    auto *kept = static_cast<KeptPrint *>(
        document->findChild<QObject *>(KeptPrint::name(), Qt::FindDirectChildrenOnly));
    return kept ? kept : new KeptPrint(const_cast<QTextDocument *>(document));
}

} // namespace

ShownText shownTextOf(const QTextDocument *document)
{
    KeptPrint *kept = keptPrintOf(document);
    if (!kept->print)
        kept->print = ShownText::of(document->toRawText());
    return *kept->print;
}

namespace {

// A file's text as the document holds it: a line end (CR LF or a lone CR)
// is a paragraph, a lone LF a line break within it.
QString documentTextOf(const QString &fileText)
{
    QString text(fileText.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const QStringView in(fileText);
    const qsizetype n = in.size();
    // The runs between line ends go over whole.
    qsizetype nextCr = in.indexOf(u'\r');
    qsizetype nextLf = in.indexOf(u'\n');
    for (qsizetype i = 0; i < n;) {
        const qsizetype end = std::min(nextCr < 0 ? n : nextCr, nextLf < 0 ? n : nextLf);
        std::memcpy(out, in.data() + i, size_t(end - i) * sizeof(QChar));
        out += end - i;
        i = end;
        if (i == n)
            break;
        if (in[i] == u'\r') {
            *out++ = QChar::ParagraphSeparator;
            i += i + 1 < n && in[i + 1] == u'\n' ? 2 : 1;
        } else {
            *out++ = QChar::LineSeparator;
            ++i;
        }
        if (nextCr >= 0 && nextCr < i)
            nextCr = in.indexOf(u'\r', i);
        if (nextLf >= 0 && nextLf < i)
            nextLf = in.indexOf(u'\n', i);
    }
    text.truncate(out - text.constData());
    return text;
}

// How many characters a document makes of a file's text: a CR LF is one.
qsizetype documentSizeOf(QStringView fileText)
{
    qsizetype size = fileText.size();
    for (qsizetype cr = fileText.indexOf(u'\r'); cr >= 0 && cr + 1 < fileText.size(); cr = fileText.indexOf(u'\r', cr + 1))
        size -= fileText[cr + 1] == u'\n';
    return size;
}

// The file's text to put into a document as a whole (see documentTextOf):
// the document makes a paragraph of each CR LF and lone CR itself, so a text
// without a lone LF goes in as it is, without a copy.
QString asDocumentTakesIt(const QString &fileText)
{
    const QStringView in(fileText);
    for (qsizetype lf = in.indexOf(u'\n'); lf >= 0; lf = in.indexOf(u'\n', lf + 1)) {
        if (lf == 0 || in[lf - 1] != u'\r')
            return documentTextOf(fileText);
    }
    return fileText;
}

// Every line runs left to right: the code page holds no right-to-left
// script. Left to find out, the layout would read every line of a long list
// again at every change of one.
void linesLeftToRight(QTextDocument *document)
{
    QTextOption option = document->defaultTextOption();
    if (option.textDirection() == Qt::LeftToRight)
        return;
    option.setTextDirection(Qt::LeftToRight);
    document->setDefaultTextOption(option);
}

// The file's text read as the document holds it (see documentTextOf), one
// document character at a time, from the front or from the back: a CR LF
// or a lone CR is a paragraph end, a lone LF a line break.
struct FileTextReader {
    const QChar *text;
    qsizetype size;

    // The document character at `at`, and how many file characters it takes.
    QChar forward(qsizetype at, qsizetype *taken) const
    {
        const QChar c = text[at];
        *taken = 1;
        if (c == u'\r') {
            if (at + 1 < size && text[at + 1] == u'\n')
                *taken = 2;
            return QChar(QChar::ParagraphSeparator);
        }
        return c == u'\n' ? QChar(QChar::LineSeparator) : c;
    }
    // The document character that ends just before `end`, not reaching back
    // before `start`.
    QChar backward(qsizetype start, qsizetype end, qsizetype *taken) const
    {
        const QChar c = text[end - 1];
        *taken = 1;
        if (c == u'\n') {
            if (end - 2 >= start && text[end - 2] == u'\r') {
                *taken = 2;
                return QChar(QChar::ParagraphSeparator);
            }
            return QChar(QChar::LineSeparator);
        }
        return c == u'\r' ? QChar(QChar::ParagraphSeparator) : c;
    }
};

// How many characters two texts have in common from `a` and `b` on (at most
// `most`), compared a block at a time.
qsizetype commonAhead(const QChar *a, const QChar *b, qsizetype most)
{
    constexpr qsizetype kBlock = 16;
    qsizetype n = 0;
    while (n + kBlock <= most && std::memcmp(a + n, b + n, kBlock * sizeof(QChar)) == 0)
        n += kBlock;
    while (n < most && a[n] == b[n])
        ++n;
    return n;
}

// The same going back from just before `a` and `b`.
qsizetype commonBehind(const QChar *a, const QChar *b, qsizetype most)
{
    constexpr qsizetype kBlock = 16;
    qsizetype n = 0;
    while (n + kBlock <= most && std::memcmp(a - n - kBlock, b - n - kBlock, kBlock * sizeof(QChar)) == 0)
        n += kBlock;
    while (n < most && a[-n - 1] == b[-n - 1])
        ++n;
    return n;
}

// Puts the caret at the start without the view looking for the caret's old
// place, which may lie in lines not laid out yet.
void caretToStart(QPlainTextEdit *view)
{
    view->setTextCursor(QTextCursor(view->document()));
}

} // namespace

void keepCollectionText(QPlainTextEdit *view)
{
    view->document()->clearUndoRedoStacks();
    caretToStart(view);
}

void showCollectionText(QPlainTextEdit *view, const QString &fileText)
{
    QTextDocument *document = view->document();
    linesLeftToRight(document);
    const QString shown = document->toRawText();

    // The lines both texts begin and end with stay as they are; only the
    // lines between change (an add changes one line, a save often a few).
    // The file's text is compared as the document would hold it, without
    // making that text for all of it.
    const QChar *a = shown.constData();
    const qsizetype shownSize = shown.size();
    const FileTextReader file{fileText.constData(), fileText.size()};
    qsizetype head = 0;     // in the document
    qsizetype fileHead = 0; // the same place in the file's text
    qsizetype taken = 0;
    // Runs of characters the two texts share as they are (the document holds
    // no CR or LF), then a line end read as the document holds it.
    for (;;) {
        const qsizetype same =
            commonAhead(a + head, file.text + fileHead, std::min(shownSize - head, file.size - fileHead));
        head += same;
        fileHead += same;
        if (head == shownSize || fileHead == file.size || a[head] != file.forward(fileHead, &taken))
            break;
        ++head;
        fileHead += taken;
    }
    if (head == shownSize && fileHead == file.size) {
        // Typed edits that happen to equal the file are the file now: undoing
        // them would leave a view that no longer shows it.
        keepCollectionText(view);
        return;
    }
    qsizetype tail = 0;
    qsizetype fileTailStart = file.size;
    for (;;) {
        const qsizetype same = commonBehind(a + shownSize - tail, file.text + fileTailStart,
                                            std::min(shownSize - tail - head, fileTailStart - fileHead));
        tail += same;
        fileTailStart -= same;
        if (shownSize - tail == head || fileTailStart == fileHead ||
            a[shownSize - tail - 1] != file.backward(fileHead, fileTailStart, &taken))
            break;
        ++tail;
        fileTailStart -= taken;
    }
    // Whole lines only: the head ends after a line end, the tail starts
    // after one (or at the very start). The characters the head gives back
    // hold no line end, so each is one character of the file as well.
    const qsizetype lineHead = head == 0 ? 0 : shown.lastIndexOf(QChar::ParagraphSeparator, head - 1) + 1;
    fileHead -= head - lineHead;
    head = lineHead;
    while (tail > 0 && shownSize - tail > 0 && a[shownSize - tail - 1] != QChar::ParagraphSeparator) {
        file.forward(fileTailStart, &taken);
        fileTailStart += taken;
        --tail;
    }
    const QStringView between = QStringView(fileText).mid(fileHead, fileTailStart - fileHead);
    const qsizetype wantedSize = head + documentSizeOf(between) + tail;

    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    if (head + tail < wantedSize / 2) {
        // Mostly new: a new text, laid out in sight first and the rest in the
        // background. Through the view, which keeps no caret while the text
        // goes in and so never looks for one at the far end. The styles of
        // the document are plain (the words' styles lie over it), so the
        // view's style at the caret gives the text nothing.
        view->setPlainText(asDocumentTakesIt(fileText));
    } else {
        QTextCursor change(document);
        change.setPosition(int(head));
        change.setPosition(int(shownSize - tail), QTextCursor::KeepAnchor);
        change.insertText(documentTextOf(between.toString()), QTextCharFormat());
    }
    document->setUndoRedoEnabled(undo);
    caretToStart(view);
}

void insertCollectionLine(QPlainTextEdit *view, qsizetype line, const QString &entry)
{
    QTextDocument *document = view->document();
    linesLeftToRight(document);
    // A list's text ends with a line end: the document's last block, after
    // it, is empty, and a line at the end goes in before that one.
    QTextCursor at(document);
    at.setPosition(document->findBlockByNumber(int(line)).position());
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    at.insertText(documentTextOf(entry + QLatin1String("\r\n")), QTextCharFormat());
    document->setUndoRedoEnabled(undo);
    caretToStart(view);
}

ShownList::ViewNow viewNowOf(const QPlainTextEdit *view)
{
    const QTextDocument *document = view->document();
    return {shownTextOf(document), [document] {
                ShownList::ViewContent content;
                content.lines = storedLinesOf(document, &content.linesAsWritten);
                return content;
            }};
}

void showChange(QPlainTextEdit *view, const ShownList::Change &change)
{
    switch (change.show) {
    case ShownList::Change::Show::Kept:
        keepCollectionText(view);
        break;
    case ShownList::Change::Show::Entries:
        for (qsizetype i = 0; i < change.entries.size(); ++i)
            insertCollectionLine(view, change.places.at(i), change.entries.at(i));
        // The list's print is the view's now: a long list's text is not
        // copied out of the view to be printed.
        keptPrintOf(view->document())->print = change.print;
        break;
    case ShownList::Change::Show::File:
        showCollectionText(view, change.text);
        break;
    }
}

QStringList storedLinesOf(const QTextDocument *document, bool *shownAsWritten)
{
    const QString raw = document->toRawText();
    QStringList lines;
    bool asShown = true;
    // A line break within an entry is rare: looked for line by line only
    // where the text holds one.
    const bool lineBreaks = raw.contains(QChar::LineSeparator);
    qsizetype start = 0;
    while (start < raw.size()) {
        qsizetype end = raw.indexOf(QChar::ParagraphSeparator, start);
        const bool ended = end >= 0;
        if (!ended) {
            end = raw.size();
            asShown = false; // the last line has no line end yet
        }
        QString line = raw.mid(start, end - start);
        if (lineBreaks)
            line.replace(QChar::LineSeparator, u'\n');
        if (!heldByWindows1252(line)) {
            line = asStored(line);
            asShown = false;
        }
        lines.append(line);
        start = end + 1;
    }
    *shownAsWritten = asShown;
    return lines;
}

QString fileTextOf(const QTextDocument *document)
{
    const QString raw = document->toRawText();
    const QChar *in = raw.constData();
    const qsizetype n = raw.size();
    qsizetype paragraphs = 0;
    for (qsizetype i = 0; i < n; ++i)
        paragraphs += in[i] == QChar::ParagraphSeparator;
    if (paragraphs == 0 && !raw.contains(QChar::LineSeparator))
        return raw;
    QString text(n + paragraphs, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c == QChar::ParagraphSeparator) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = c == QChar::LineSeparator ? QChar(u'\n') : c;
        }
    }
    return text;
}

void colourView(QPlainTextEdit *view, const QStringList &sixWords)
{
    colourView(view, sixViewWords(sixWords));
}

QString asStored(const QString &text)
{
    return heldByWindows1252(text) ? text : decodeWindows1252(encodeWindows1252(text));
}

} // namespace hoardlin
