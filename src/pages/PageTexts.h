#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "collection/PageSpec.h"

namespace hoardlin {

// The captions and help texts stored with the platform pages, and the
// pictures drawn for them.

// Button captions shared by the platform pages and the amiibo window.
inline const QString kAddCaption = QStringLiteral("Add To Collection");
inline const QString kSaveCaption = QStringLiteral("Save Changes");
inline const QString kSavedCaption = QStringLiteral("Saved!!");

// The select area's one tab: both headings in one caption.
QString selectAreaCaption();
QString selectHelp(SelectHelpText which);
QString customEditHelp(CustomEditHelpText which);

// A condition label: its words, a blank and as many dashes as `font` fits
// into `width` pixels, so that the dashes run up to the label's right edge
// whatever the font is.
QString dashedLabel(const QString &words, const QFont &font, int width);

// The label picture beside the condition boxes: five lines in `font`, each
// followed by a row of dashes that leads to its box; every row of dashes ends
// at the picture's right edge. `boxCentres` are in pixels from the
// picture's top.
// Each picture is drawn at the device pixel ratio of the screen it is for
// (see canvasFor), sizes and places in layout pixels.
QPixmap drawLabelPicture(const QStringList &lines, const QList<int> &boxCentres, const QSize &size,
                         const QFont &font, qreal ratio);
// The picture box before a row is picked.
QPixmap drawBoxArtPlaceholder(const QSize &size, qreal ratio);
// The platform logo: its name in large lettering.
QPixmap drawLogo(const QString &name, const QSize &size, qreal ratio);

} // namespace hoardlin
