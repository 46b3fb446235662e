#pragma once

#include <QCursor>
#include <QPixmap>

#include "collection/PageSpec.h"

namespace hoardlin {

// The pictures stored with the windows, drawn by the program itself, in
// layout pixels at the device pixel ratio of the screen they are for.
QPixmap splashPicture(qreal ratio);                 // 405 x 261
QPixmap homePicture(WindowKind window, qreal ratio); // 900 x 467
QPixmap donatePicture(qreal ratio);                 // 117 x 58
QCursor helpCursor();                    // 32 x 32: red arrow, yellow block, red "?"
QCursor donateCursor();                  // 32 x 32: green arrow, green spotted mushroom

} // namespace hoardlin
