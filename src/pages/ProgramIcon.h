#pragma once

#include <QIcon>

namespace hoardlin {

// The program's icon, the one its menu entry shows: every window carries it.
QIcon programIcon();

} // namespace hoardlin
