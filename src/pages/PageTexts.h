#pragma once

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

// The label picture beside the condition boxes: five lines, each followed by
// a row of dashes that leads to its box. `boxTops` are the boxes' centres,
// in pixels from the picture's top.
QPixmap drawLabelPicture(const QStringList &lines, const QList<int> &boxCentres, const QSize &size);
// The picture box before a row is picked.
QPixmap drawBoxArtPlaceholder(const QSize &size);
// The platform logo: its name in large lettering.
QPixmap drawLogo(const QString &name, const QSize &size);

} // namespace hoardlin
