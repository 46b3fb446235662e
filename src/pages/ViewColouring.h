#pragma once

#include <optional>

#include <QColor>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>

class QCheckBox;
class QTextBlock;
class QTextDocument;

namespace hoardlin {

// A word a view styles: bold, and coloured when a colour is given.
struct ViewWord {
    QString word;
    std::optional<QColor> colour;
};

// Keeps the words of a view styled. Each word is searched, case-sensitive and
// without overlaps, in the order given; every occurrence is made bold and,
// when the word has a colour, takes that colour (a later word's colour wins
// where two meet). The text never changes. A colour is shown as it reads on
// the view's back: the shade of it that stands out from the back as text
// must (see readableShade), followed as the back changes with the colour
// scheme.
//
// The styling lies over the text, line by line, rather than in it. A line
// that changes (an add, a hand edit) is styled at once, before it is laid
// out. In a StyledTextView, the lines of a large change (a new text) and
// all lines after a change of the back are styled as each is laid out, when
// it comes into sight: a long list costs only the lines the user sees.
// Elsewhere every changed line is styled at once. Characters are compared as
// stored: a no-break space is not a blank.
class ViewColouring : public QObject {
    Q_OBJECT
public:
    ViewColouring(QTextDocument *document, QList<ViewWord> words, const QColor &back = QColor());

    const QList<ViewWord> &words() const { return m_words; }

    // The back the words stand on (none: the colours are shown as given).
    QColor back() const { return m_back; }
    void setBack(const QColor &back);
    // The colour a word of `colour` is shown in.
    QColor shownColour(const QColor &colour) const;

    // The colouring a document carries, if any.
    static ViewColouring *of(const QTextDocument *document);

    // Styles a line that is about to be laid out, unless it is styled
    // already.
    void styleBeforeLayout(const QTextBlock &line);

private:
    void colourLines(int from, int to);
    void colourAll();
    // Leaves the lines from `from` to `to` to be styled as they are laid out.
    void styleWhenLaidOut(int from, int to);

    QTextDocument *m_document;
    QList<ViewWord> m_words;
    QColor m_back;
    // The document's lines are laid out through a StyledTextView's layout,
    // which tells before it lays a line out.
    bool m_styleWhenLaidOut = false;
};

// A plain text view whose lines, where a ViewColouring styles them, are
// styled as they are laid out (see ViewColouring).
class StyledTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit StyledTextView(QWidget *parent = nullptr);
};

// Styles a view's words (see ViewColouring) on the view's back from now on
// and puts the caret at the start. Calling it again with the same words only
// moves the caret.
void colourView(QPlainTextEdit *view, const QList<ViewWord> &words);

// The colours of the view's words (not the condition boxes' colours), each
// shown in the shade of it that reads on the view's back.
inline const QColor kWordRed = QColor(0xFF, 0x00, 0x00);
inline const QColor kWordBlue = QColor(0x00, 0x00, 0xFF);
inline const QColor kWordYellow = QColor(0xFF, 0xFF, 0x00);
inline const QColor kWordGreen = QColor(0x00, 0x80, 0x00);
inline const QColor kWordOrange = QColor(0xFF, 0x80, 0x00);

// The colour of the word each condition box adds (only, manual, box or
// case, complete, sealed), as the view shows it.
QColor conditionWordColour(int box);

// Paints a condition box, the legend beside its word, all in its colour
// (see paintConditionBox): its own colour where that reads on the view's
// back as a word must, else the shade the view shows its word in (olive for
// yellow, brown for orange on a light back); followed as the view's back
// changes with the colour scheme.
void paintLegendBox(QCheckBox *box, const QColor &boxColour, const QColor &wordColour, QPlainTextEdit *view);

// A page's six words in their colours: red, blue, yellow, green, the fifth
// in bold alone, the sixth orange.
QList<ViewWord> sixViewWords(const QStringList &sixWords);

} // namespace hoardlin
