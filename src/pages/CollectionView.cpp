#include "pages/CollectionView.h"

#include <algorithm>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "pages/ViewColouring.h"
#include "platform/Codec.h"

namespace hoardlin {

namespace {

// A file's text as the document holds it: a line end (CR LF or a lone CR)
// is a paragraph, a lone LF a line break within it.
QString documentTextOf(const QString &fileText)
{
    QString text = fileText;
    text.replace(QLatin1String("\r\n"), QString(QChar::ParagraphSeparator));
    text.replace(u'\r', QChar::ParagraphSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

// Puts the caret at the start without the view looking for the caret's old
// place, which may lie in lines not laid out yet.
void caretToStart(QTextEdit *view)
{
    view->setTextCursor(QTextCursor(view->document()));
}

} // namespace

void showCollectionText(QTextEdit *view, const QString &fileText)
{
    QTextDocument *document = view->document();
    const QString wanted = documentTextOf(fileText);
    const QString shown = document->toRawText();
    if (shown == wanted) {
        // Typed edits that happen to equal the file are the file now: undoing
        // them would leave a view that no longer shows it.
        document->clearUndoRedoStacks();
        caretToStart(view);
        return;
    }

    // The lines both texts begin and end with stay as they are; only the
    // lines between change (an add changes one line, a save often a few).
    const qsizetype most = std::min(shown.size(), wanted.size());
    const QChar *a = shown.constData();
    const QChar *b = wanted.constData();
    qsizetype head = std::mismatch(a, a + most, b).first - a;
    const auto ra = std::make_reverse_iterator(a + shown.size());
    const auto rb = std::make_reverse_iterator(b + wanted.size());
    qsizetype tail = std::mismatch(ra, ra + (most - head), rb).first - ra;
    // Whole lines only: the head ends after a line end, the tail starts
    // after one (or at the very start).
    head = head == 0 ? 0 : shown.lastIndexOf(QChar::ParagraphSeparator, head - 1) + 1;
    while (tail > 0 && shown.size() - tail > 0 && shown.at(shown.size() - tail - 1) != QChar::ParagraphSeparator)
        --tail;

    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    if (head + tail < wanted.size() / 2) {
        // Mostly new: a new text, laid out in sight first and the rest in the
        // background. Through the view, which keeps no caret while the text
        // goes in and so never looks for one at the far end. The styles of
        // the document are plain (the words' styles lie over it), so the
        // view's style at the caret gives the text nothing.
        view->setPlainText(wanted);
    } else {
        QTextCursor change(document);
        change.setPosition(int(head));
        change.setPosition(int(shown.size() - tail), QTextCursor::KeepAnchor);
        change.insertText(wanted.mid(head, wanted.size() - tail - head), QTextCharFormat());
    }
    document->setUndoRedoEnabled(undo);
    caretToStart(view);
}

QString fileTextOf(const QTextDocument *document)
{
    QString text = document->toRawText();
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    return text;
}

void colourView(QTextEdit *view, const QStringList &sixWords)
{
    colourView(view, sixViewWords(sixWords));
}

QString asStored(const QString &text)
{
    return decodeWindows1252(encodeWindows1252(text));
}

} // namespace hoardlin
