#pragma once

// Shared by the page tests: data files, styles in a view, the page controls.

#include <QByteArray>
#include <QCheckBox>
#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "TestSupport.h"
#include "platform/DataFolder.h"

namespace hoardlin::test {

inline bool writeDataFile(const QString &name, const QByteArray &bytes)
{
    return writeBytes(dataFilePath(name), bytes);
}

inline QByteArray readDataFile(const QString &name)
{
    return readBytes(dataFilePath(name));
}

// The style of the character at a position of the view: "plain", "bold" or
// the colour's name ("#ff0000") for bold and coloured.
inline QString styleAt(QTextEdit *view, int position)
{
    QTextCursor c(view->document());
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    const QTextCharFormat f = c.charFormat();
    if (f.fontWeight() != QFont::Bold)
        return QStringLiteral("plain");
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return QStringLiteral("bold");
    return f.foreground().color().name();
}

// The style of every character of `word` at its first place in the view, or
// "mixed" when they differ, or "absent".
inline QString styleOfWord(QTextEdit *view, const QString &word, int from = 0)
{
    const int at = int(view->toPlainText().indexOf(word, from));
    if (at < 0)
        return QStringLiteral("absent");
    const QString first = styleAt(view, at);
    for (int i = 1; i < word.size(); ++i) {
        if (styleAt(view, at + i) != first)
            return QStringLiteral("mixed");
    }
    return first;
}

} // namespace hoardlin::test
