#pragma once

#include <QRect>
#include <QtMath>


namespace hoardlin {

// Places in the windows are given in twips, 15 to a pixel. A platform page
// fills the tab strip below its tabs, so a control at window position (x, y)
// twips stands at (x / 15, (y - kPageTopTwips) / 15) in the page.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kPageTopTwips = 360;

inline int twipsToPixels(int twips)
{
    return qRound(double(twips) / kTwipsPerPixel);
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
