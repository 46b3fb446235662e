/*
 * Both functions turn a layout size into device pixels (size times ratio, rounded to whole pixels)
 * and tag the pixmap with the ratio, so it paints at its layout size.
 */
#include "imaging/DevicePixels.h"

namespace hoardlin {
namespace {

QSize devicePixels(const QSize &size, qreal ratio)
{
    return (QSizeF(size) * ratio).toSize();
}

} // namespace

QPixmap pictureFor(const QImage &source, const QSize &size, qreal ratio, Qt::AspectRatioMode mode)
{
    // For example, 100x50 at ratio 1.5 gives 150x75 device pixels; with Qt::KeepAspectRatio a
    // 300x300 source becomes 75x75.
    const QSize target = source.size().scaled(devicePixels(size, ratio), mode);
    QPixmap pixmap = QPixmap::fromImage(
        source.size() == target ? source : source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

QPixmap canvasFor(const QSize &size, qreal ratio)
{
    QPixmap pixmap(devicePixels(size, ratio));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace hoardlin
