/*
 * Bolds, and optionally colours, each non-overlapping case-sensitive match of a word in a text
 * edit, scanning the plain text from a 1-based start as one undo step.
 */
#include "collection/HighlightWord.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace hoardlin {

int HighlightWord(QTextEdit *view, const QString &word, int &start, const std::optional<QColor> &colour)
{
    // This runs before the early return, so even a null view or an empty word leaves start at 1.
    if (start == 0)
        start = 1;
    if (!view || word.isEmpty())
        return 0;

    // One read of the text; the document counts each line end as one
    // character, as the plain text does.
    const QString text = view->document()->toPlainText();
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    if (colour)
        format.setForeground(*colour);

    QTextCursor cursor(view->document());
    int count = 0;
    qsizetype lastHit = -1;
    qsizetype from = start - 1;
    while (from <= text.size()) {
        const qsizetype hit = text.indexOf(word, from, Qt::CaseSensitive);
        if (hit < 0)
            break;
        if (count == 0)
            cursor.beginEditBlock();
        cursor.setPosition(int(hit));
        cursor.setPosition(int(hit + word.size()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
        lastHit = hit;
        ++count;
        // Skipping the whole match prevents overlaps: "aaaa" searched for "aa" styles positions 0
        // and 2, returns 2 and leaves start at 5.
        from = hit + word.size();
        start = int(from) + 1;
    }
    if (count > 0) {
        cursor.endEditBlock();
        // A fresh cursor has no anchor, so the caret lands with nothing selected.
        QTextCursor caret(view->document());
        caret.setPosition(int(lastHit));
        view->setTextCursor(caret);
    }
    return count;
}

} // namespace hoardlin
