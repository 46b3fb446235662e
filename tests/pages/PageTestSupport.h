#pragma once

// Shared by the page tests: data files, styles in a view, the page controls.

#include <QByteArray>
#include <QCheckBox>
#include <QColor>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>

#include <memory>

#include <QObject>
#include <QPushButton>
#include <QWidget>

#include "TestSupport.h"
#include "collection/PageSpec.h"
#include "pages/FeedbackTimer.h"
#include "pages/WindowPages.h"
#include "platform/DataFolder.h"
#include "platform/MessageBox.h"
#include "platform/SoundPlayer.h"

namespace hoardlin::test {

// Message boxes that also note how a button looked while each box was open:
// its caption, " on " and the colour it is painted in ("Add To Collection on
// #c0c0c0").
class ButtonWatchingBoxes : public ScriptedMessageBoxService {
public:
    QPushButton *button = nullptr;
    QStringList looks;

    MessageAnswer show(const QString &text, int style, const QString &title) override
    {
        looks << button->text() + QStringLiteral(" on ") + buttonColour(button).name();
        return ScriptedMessageBoxService::show(text, style, title);
    }
};

inline bool writeDataFile(const QString &name, const QByteArray &bytes)
{
    return writeBytes(dataFilePath(name), bytes);
}

inline QByteArray readDataFile(const QString &name)
{
    return readBytes(dataFilePath(name));
}

// The format a character of the view is shown with: its own, with the
// styling laid over its line (the condition words) on top.
inline QTextCharFormat shownFormatAt(const QTextDocument *document, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(document));
    c.setPosition(position);
    c.setPosition(position + 1, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    const QTextBlock block = document->findBlock(position);
    // A line is styled when it is laid out: as it comes into sight.
    document->documentLayout()->blockBoundingRect(block);
    const int inLine = position - block.position();
    if (block.layout()) {
        for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
            if (inLine >= r.start && inLine < r.start + r.length)
                f.merge(r.format);
        }
    }
    return f;
}

// The style of the character at a position of the view: "plain", "bold" or
// the colour's name ("#ff0000") for bold and coloured.
inline QString styleAt(QPlainTextEdit *view, int position)
{
    const QTextCharFormat f = shownFormatAt(view->document(), position);
    if (f.fontWeight() != QFont::Bold)
        return QStringLiteral("plain");
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return QStringLiteral("bold");
    return f.foreground().color().name();
}

// The style of every character of `word` at its first place in the view, or
// "mixed" when they differ, or "absent".
inline QString styleOfWord(QPlainTextEdit *view, const QString &word, int from = 0)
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

// The common ground of the page tests: a data folder made as on a first
// start, scripted message boxes, a recording sound player, and a window whose
// pages were built and loaded. Call setUpPages() from init() and
// tearDownPages() from cleanup().
class PageTestCase : public QObject {
protected:
    bool setUpPages()
    {
        m_home = std::make_unique<TempDataHome>();
        QString error;
        if (!ensureDataFiles(requiredDataFiles(), &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        m_boxes.shown.clear();
        m_boxes.answers.clear();
        m_sound.played.clear();
        setMessageBox(&m_boxes);
        setSoundPlayer(&m_sound);
        return true;
    }

    void tearDownPages()
    {
        m_window.reset();
        m_pages = nullptr;
        setMessageBox(nullptr);
        setSoundPlayer(nullptr);
        m_home.reset();
    }

    WindowPages &load(WindowKind kind)
    {
        m_window = std::make_unique<QWidget>();
        m_pages = new WindowPages(kind, m_window.get());
        m_pages->load();
        return *m_pages;
    }

    std::unique_ptr<TempDataHome> m_home;
    std::unique_ptr<QWidget> m_window;
    WindowPages *m_pages = nullptr;
    ScriptedMessageBoxService m_boxes;
    RecordingSoundPlayer m_sound;
};

} // namespace hoardlin::test
