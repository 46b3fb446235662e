#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QtMath>


namespace hoardlin {

// Places in the windows are given in twips, 15 to a pixel at the standard
// text size. A platform page fills the tab strip below its tabs, so a
// control at window position (x, y) twips stands at (x / 15, (y -
// kPageTopTwips) / 15) in the page.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kPageTopTwips = 360;

// The desktop's standard text: an 11 pt font (GNOME's; KDE's is 10 pt) at
// 96 dots to the inch.
inline constexpr qreal kStandardTextPoints = 11.0;
inline constexpr qreal kStandardDotsPerInch = 96.0;

// The dots to the inch at which the desktop draws text in points: 96 but
// where a higher font DPI is set and Qt does not scale the windows itself.
inline qreal textDotsPerInch()
{
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : kStandardDotsPerInch;
    return dpi > 0 ? dpi : kStandardDotsPerInch;
}

// How much larger than the standard the desktop's own font is (1 where it
// is the standard size or smaller). The windows' fixed fonts grow by it.
inline qreal desktopFontFactor()
{
    if (!qGuiApp)
        return 1.0;
    const QFont font = QGuiApplication::font();
    qreal points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / textDotsPerInch();
    return qMax(1.0, points / kStandardTextPoints);
}

// How much larger than at the standard text size the windows are laid out:
// the desktop's font as above, times a font DPI above 96. So a window grows
// as a whole with its text, as under Qt's own scaling.
inline qreal layoutScale()
{
    return desktopFontFactor() * qMax(1.0, textDotsPerInch() / kStandardDotsPerInch);
}

// A font size the windows give in points, at the desktop's text size.
inline qreal textPoints(qreal points)
{
    return points * desktopFontFactor();
}

// A length the windows give in pixels, at the desktop's text size.
inline int layoutPixels(int pixels)
{
    return qRound(pixels * layoutScale());
}

// A picture of fixed layout pixels, drawn by `draw` at the device pixels
// it takes once it grows with the desktop's text size, for a screen of
// `ratio` device pixels to a layout pixel.
template <typename Draw>
QPixmap drawnAtTextSize(qreal ratio, Draw draw)
{
    QPixmap picture = draw(ratio * layoutScale());
    picture.setDevicePixelRatio(ratio);
    return picture;
}

inline int twipsToPixels(int twips)
{
    return qRound(twips * layoutScale() / kTwipsPerPixel);
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// A place given in a tab control's own twips (its tab strip included) as a
// place on one of its tab pages, which begin below the strip.
inline QRect tabPageRect(int left, int top, int width, int height)
{
    return twipsRect(left, qMax(0, top - kPageTopTwips), width, height);
}

} // namespace hoardlin
