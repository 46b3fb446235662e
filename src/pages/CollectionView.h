#pragma once

#include <QString>
#include <QStringList>

#include "collection/ShownList.h"

class QPlainTextEdit;
class QTextDocument;

namespace hoardlin {

// The print of what a view or a box holds now (see ShownText).
ShownText shownTextOf(const QTextDocument *document);

// Shows a collection file's whole text in a view, in place of its text, with
// the caret at the start. A line end (CR LF or a lone CR) becomes a paragraph;
// a lone LF, which stays inside its entry, becomes a line break within the
// paragraph, so that the view gives it back unchanged. Lines the view already
// shows as the file has them are kept, so an add or a save that changes a few
// lines of a long list changes only those. Leaves no undo steps behind, also
// when the view showed the text already.
void showCollectionText(QPlainTextEdit *view, const QString &fileText);

// Puts one entry into a view that shows a list line by line, as a line of its
// own before line `line` (the line count: at the end), as showCollectionText
// would show the file with that line in it; no undo step, caret at the start.
void insertCollectionLine(QPlainTextEdit *view, qsizetype line, const QString &entry);

// The document's lines as a list takes them from it: the text as
// fileTextOf gives it, as the code page stores it (see asStored), split into
// lines. *shownAsWritten tells whether the document shows exactly those
// lines written one by one, each ended by CR LF (it showed no character the
// code page changes, and its last line was ended).
QStringList storedLinesOf(const QTextDocument *document, bool *shownAsWritten);

// What a collection view shows now, as an add or a save of its list takes it:
// its print, and its lines as storedLinesOf gives them.
ShownList::ViewNow viewNowOf(const QPlainTextEdit *view);

// Shows in a view what a written add or save gives it to show (see
// ShownList::Change): the text it shows kept, the new entries put in at their
// places, or the file as written.
void showChange(QPlainTextEdit *view, const ShownList::Change &change);

// Leaves a view's text as it is, as a refresh that finds it showing the file
// does: no undo step behind, caret at the start.
void keepCollectionText(QPlainTextEdit *view);

// The document's text as a file holds it: CR LF between paragraphs, a line
// break inside a paragraph as a lone LF, nothing after the last paragraph.
// Characters stay as they are (no blank is made of a no-break space).
QString fileTextOf(const QTextDocument *document);

// Colours a page's six words from now on (see ViewColouring): the first in
// red, then blue, yellow, green, the fifth in bold alone and the sixth in
// orange. Then puts the caret at the start. The styling is never part of the
// text and leaves no undo steps behind.
void colourView(QPlainTextEdit *view, const QStringList &sixWords);

// Text as a Windows-1252 file gives it back: a character the code page
// cannot hold becomes "?".
QString asStored(const QString &text);

} // namespace hoardlin
