#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;

namespace hoardlin {

// The back colour of a backup or restore button while its question is open.
inline const QColor kCautionRed = QColor(0xFF, 0x00, 0x00);

// Gives a button its caption and back colour at once. A null button is
// passed over.
void setButtonLook(QAbstractButton *button, const QString &caption, const QColor &back);

} // namespace hoardlin
