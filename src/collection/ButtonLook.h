#pragma once

#include <optional>

#include <QColor>
#include <QString>

class QAbstractButton;

namespace hoardlin {

// Back colours of the command buttons.
inline const QColor kCautionRed = QColor(0xFF, 0x00, 0x00);
inline const QColor kSavedGreen = QColor(0x00, 0xC0, 0x00);
inline const QColor kControlGrey = QColor(0xC0, 0xC0, 0xC0);

// Gives a button its caption and back colour; no colour means the system's
// button-face colour. A null button is passed over.
void setButtonLook(QAbstractButton *button, const QString &caption, const std::optional<QColor> &back);

} // namespace hoardlin
