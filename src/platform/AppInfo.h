#pragma once

#include <QString>

namespace hoardlin {

// The application's own name and version, as the splash and every message
// box show them.
inline const QString kAppTitle = QStringLiteral("Dediredo Hoardlin");
inline constexpr int kVersionMajor = 2;
inline constexpr int kVersionMinor = 3;
inline constexpr int kVersionRevision = 0;

} // namespace hoardlin
