#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

namespace hoardlin {

// Pictures for a screen whose device pixels are `ratio` to each pixel the
// windows are laid out in (2 on a screen scaled to 200 %; a widget's
// devicePixelRatio()).

// The source as it is to show over `size` layout pixels: scaled once,
// smoothly, from the source straight to the device pixels it fills (the
// whole size, or as much as fits keeping its proportions), and marked with
// the ratio, so that it takes `size` (or what fits in it) on the screen,
// with every device pixel its own. No scaling where the source already has
// those pixels.
QPixmap pictureFor(const QImage &source, const QSize &size, qreal ratio,
                   Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// An empty picture of `size` layout pixels with the device pixels of the
// ratio: what a painter draws on it in layout pixels comes out at the
// screen's resolution.
QPixmap canvasFor(const QSize &size, qreal ratio);

} // namespace hoardlin
