#pragma once

#include <optional>

#include <QColor>
#include <QString>

class QTextEdit;

namespace hoardlin {

// Makes every occurrence of `word` in the view bold and, when a colour is
// given, coloured. The search is case-sensitive and never overlaps; it begins
// at the 1-based `start` (0 means the first character), and `start` comes back
// just after the last occurrence. The text never changes. After at least one
// occurrence the caret stands at the start of the last one with nothing
// selected; after none the view's selection is left alone. Returns the number
// of occurrences styled.
int HighlightWord(QTextEdit *view, const QString &word, int &start, const std::optional<QColor> &colour);

// The fixed colours of the view (not the condition boxes' colours).
inline const QColor kWordRed = QColor(0xFF, 0x00, 0x00);
inline const QColor kWordBlue = QColor(0x00, 0x00, 0xFF);
inline const QColor kWordYellow = QColor(0xFF, 0xFF, 0x00);
inline const QColor kWordGreen = QColor(0x00, 0x80, 0x00);
inline const QColor kWordOrange = QColor(0xFF, 0x80, 0x00);

} // namespace hoardlin
