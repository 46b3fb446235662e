/*
 * Draws the program's own pictures and cursors with QPainter instead of loading them from files.
 * Each picture function takes a canvas from canvasFor at its layout size and the given device
 * pixel ratio, paints on it in layout pixels, and returns it. The anonymous namespace holds the
 * shared pieces: the metal and red gradients, the light bands, the shadowed title, the drawings of
 * the two devices, and the transparent cursor base with its arrow. The calls share no state, so
 * they can be made in any order.
 */
#include "frame/Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "imaging/DevicePixels.h"

namespace hoardlin {
namespace {

// Three bands along each edge, each thinner and further in than the last: i=0 is 3 pixels tall at
// offset 4, i=1 is 2 at 11, i=2 is 1 at 18. Each bottom band mirrors its top band, ending offset
// pixels above r.bottom().
void drawBands(QPainter &p, const QRect &r)
{
    // Light horizontal bands near the top and bottom edges.
    const QColor band(255, 255, 255, 90);
    for (int i = 0; i < 3; ++i) {
        const int h = 3 - i;
        const int offset = 4 + i * 7;
        p.fillRect(QRect(r.left(), r.top() + offset, r.width(), h), band);
        p.fillRect(QRect(r.left(), r.bottom() - offset - h, r.width(), h), band);
    }
}

// Where the splash's lettering stands: the product name above the red
// field, the loading line and the version on the strip below it.
constexpr int kSplashRedTop = 84;
// The light strip starts at this row and the red field's clip ends here, so the red spans rows 84
// to 191 (108 pixels).
constexpr int kSplashLetteringTop = 192;

// The diagonal runs from top-left to bottom-right; the close stops at 0.45 and 0.55 give a sharp
// step across the middle.
QLinearGradient metal(const QRect &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, QColor(0xd8, 0xd8, 0xd8));
    g.setColorAt(0.45, QColor(0x9a, 0x9a, 0x9a));
    g.setColorAt(0.55, QColor(0xb8, 0xb8, 0xb8));
    g.setColorAt(1.0, QColor(0x70, 0x70, 0x70));
    return g;
}

QLinearGradient redField(const QRect &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, QColor(0xe0, 0x20, 0x20));
    g.setColorAt(1.0, QColor(0x90, 0x08, 0x08));
    return g;
}

// The shadow goes down first, 2 pixels right and down in translucent black, so the text drawn over
// it leaves the shadow showing only at the lower-right edges.
void drawTitle(QPainter &p, const QRect &r, const QString &text, const QColor &colour)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 0, 60));
    p.drawText(r.translated(2, 2), Qt::AlignHCenter | Qt::AlignTop, text);
    p.setPen(colour);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
}

void drawConsole(QPainter &p)
{
    // A grey box console with a cartridge slot and its controller on a cord.
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2));
    p.setBrush(QColor(0xc8, 0xc8, 0xc8));
    p.drawRect(QRect(250, 210, 300, 170));
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.drawRect(QRect(250, 300, 300, 80));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRect(QRect(300, 230, 200, 40));
    p.setBrush(QColor(0xb0, 0x10, 0x10));
    p.drawRect(QRect(280, 320, 18, 10));
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawRect(QRect(320, 330, 40, 18));
    p.drawRect(QRect(380, 330, 40, 18));
    // Controller.
    p.setBrush(QColor(0xd0, 0xd0, 0xd0));
    p.drawRoundedRect(QRect(600, 300, 170, 70), 8, 8);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRect(QRect(620, 327, 36, 12));
    p.drawRect(QRect(632, 315, 12, 36));
    p.setBrush(QColor(0xb0, 0x10, 0x10));
    p.drawEllipse(QRect(712, 330, 18, 18));
    p.drawEllipse(QRect(738, 330, 18, 18));
    p.setBrush(Qt::NoBrush);
    // The cord runs from the controller's left edge (600, 335) to the console's right side (550,
    // 290).
    QPainterPath cord(QPointF(600, 335));
    cord.cubicTo(580, 330, 570, 290, 550, 290);
    p.drawPath(cord);
}

void drawHandheld(QPainter &p)
{
    // An opened clamshell handheld: two screens on two halves.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(QColor(0x30, 0x30, 0x38));
    p.drawRoundedRect(QRect(330, 140, 240, 150), 14, 14);
    p.drawRoundedRect(QRect(330, 296, 240, 150), 14, 14);
    p.setBrush(QColor(0x9c, 0xc8, 0xe8));
    p.drawRect(QRect(380, 160, 140, 105));
    p.drawRect(QRect(385, 316, 130, 98));
    p.setBrush(QColor(0x80, 0x80, 0x88));
    p.drawRect(QRect(345, 350, 30, 10));
    p.drawRect(QRect(355, 340, 10, 30));
    p.setBrush(QColor(0xc0, 0xc0, 0xc8));
    p.drawEllipse(QRect(530, 335, 12, 12));
    p.drawEllipse(QRect(545, 350, 12, 12));
    p.drawEllipse(QRect(515, 350, 12, 12));
    p.drawEllipse(QRect(530, 365, 12, 12));
}

QPixmap cursorBase()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    return pix;
}

void drawArrow(QPainter &p, const QColor &colour)
{
    // Seven points with the tip at (0, 0), which is the hot spot both cursors pass to QCursor.
    const QPointF arrow[] = {{0, 0}, {0, 14}, {4, 10}, {7, 16}, {9, 15}, {6, 9}, {11, 9}};
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colour);
    p.drawPolygon(arrow, 7);
}

} // namespace

// Layers are drawn in order, each over the last: gradient, strip, red field, then bands across the
// whole picture.
QPixmap splashPicture(qreal ratio)
{
    const QRect r(0, 0, 405, 261);
    QPixmap pix = canvasFor(r.size(), ratio);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // Light metal, so that the dark lettering of the product name and the
    // version stands out on it; the loading line and the bar stand on a
    // strip as light as a window.
    QLinearGradient light(r.topLeft(), r.bottomRight());
    light.setColorAt(0.0, QColor(0xf4, 0xf4, 0xf4));
    light.setColorAt(0.45, QColor(0xc4, 0xc4, 0xc4));
    light.setColorAt(0.55, QColor(0xdc, 0xdc, 0xdc));
    light.setColorAt(1.0, QColor(0xc0, 0xc0, 0xc0));
    p.fillRect(r, light);
    const QRect strip(0, kSplashLetteringTop, r.width(), r.height() - kSplashLetteringTop);
    p.fillRect(strip, QColor(0xf4, 0xf4, 0xf4));
    // The red field below the diagonal from the lower-left to the
    // upper-right corner, between the product name and the strip.
    const QPointF red[] = {QPointF(0, r.height()), QPointF(r.width(), 0), QPointF(r.width(), r.height())};
    // save and restore keep the clip to the red field, so the bands drawn afterwards reach the
    // full height.
    p.save();
    // The triangle alone would reach the bottom edge; the clip keeps only rows 84 to 191. The
    // diagonal crosses x = 405·(261−y)/261, so the red begins near x=275 at row 84 and near x=109
    // at row 191.
    p.setClipRect(QRect(0, kSplashRedTop, r.width(), kSplashLetteringTop - kSplashRedTop));
    p.setPen(Qt::NoPen);
    p.setBrush(redField(r));
    p.drawPolygon(red, 3);
    p.restore();
    drawBands(p, r);
    return pix;
}

QPixmap homePicture(WindowKind window, qreal ratio)
{
    const QRect r(0, 0, 900, 467);
    QPixmap pix = canvasFor(r.size(), ratio);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const bool consoles = window == WindowKind::Consoles;
    p.fillRect(r, consoles ? metal(r) : redField(r));
    drawBands(p, r);
    // Dark on the metal, white on the red: 4.5:1 or more on all that stands
    // behind the title.
    const QColor lettering = consoles ? QColor(0x20, 0x20, 0x20) : QColor(0xff, 0xff, 0xff);
    drawTitle(p, QRect(0, 60, r.width(), 70),
              consoles ? QStringLiteral("Dediredo Hoardlin - Consoles") : QStringLiteral("Dediredo Hoardlin - Handhelds"),
              lettering);
    if (consoles)
        drawConsole(p);
    else
        drawHandheld(p);
    return pix;
}

QPixmap donatePicture(qreal ratio)
{
    QPixmap pix = canvasFor(QSize(117, 58), ratio);
    // Cleared to transparent, so whatever is behind the badge shows at its rounded corners and
    // between the cards.
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(0xff, 0xe0, 0x8a));
    g.setColorAt(1, QColor(0xf5, 0xa6, 0x23));
    p.setPen(QPen(QColor(0xb8, 0x7a, 0x10), 1));
    p.setBrush(g);
    // The half-pixel offsets put the 1-pixel outline on pixel centres, so it stays crisp under
    // antialiasing; the badge spans x 4.5 to 112.5.
    p.drawRoundedRect(QRectF(4.5, 1.5, 108, 30), 14, 14);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x10, 0x20, 0x50));
    p.drawText(QRect(4, 2, 109, 30), Qt::AlignCenter, QStringLiteral("Donate Now"));
    // Card logos: four small coloured cards.
    const QColor cards[] = {QColor(0x1a, 0x1f, 0x71), QColor(0xeb, 0x00, 0x1b), QColor(0x2e, 0x77, 0xbb),
                            QColor(0xf7, 0x98, 0x1d)};
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
        p.setBrush(Qt::white);
        // Cards start at x 14.5, 37.5, 60.5 and 83.5, each 20 wide, leaving 3 pixels between them.
        const QRectF card(14.5 + i * 23, 38.5, 20, 14);
        p.drawRoundedRect(card, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(cards[i]);
        // The coloured stripe is inset 3 pixels on each side and 4 above and below, leaving a 14
        // by 6 mark inside a white card.
        p.drawRect(card.adjusted(3, 4, -3, -4));
    }
    return pix;
}

QCursor helpCursor()
{
    QPixmap pix = cursorBase();
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    drawArrow(p, QColor(0xe0, 0x10, 0x10));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xff, 0xe0, 0x00));
    p.drawRect(QRectF(13.5, 12.5, 17, 18));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xe0, 0x10, 0x10));
    p.drawText(QRect(13, 12, 18, 19), Qt::AlignCenter, QStringLiteral("?"));
    // The painter is ended so that all painting is finished before the pixmap is handed to
    // QCursor.
    p.end();
    return QCursor(pix, 0, 0);
}

QCursor donateCursor()
{
    QPixmap pix = cursorBase();
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    drawArrow(p, QColor(0x10, 0xb0, 0x20));
    // A green spotted mushroom: cap, white spots, pale stem.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xf0, 0xe8, 0xc8));
    p.drawRect(QRectF(18.5, 21.5, 8, 9));
    p.setBrush(QColor(0x20, 0xa0, 0x30));
    // Qt measures angles in sixteenths of a degree, so 0 to 180·16 keeps the upper half of the
    // ellipse. Its flat edge at y=20.5 sits on the stem drawn from 21.5 down.
    p.drawChord(QRectF(12.5, 10.5, 19, 20), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15, 15, 4, 4));
    p.drawEllipse(QRectF(21, 12, 4, 4));
    p.drawEllipse(QRectF(26, 16, 3, 3));
    p.end();
    return QCursor(pix, 0, 0);
}

} // namespace hoardlin
