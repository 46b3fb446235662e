#pragma once

#include <array>

#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QTextDocument;
class QTextEdit;

namespace hoardlin {

// What a view or a box held at one moment, to tell later whether anything
// was typed since, without keeping a copy of a text that may run to
// megabytes: its length and two hashes of it.
class ShownText {
public:
    // An empty text.
    ShownText() = default;
    // The text of a view or a box as it stands.
    static ShownText of(const QTextDocument *document);
    friend bool operator==(const ShownText &, const ShownText &) = default;

private:
    qsizetype m_size = 0;
    std::array<size_t, 2> m_digest{};
};

// Shows a collection file's whole text in a view, in place of its text, with
// the caret at the start. A line end (CR LF or a lone CR) becomes a paragraph;
// a lone LF, which stays inside its entry, becomes a line break within the
// paragraph, so that the view gives it back unchanged. Lines the view already
// shows as the file has them are kept, so an add or a save that changes a few
// lines of a long list changes only those. Leaves no undo steps behind, also
// when the view showed the text already.
void showCollectionText(QTextEdit *view, const QString &fileText);

// Puts one entry into a view that shows a list line by line, as a line of its
// own before line `line` (the line count: at the end), as showCollectionText
// would show the file with that line in it; no undo step, caret at the start.
void insertCollectionLine(QTextEdit *view, qsizetype line, const QString &entry);

// Whether a view shows a file's text as it shows its lines written one by
// one, each ended by CR LF: where the text ends with a line end (or is
// empty), as every line end is a paragraph end in the view.
bool showsAsWrittenList(const QString &fileText);

// The document's lines as a list takes them from it: the text as
// fileTextOf gives it, as the code page stores it (see asStored), split into
// lines. *shownAsWritten tells whether the document shows exactly those
// lines written one by one, each ended by CR LF (it showed no character the
// code page changes, and its last line was ended).
QStringList storedLinesOf(const QTextDocument *document, bool *shownAsWritten);

// Leaves a view's text as it is, as a refresh that finds it showing the file
// does: no undo step behind, caret at the start.
void keepCollectionText(QTextEdit *view);

// The document's text as a file holds it: CR LF between paragraphs, a line
// break inside a paragraph as a lone LF, nothing after the last paragraph.
// Characters stay as they are (no blank is made of a no-break space).
QString fileTextOf(const QTextDocument *document);

// Colours a page's six words from now on (see ViewColouring): the first in
// red, then blue, yellow, green, the fifth in bold alone and the sixth in
// orange. Then puts the caret at the start. The styling is never part of the
// text and leaves no undo steps behind.
void colourView(QTextEdit *view, const QStringList &sixWords);

// Text as a Windows-1252 file gives it back: a character the code page
// cannot hold becomes "?".
QString asStored(const QString &text);

} // namespace hoardlin
