#include "imaging/PictureLoader.h"

#include <cmath>

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "platform/AssetFolders.h"

namespace hoardlin {
namespace {

// Nearest whole number, a half going to the even neighbour.
int roundHalfEven(double v)
{
    return int(std::nearbyint(v)); // default rounding mode is to-nearest-even
}

// The picture in the bytes: recognised by what they hold, else read as the
// file's suffix names it (a format that cannot be recognised by its bytes).
QImage decoded(const QByteArray &bytes, const QString &path)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage picture = QImageReader(&buffer).read();
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (picture.isNull() && !suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix)) {
        buffer.seek(0);
        picture = QImageReader(&buffer, suffix).read();
    }
    return picture;
}

} // namespace

PictureLoadResult LoadPictureScaled(const QString &path, int &width, int &height, const QColor &backColour,
                                    bool keepAspect)
{
    PictureLoadResult result;
    // Read as any file that another user could have put there: no link
    // followed where the system would not follow it, nothing but a regular
    // file, and nothing larger than a picture can reasonably be.
    QString unread;
    const std::optional<QByteArray> bytes = readAsset(path, kLargestPictureRead, &unread);
    const QImage picture = bytes ? decoded(*bytes, path) : QImage();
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
