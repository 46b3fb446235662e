#include "collection/CollectionView.h"

#include <optional>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "collection/HighlightWord.h"
#include "platform/Codec.h"

namespace hoardlin {

void showCollectionText(QTextEdit *view, const QString &fileText)
{
    QString text;
    text.reserve(fileText.size());
    for (qsizetype i = 0; i < fileText.size(); ++i) {
        const QChar c = fileText.at(i);
        if (c == u'\r') {
            if (i + 1 < fileText.size() && fileText.at(i + 1) == u'\n')
                ++i;
            text += QChar::ParagraphSeparator;
        } else if (c == u'\n') {
            text += QChar::LineSeparator;
        } else {
            text += c;
        }
    }
    // Through the document, not the view: the view would give the whole new
    // text the style found at its caret.
    QTextDocument *document = view->document();
    document->setPlainText(text);
    view->setTextCursor(QTextCursor(document));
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
    static const std::optional<QColor> colours[] = {kWordRed,   kWordBlue,    kWordYellow,
                                                    kWordGreen, std::nullopt, kWordOrange};
    QTextDocument *document = view->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    for (qsizetype i = 0; i < sixWords.size() && i < 6; ++i) {
        int start = 0;
        HighlightWord(view, sixWords.at(i), start, colours[i]);
    }
    document->setUndoRedoEnabled(undo);
    view->setTextCursor(QTextCursor(document));
}

QString asStored(const QString &text)
{
    return decodeWindows1252(encodeWindows1252(text));
}

} // namespace hoardlin
