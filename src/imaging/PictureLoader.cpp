#include "imaging/PictureLoader.h"

#include <cmath>

#include <QImageReader>
#include <QPainter>

namespace hoardlin {
namespace {

// Nearest whole number, a half going to the even neighbour.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // default rounding mode is to-nearest-even
}

} // namespace

PictureLoadResult LoadPictureScaled(const QString &path, int &width, int &height, const QColor &backColour,
                                    bool keepAspect)
{
    PictureLoadResult result;
    QImageReader reader(path);
    QImage picture = reader.read();
    if (picture.isNull()) {
        result.error = PictureLoadError{999, QStringLiteral("GDI+ Module"),
                                        QStringLiteral("Error loading picture ") + path};
        return result;
    }
    if (width == -1 || height == -1) {
        width = picture.width();
        height = picture.height();
    }
    QImage canvas(qMax(width, 0), qMax(height, 0), QImage::Format_RGB32);
    canvas.fill(backColour);
    if (width > 0 && height > 0) {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!keepAspect) {
            painter.drawImage(QRect(0, 0, width, height), picture);
        } else {
            const double r = double(picture.width()) / double(picture.height());
            double w = 0;
            double h = 0;
            if (r > double(width) / double(height)) {
                w = width;
                h = width / r;
            } else {
                w = height * r;
                h = height;
            }
            painter.drawImage(QRect(0, 0, roundHalfEven(w), roundHalfEven(h)), picture);
        }
    }
    result.image = canvas;
    return result;
}

} // namespace hoardlin
