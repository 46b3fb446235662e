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
#include <QTextEdit>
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

// Where the words stand in a line: each word in turn, its occurrences in
// order, none overlapping another of its own.
void hitsIn(QStringView line, const QList<ViewWord> &words, Hits &hits)
{
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QString &word = words.at(w).word;
        if (word.isEmpty())
            continue;
        for (qsizetype hit = 0; (hit = line.indexOf(word, hit, Qt::CaseSensitive)) >= 0; hit += word.size())
            hits.append({hit, int(w)});
    }
}

// The styles of one line of `size` characters with these hits, worked out
// before the line is laid out: for every character the word whose colour it
// takes (-1: none; a later word's wins) and whether it is bold.
QList<QTextLayout::FormatRange> rangesOf(qsizetype size, const Hits &hits, const QList<ViewWord> &words,
                                         const QList<QTextCharFormat> &formats)
{
    QList<QTextLayout::FormatRange> ranges;
    if (hits.isEmpty())
        return ranges;
    QVarLengthArray<qint8, 256> colourOf(size);
    QVarLengthArray<bool, 256> bold(size);
    std::fill(colourOf.begin(), colourOf.end(), qint8(-1));
    std::fill(bold.begin(), bold.end(), false);
    for (const Hit &hit : hits) {
        const qsizetype end = hit.at + words.at(hit.word).word.size();
        for (qsizetype i = hit.at; i < end; ++i) {
            bold[i] = true;
            if (words.at(hit.word).colour)
                colourOf[i] = qint8(hit.word);
        }
    }
    for (qsizetype i = 0; i < size;) {
        if (!bold[i]) {
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && bold[end] && colourOf[end] == colourOf[i])
            ++end;
        // A word without a colour of its own is bold alone: formats[size].
        const QTextCharFormat &format = colourOf[i] >= 0 ? formats.at(colourOf[i]) : formats.last();
        ranges.append({int(i), int(end - i), format});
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
{
    setObjectName(QStringLiteral("ViewColouring"));
    // The document tells of a change before it lays the changed lines out.
    connect(document, &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { colourLines(from, from + added); });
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
    const QList<QTextCharFormat> formats = formatsOf(*this);
    QTextBlock block = m_document->findBlock(from);
    const QTextBlock last = m_document->findBlock(to);
    // Many lines: their text as stored (toPlainText would turn a no-break
    // space into a blank) read once, and each word looked for in it, from
    // one occurrence to the next (no word runs past a line's end), rather
    // than in each line anew.
    const bool many = to - from > 4096;
    const QString text = many ? m_document->toRawText() : QString();
    const QStringView all(text);
    QVarLengthArray<qsizetype, 8> next(many ? m_words.size() : 0);
    // Each word's search made once (a one-character word is a character).
    std::vector<QStringMatcher> matchers;
    for (qsizetype w = 0; w < next.size(); ++w)
        matchers.emplace_back(m_words.at(w).word, Qt::CaseSensitive);
    const auto nextOf = [&](qsizetype w, qsizetype after) -> qsizetype {
        const QString &word = m_words.at(w).word;
        if (word.isEmpty())
            return -1;
        return word.size() == 1 ? all.indexOf(word.front(), after) : matchers[size_t(w)].indexIn(all, after);
    };
    for (qsizetype w = 0; w < next.size(); ++w)
        next[w] = nextOf(w, block.position());
    Hits hits;
    while (block.isValid()) {
        hits.clear();
        qsizetype size = 0;
        if (many) {
            const qsizetype start = block.position();
            size = block.length() - 1;
            for (qsizetype w = 0; w < next.size(); ++w) {
                for (qsizetype &at = next[w]; at >= 0 && at < start + size;
                     at = nextOf(w, at + m_words.at(w).word.size()))
                    hits.append({at - start, int(w)});
            }
        } else {
            const QString line = block.text();
            size = line.size();
            hitsIn(line, m_words, hits);
        }
        QList<QTextLayout::FormatRange> ranges = rangesOf(size, hits, m_words, formats);
        QTextLayout *layout = block.layout();
        if (!layout->preeditAreaText().isEmpty())
            ranges = aroundComposing(ranges, layout);
        if (!ranges.isEmpty() || !layout->formats().isEmpty())
            layout->setFormats(ranges);
        if (block == last)
            break;
        block = block.next();
    }
}

void ViewColouring::colourAll()
{
    if (m_document->isEmpty())
        return;
    // Lines laid out already would keep their old look: style every line
    // with the document's layout held back, then lay it out anew (in sight
    // first, the rest in the background).
    const QSizeF pageSize = m_document->pageSize();
    m_document->setPageSize(QSizeF(0, 0));
    colourLines(0, m_document->characterCount());
    m_document->setPageSize(pageSize);
}

namespace {

// Tells a view's colouring the back its words stand on, now and whenever the
// colour scheme or the view's own colours change it.
class BackFollower : public QObject {
public:
    explicit BackFollower(QTextEdit *view)
        : QObject(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("ViewBackFollower"));
        view->installEventFilter(this);
    }

    // The view's text stands on its Base colour, which its field inherits.
    static QColor backOf(const QTextEdit *view) { return view->palette().color(QPalette::Base); }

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
    QTextEdit *m_view;
};

} // namespace

void colourView(QTextEdit *view, const QList<ViewWord> &words)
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
    LegendShade(QCheckBox *box, const QColor &boxColour, const QColor &wordColour, QTextEdit *view)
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
    QPointer<QTextEdit> m_view;
};

} // namespace

void paintLegendBox(QCheckBox *box, const QColor &boxColour, const QColor &wordColour, QTextEdit *view)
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
