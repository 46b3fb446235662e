/*
 * Supplies the fixed help texts and the select-area caption for the platform pages, and paints the
 * pictures those pages show. These are the condition label picture with its rows of dashes, the
 * box-art placeholder and the platform logo. The help texts are fixed sentence fragments joined by
 * lines(), so each fragment becomes one line ending in a line end. Each picture is painted on a
 * canvas from canvasFor at the given device pixel ratio, with sizes and positions in layout
 * pixels. drawLabelPicture relies on dashedLabel to work out how many dashes fit on each row.
 */
#include "pages/PageTexts.h"

#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "imaging/DevicePixels.h"

namespace hoardlin {
namespace {

QString lines(const QStringList &list)
{
    // Every line ends with a line end, the last one too.
    QString text;
    // For example, {"a", "b"} gives "a\nb\n", and an empty list gives an empty string.
    for (const QString &line : list)
        text += line + u'\n';
    return text;
}

// Wraps button names in the help texts, so that Add To Collection reads with double quotes around
// it.
const QString kQuote = QStringLiteral("\"");

} // namespace

QString selectAreaCaption()
{
    // The 71 blanks push the second heading to the right. PlatformPage's alignSelectHeadings finds
    // that heading by the word "Optional" and shrinks the tab font until the text before it fits
    // the gap. Changing these words or the number of blanks therefore changes that fit.
    return QStringLiteral("Select Your Game") + QString(71, u' ') + QStringLiteral("Optional Information");
}

QString selectHelp(SelectHelpText which)
{
    const QString add = kQuote + QStringLiteral("Add To Collection") + kQuote;
    // Each case is a fixed six-line text. Trailing blanks inside the lines are part of the text
    // and are kept as they stand.
    switch (which) {
    case SelectHelpText::Consoles:
        return lines({
            QStringLiteral("This area allows you to select a game from the drop down"),
            QStringLiteral("list above. It contains a list of all officially released US"),
            QStringLiteral("games. If a game is missing you can add it to your list by "),
            QStringLiteral("selecting the custom preset and filling in the info manually"),
            QStringLiteral("(or use the custom edit feature below). Then click the "),
            add + QStringLiteral(" button to add & save the game."),
        });
    case SelectHelpText::Nes:
        return lines({
            QStringLiteral("This area allows you to select a game from the drop down"),
            QStringLiteral("list above. It contains a list of all officially released US"),
            QStringLiteral("games and unlicensed games as well. If a game is missing "),
            QStringLiteral("you can add it to your list by selecting the custom preset "),
            QStringLiteral("and filling in the info manually (or use the custom edit "),
            QStringLiteral("feature below). Then click the ") + add + QStringLiteral(" button."),
        });
    case SelectHelpText::Handhelds:
        return lines({
            QStringLiteral("This area allows you to select a game from the drop down"),
            QStringLiteral("list above. It contains a list of all officially released US"),
            QStringLiteral("games. If a game is missing you can add it to your list by "),
            QStringLiteral("simply typing the name of the game in the drop down list "),
            QStringLiteral("(or use the custom edit feature below). Then click the "),
            add + QStringLiteral(" button to add & save the game. "),
        });
    case SelectHelpText::VirtualBoy:
        return lines({
            QStringLiteral("This area allows you to select a game from the drop down"),
            QStringLiteral("list above. It contains a list of all officially released "),
            QStringLiteral("US and Japan Virtual Boy games. Select a game then click "),
            QStringLiteral("the ") + add + QStringLiteral(" button to add and save the game "),
            QStringLiteral("to your list. You may use the custom edit area below to"),
            QStringLiteral("remove games or customize your games information, etc.."),
        });
    case SelectHelpText::GameAndWatch:
        return lines({
            QStringLiteral("This area allows you to select a game from the drop down"),
            QStringLiteral("list above. It contains a list of all officially released "),
            QStringLiteral("Game & Watch games. Select a game then click the"),
            add + QStringLiteral(" button to add and save the game "),
            QStringLiteral("to your list. You may use the custom edit area below to"),
            QStringLiteral("remove games or customize your games information, etc.."),
        });
    }
    // Reached only for a value outside the listed cases, and then gives an empty help text.
    return {};
}

QString customEditHelp(CustomEditHelpText which)
{
    const QString save = kQuote + QStringLiteral("Save Changes") + kQuote;
    // The first four lines are shared by both help texts; only what follows them differs.
    const QString first = QStringLiteral("You can manually edit your collection to add games that are not included "
                                         "in the preset ");
    const QString second = QStringLiteral("list, remove games that you already added or add optional information. "
                                          "Use the ");
    const QString third = save + QStringLiteral(" button below your list to save changes. If adding more "
                                                "information ");
    const QString fourth = QStringLiteral("always begin on the same line the game is on, as the game list will "
                                          "automatically ");
    // With amiibo, the alphabetising line stands alone and the Alt code hint moves to the last
    // line, after the added amiibo sentence.
    if (which == CustomEditHelpText::WithAmiibo) {
        return lines({
            first,
            second,
            third,
            fourth,
            QStringLiteral("alphabetize it'self."),
            QString(),
            QStringLiteral("The System/Accessories area is different you can put anything on any line. The "
                           "Amiibo "),
            QStringLiteral("list will automatically alphabetize it'self. Use the") + save
                + QStringLiteral(" button in those areas"),
            QStringLiteral("to save your changes.                                    Hint: ALT + 7 (on number "
                           "pad) makes a \u2022 "),
        });
    }
    return lines({
        first,
        second,
        third,
        fourth,
        QStringLiteral("alphabetize it'self.                                          Hint: ALT + 7 (on number "
                       "pad) makes a \u2022 "),
        QString(),
        QStringLiteral("The System/Accessories area is different you can put anything on any line.  Use the"),
        save + QStringLiteral(" button under that list to save your changes.   "),
    });
}

QString dashedLabel(const QString &words, const QFont &font, int width)
{
    // Measured as laid out, in fractions of a pixel, rounded up: a dash
    // that fits only by rounding would be cut at the edge.
    const QFontMetricsF metrics(font);
    // The text starts as the words plus one blank. If the words alone already reach `width`, no
    // dash is added and the result is just "words ". Assuming advances add up, words 30 px wide
    // with a 6 px dash at width 100 get 11 dashes: 30 + 6 × 11 = 96 fits, while a 12th dash would
    // reach 102.
    QString text = words + u' ';
    while (std::ceil(metrics.horizontalAdvance(text + u'-')) <= width)
        text += u'-';
    return text;
}

QPixmap drawLabelPicture(const QStringList &labelLines, const QList<int> &boxCentres, const QSize &size,
                         const QFont &font, qreal ratio)
{
    // The pixmap is filled transparent so that the label's background, which PlatformPage sets to
    // the drawn face colour, shows around the lettering.
    QPixmap pixmap = canvasFor(size, ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    // The loop stops at the shorter of the two lists, so extra lines or extra centres draw
    // nothing.
    for (qsizetype i = 0; i < labelLines.size() && i < boxCentres.size(); ++i) {
        const QString &words = labelLines.at(i);
        const QString line = dashedLabel(words, font, size.width());
        // The dashes are everything after the words and their single blank.
        const QString dashes = line.mid(words.size() + 1);
        // The baseline sits half an ascent below the box centre, minus one. For a centre of 20 and
        // an ascent of 12, it is 25.
        const int baseline = boxCentres.at(i) + metrics.ascent() / 2 - 1;
        // The words and the dashes are drawn separately, so the dashes' right end is set only by
        // their own width and not by where the words end.
        painter.drawText(0, baseline, words);
        // The dashes end where the picture ends, on every line alike.
        painter.drawText(size.width() - metrics.horizontalAdvance(dashes), baseline, dashes);
    }
    return pixmap;
}

QPixmap drawBoxArtPlaceholder(const QSize &size, qreal ratio)
{
    QPixmap pixmap = canvasFor(size, ratio);
    const QRect area(QPoint(0, 0), size);
    pixmap.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x60, 0x60, 0x60));
    // The rectangle is shrunk by one pixel on the right and bottom so that its border falls inside
    // the pixmap.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    QFont font = painter.font();
    font.setBold(true);
    // The pixel size is one eighth of the smaller side, but at least 8. For a 105 × 100 box this
    // gives 12.
    font.setPixelSize(qMax(8, qMin(size.height() / 8, size.width() / 8)));
    painter.setFont(font);
    // Word wrap lets the three lines break further if the box is too narrow for them.
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("BOX ART\nPREVIEW\nWINDOW"));
    return pixmap;
}

QPixmap drawLogo(const QString &name, const QSize &size, qreal ratio)
{
    QPixmap pixmap = canvasFor(size, ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setBold(true);
    font.setItalic(true);
    // The pixel size starts at half the height, but at least 10.
    font.setPixelSize(qMax(10, size.height() / 2));
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(name);
    // This leaves 4 pixels on each side. A name 400 px wide at size 50 in a 320 px logo shrinks to
    // 50 × 312 / 400 = 39. qMax(1, width) keeps the division off zero when the width is 0.
    if (width > size.width() - 8)
        font.setPixelSize(qMax(8, font.pixelSize() * (size.width() - 8) / qMax(1, width)));
    painter.setFont(font);
    painter.setPen(QColor(0xB0, 0x00, 0x00));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, name);
    return pixmap;
}

} // namespace hoardlin
