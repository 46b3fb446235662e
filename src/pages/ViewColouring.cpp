#include "pages/ViewColouring.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QCheckBox>
#include <QPointer>
#include <QStringMatcher>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QVarLengthArray>

#include "pages/ButtonLook.h"

namespace hoardlin {
namespace {

// A word's place in a line: where it starts, and which word it is.
struct Hit {
    qsizetype at;
    int word;
};
using Hits = QVarLengthArray<Hit, 16>;

// The styles of one line of `size` characters with these hits, worked out
// before the line is laid out: every character a word covers is bold and
// takes the colour of the last word with a colour that covers it (none: bold
// alone, formats.last()); neighbouring characters of one style make one range.
// *used gets the place in `formats` of each range's style.
using Used = QVarLengthArray<int, 16>;
QList<QTextLayout::FormatRange> rangesOf(qsizetype size, Hits &hits, const QList<ViewWord> &words,
                                         const QList<QTextCharFormat> &formats, Used *used)
{
    QList<QTextLayout::FormatRange> ranges;
    used->clear();
    if (hits.isEmpty())
        return ranges;
    // The style a word gives: its own colour, or bold alone (-1).
    const auto styleOf = [&words](int word) { return words.at(word).colour ? word : -1; };
    const auto formatOf = [&formats, used](int style) -> const QTextCharFormat & {
        used->append(style >= 0 ? style : int(formats.size() - 1));
        return formats.at(used->last());
    };
    // Most lines hold words that do not meet: their ranges follow from the
    // hits in the order of the line.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.at < b.at; });
    bool apart = true;
    for (qsizetype i = 1; i < hits.size() && apart; ++i)
        apart = hits[i - 1].at + words.at(hits[i - 1].word).word.size() <= hits[i].at;
    if (apart) {
        ranges.reserve(hits.size());
        int lastStyle = -2;
        for (const Hit &hit : hits) {
            const int start = int(hit.at);
            const int length = int(words.at(hit.word).word.size());
            const int style = styleOf(hit.word);
            if (style == lastStyle && ranges.last().start + ranges.last().length == start) {
                ranges.last().length += length;
                continue;
            }
            ranges.append({start, length, formatOf(style)});
            lastStyle = style;
        }
        return ranges;
    }
    // Words that meet: character by character, a later word's colour winning.
    QVarLengthArray<int, 256> styleAt(size);
    std::fill(styleAt.begin(), styleAt.end(), -2); // not bold
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.word < b.word; });
    for (const Hit &hit : hits) {
        const qsizetype end = hit.at + words.at(hit.word).word.size();
        const int style = styleOf(hit.word);
        for (qsizetype i = hit.at; i < end; ++i) {
            if (style >= 0 || styleAt[i] == -2)
                styleAt[i] = style;
        }
    }
    for (qsizetype i = 0; i < size;) {
        if (styleAt[i] == -2) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && styleAt[end] == styleAt[i])
            ++end;
        ranges.append({int(i), int(end - i), formatOf(styleAt[i])});
        i = end;
    }
    return ranges;
}

// While an input method composes text in a line, the line's layout shows
// that text at `at` without it being part of the document, and holds the
// composing text's own formats (its underline) there. The words' styles,
// found in the document's text, move past the composing text, and its own
// formats stay.
QList<QTextLayout::FormatRange> aroundComposing(const QList<QTextLayout::FormatRange> &ranges,
                                                const QTextLayout *layout)
{
    const int at = layout->preeditAreaPosition();
    const int size = int(layout->preeditAreaText().size());
    QList<QTextLayout::FormatRange> out;
    for (const QTextLayout::FormatRange &r : layout->formats()) {
        if (r.start >= at && r.start + r.length <= at + size)
            out.append(r);
    }
    for (QTextLayout::FormatRange r : ranges) {
        const int end = r.start + r.length;
        if (end <= at) {
            out.append(r);
        } else if (r.start >= at) {
            r.start += size;
            out.append(r);
        } else { // a word the composing text stands in
            out.append({r.start, at - r.start, r.format});
            out.append({at + size, end - at, r.format});
        }
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.start < b.start; });
    return out;
}

// A line's state (QTextBlock::userState) once its words are styled; any
// other state, such as a new line's -1, is a line to style.
constexpr int kStyledLine = 0x571ed;

// A change of more lines than this (a new text) leaves its lines to be
// styled as they are laid out, where the view tells when that is.
constexpr int kLinesStyledAtOnce = 256;

// A StyledTextView's layout: a line not styled yet is styled before it is
// laid out, when its place or size is first asked for (as it comes into
// sight, or the caret or a click reaches it).
class StyledLinesLayout : public QPlainTextDocumentLayout {
public:
    static QString name() { return QStringLiteral("StyledLinesLayout"); }

    explicit StyledLinesLayout(QTextDocument *document)
        : QPlainTextDocumentLayout(document)
    {
        setObjectName(name());
    }

    // Whether a document is laid out by one.
    static bool laysOut(const QTextDocument *document)
    {
        return dynamic_cast<StyledLinesLayout *>(
                   document->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly)) != nullptr;
    }

    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        if (block.isValid() && block.userState() != kStyledLine) {
            if (ViewColouring *colouring = ViewColouring::of(document()))
                colouring->styleBeforeLayout(block);
        }
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }
};

QList<QTextCharFormat> formatsOf(const ViewColouring &colouring)
{
    QList<QTextCharFormat> formats;
    for (const ViewWord &w : colouring.words()) {
        QTextCharFormat f;
        f.setFontWeight(QFont::Bold);
        if (w.colour)
            f.setForeground(colouring.shownColour(*w.colour));
        formats.append(f);
    }
    QTextCharFormat boldAlone;
    boldAlone.setFontWeight(QFont::Bold);
    formats.append(boldAlone);
    return formats;
}

} // namespace

ViewColouring::ViewColouring(QTextDocument *document, QList<ViewWord> words, const QColor &back)
    : QObject(document)
    , m_document(document)
    , m_words(std::move(words))
    , m_back(back)
    , m_styleWhenLaidOut(StyledLinesLayout::laysOut(document))
{
    setObjectName(QStringLiteral("ViewColouring"));
    // The document tells of a change before it lays the changed lines out.
    connect(document, &QTextDocument::contentsChange, this, [this](int from, int, int added) {
        const auto lineAt = [this](int position) {
            const QTextBlock line = m_document->findBlock(position);
            return line.isValid() ? line.blockNumber() : m_document->blockCount() - 1;
        };
        if (m_styleWhenLaidOut && lineAt(from + added) - lineAt(from) > kLinesStyledAtOnce)
            styleWhenLaidOut(from, from + added);
        else
            colourLines(from, from + added);
    });
    colourAll();
}

ViewColouring *ViewColouring::of(const QTextDocument *document)
{
    return document ? document->findChild<ViewColouring *>(QStringLiteral("ViewColouring"), Qt::FindDirectChildrenOnly)
                    : nullptr;
}

void ViewColouring::setBack(const QColor &back)
{
    if (back == m_back)
        return;
    m_back = back;
    colourAll();
}

QColor ViewColouring::shownColour(const QColor &colour) const
{
    return m_back.isValid() ? readableShade(colour, m_back) : colour;
}

void ViewColouring::colourLines(int from, int to)
{
    QList<QTextCharFormat> formats = formatsOf(*this);
    // A layout keeps the styles it is given as the document's own copies; a
    // style given as that copy is known to the document at once, without
    // comparing it with the styles the document has.
    QVarLengthArray<bool, 8> shared(formats.size());
    std::fill(shared.begin(), shared.end(), false);
    Used used;
    QTextBlock block = m_document->findBlock(from);
    const QTextBlock last = m_document->findBlock(to);
    // Each word's search made once (a one-character word is a character).
    std::vector<QStringMatcher> matchers;
    for (const ViewWord &w : m_words)
        matchers.emplace_back(w.word, Qt::CaseSensitive);
    Hits hits;
    while (block.isValid()) {
        // The line as stored (toPlainText would turn a no-break space into
        // a blank).
        const QString line = block.text();
        hits.clear();
        for (qsizetype w = 0; w < m_words.size(); ++w) {
            const QString &word = m_words.at(w).word;
            if (word.isEmpty())
                continue;
            const auto nextOf = [&](qsizetype after) {
                return word.size() == 1 ? line.indexOf(word.front(), after) : matchers[size_t(w)].indexIn(line, after);
            };
            for (qsizetype at = nextOf(0); at >= 0; at = nextOf(at + word.size()))
                hits.append({at, int(w)});
        }
        QList<QTextLayout::FormatRange> ranges = rangesOf(line.size(), hits, m_words, formats, &used);
        QTextLayout *layout = block.layout();
        const bool composing = !layout->preeditAreaText().isEmpty();
        if (composing)
            ranges = aroundComposing(ranges, layout);
        if (!ranges.isEmpty() || !layout->formats().isEmpty()) {
            layout->setFormats(ranges);
            if (!composing) {
                const QList<QTextLayout::FormatRange> laid = layout->formats();
                for (qsizetype k = 0; k < used.size(); ++k) {
                    if (!shared[used[k]]) {
                        formats[used[k]] = laid.at(k).format;
                        shared[used[k]] = true;
                    }
                }
            }
        }
        block.setUserState(kStyledLine);
        if (block == last)
            break;
        block = block.next();
    }
}

void ViewColouring::styleWhenLaidOut(int from, int to)
{
    QTextBlock block = m_document->findBlock(from);
    const QTextBlock last = m_document->findBlock(to);
    while (block.isValid()) {
        block.setUserState(-1);
        if (block == last)
            break;
        block = block.next();
    }
}

void ViewColouring::styleBeforeLayout(const QTextBlock &line)
{
    if (line.userState() == kStyledLine)
        return;
    const QList<QTextLayout::FormatRange> before = line.layout()->formats();
    colourLines(line.position(), line.position());
    // The line's layout is made anew with its styles now, rather than at
    // the document's next change.
    if (line.layout()->formats() != before)
        m_document->markContentsDirty(line.position(), line.length());
}

void ViewColouring::colourAll()
{
    if (m_document->isEmpty())
        return;
    if (m_styleWhenLaidOut) {
        // Every line is styled anew as it is laid out again, in sight first.
        styleWhenLaidOut(0, m_document->characterCount());
        m_document->markContentsDirty(0, m_document->characterCount());
        return;
    }
    // Lines laid out already would keep their old look: style every line
    // with the document's layout held back, then lay it out anew (in sight
    // first, the rest in the background).
    const QSizeF pageSize = m_document->pageSize();
    m_document->setPageSize(QSizeF(0, 0));
    colourLines(0, m_document->characterCount());
    m_document->setPageSize(pageSize);
}

StyledTextView::StyledTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Set up as the view sets up its own document: measured on the view's
    // screen, in the view's font.
    auto *document = new QTextDocument(this);
    auto *layout = new StyledLinesLayout(document);
    document->setDocumentLayout(layout);
    layout->setPaintDevice(viewport());
    document->setDefaultFont(font());
    setDocument(document);
}

namespace {

// Tells a view's colouring the back its words stand on, now and whenever the
// colour scheme or the view's own colours change it.
class BackFollower : public QObject {
public:
    explicit BackFollower(QPlainTextEdit *view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("ViewBackFollower"));
        view->installEventFilter(this);
    }

    // The view's text stands on its Base colour, which its field inherits.
    static QColor backOf(const QPlainTextEdit *view) { return view->palette().color(QPalette::Base); }

    void tell() const
    {
        if (ViewColouring *colouring = ViewColouring::of(m_view->document()))
            colouring->setBack(backOf(m_view));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::PaletteChange)
            tell();
        return false;
    }

private:
    QPlainTextEdit *m_view;
};

} // namespace

void colourView(QPlainTextEdit *view, const QList<ViewWord> &words)
{
    if (!view->findChild<QObject *>(QStringLiteral("ViewBackFollower"), Qt::FindDirectChildrenOnly))
        new BackFollower(view);
    QTextDocument *document = view->document();
    ViewColouring *colouring = ViewColouring::of(document);
    const auto same = [&words](const ViewColouring *c) {
        if (c->words().size() != words.size())
            return false;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (c->words().at(i).word != words.at(i).word || c->words().at(i).colour != words.at(i).colour)
                return false;
        }
        return true;
    };
    if (!colouring || !same(colouring)) {
        delete colouring;
        new ViewColouring(document, words, BackFollower::backOf(view));
    } else {
        colouring->setBack(BackFollower::backOf(view));
    }
    view->setTextCursor(QTextCursor(document));
}

QColor conditionWordColour(int box)
{
    static const std::array<QColor, 5> colours = {kWordRed, kWordBlue, kWordYellow, kWordGreen, kWordOrange};
    return box >= 0 && box < int(colours.size()) ? colours[std::size_t(box)] : QColor();
}

namespace {

// Keeps a condition box in the shade its word reads in on a view.
class LegendShade : public QObject {
public:
    LegendShade(QCheckBox *box, const QColor &boxColour, const QColor &wordColour, QPlainTextEdit *view)
        : QObject(box)
        , m_box(box)
        , m_boxColour(boxColour)
        , m_wordColour(wordColour)
        , m_view(view)
    {
        setObjectName(QStringLiteral("LegendShade"));
        view->installEventFilter(this);
        paint();
    }

    void paint() const
    {
        if (!m_view)
            return;
        const QColor back = BackFollower::backOf(m_view);
        const bool reads = readableShade(m_boxColour, back) == m_boxColour;
        paintConditionBox(m_box, reads ? m_boxColour : readableShade(m_wordColour, back));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::PaletteChange)
            paint();
        return false;
    }

private:
    QCheckBox *m_box;
    QColor m_boxColour;
    QColor m_wordColour;
    QPointer<QPlainTextEdit> m_view;
};

} // namespace

void paintLegendBox(QCheckBox *box, const QColor &boxColour, const QColor &wordColour, QPlainTextEdit *view)
{
    delete box->findChild<QObject *>(QStringLiteral("LegendShade"), Qt::FindDirectChildrenOnly);
    new LegendShade(box, boxColour, wordColour, view);
}

QList<ViewWord> sixViewWords(const QStringList &sixWords)
{
    static const std::array<std::optional<QColor>, 6> colours = {kWordRed,   kWordBlue,    kWordYellow,
                                                                 kWordGreen, std::nullopt, kWordOrange};
    QList<ViewWord> words;
    for (qsizetype i = 0; i < sixWords.size() && i < 6; ++i)
        words.append({sixWords.at(i), colours[std::size_t(i)]});
    return words;
}

} // namespace hoardlin
