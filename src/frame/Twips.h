#pragma once

#include <QRect>
#include <QtMath>

#include "collection/PlatformPage.h"

namespace hoardlin {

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
