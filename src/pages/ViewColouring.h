#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

class QTextDocument;
class QTextEdit;

namespace hoardlin {

// A word a view styles: bold, and coloured when a colour is given.
struct ViewWord {
    QString word;
    std::optional<QColor> colour;
};

// Keeps the words of a view styled. Each word is searched, case-sensitive and
// without overlaps, in the order given; every occurrence is made bold and,
// when the word has a colour, takes that colour (a later word's colour wins
// where two meet). The text never changes.
//
// The styling lies over the text, line by line, rather than in it: a line is
// styled whenever it changes (a new text, an add, a hand edit), before it is
// laid out, so a long list costs one pass over its text and the view lays out
// only what comes into sight. Characters are compared as stored: a no-break
// space is not a blank.
class ViewColouring : public QObject {
    Q_OBJECT
public:
    ViewColouring(QTextDocument *document, QList<ViewWord> words);

    const QList<ViewWord> &words() const { return m_words; }

    // The colouring a document carries, if any.
    static ViewColouring *of(const QTextDocument *document);

private:
    void colourLines(int from, int to);
    void colourAll();

    QTextDocument *m_document;
    QList<ViewWord> m_words;
};

// Styles a view's words (see ViewColouring) from now on and puts the caret at
// the start. Calling it again with the same words only moves the caret.
void colourView(QTextEdit *view, const QList<ViewWord> &words);

// The fixed colours of the view (not the condition boxes' colours).
inline const QColor kWordRed = QColor(0xFF, 0x00, 0x00);
inline const QColor kWordBlue = QColor(0x00, 0x00, 0xFF);
inline const QColor kWordYellow = QColor(0xFF, 0xFF, 0x00);
inline const QColor kWordGreen = QColor(0x00, 0x80, 0x00);
inline const QColor kWordOrange = QColor(0xFF, 0x80, 0x00);

// A page's six words in their colours: red, blue, yellow, green, the fifth
// in bold alone, the sixth orange.
QList<ViewWord> sixViewWords(const QStringList &sixWords);

} // namespace hoardlin
