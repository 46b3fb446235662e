#pragma once

#include <QCursor>
#include <QPixmap>

#include "collection/PageSpec.h"

namespace hoardlin {

// The pictures stored with the windows, drawn by the program itself.
QPixmap splashPicture();                 // 405 x 261
QPixmap homePicture(WindowKind window);  // 900 x 467
QPixmap donatePicture();                 // 117 x 58
QCursor helpCursor();                    // 32 x 32: red arrow, yellow block, red "?"
QCursor donateCursor();                  // 32 x 32: green arrow, green spotted mushroom

} // namespace hoardlin
