#pragma once

#include <optional>

#include <QColor>
#include <QImage>
#include <QString>

namespace hoardlin {

// Raised (returned) when a picture file cannot be loaded. Nothing ends: the
// caller picks the fallback.
struct PictureLoadError {
    int number = 999;
    QString source = QStringLiteral("GDI+ Module");
    QString description; // "Error loading picture " + the path as given
};

struct PictureLoadResult {
    QImage image;                         // null when the load failed
    std::optional<PictureLoadError> error; // set when the load failed
    bool ok() const { return !error.has_value(); }
};

// Draws the picture file onto a bitmap of width x height filled with
// backColour first. When width or height is -1, both become the picture's own
// size (and are handed back). keepAspect false stretches the picture over the
// whole bitmap; true fits it inside at the top-left, keeping its proportions
// (sizes rounded to the nearest whole pixel, a half to the even neighbour).
// The file is read as readAsset reads it, no larger than kLargestPictureRead:
// a link that the system's guard of shared folders would not follow, what is
// not a regular file and a larger file all fail the load, as a file that is
// no picture does.
PictureLoadResult LoadPictureScaled(const QString &path, int &width, int &height, const QColor &backColour,
                                    bool keepAspect);

} // namespace hoardlin
