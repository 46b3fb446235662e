#pragma once

#include <QString>

namespace hoardlin {

// The application's own name and version, as the splash and every message
// box show them. The version is the project's (project() in CMakeLists.txt),
// the one the package carries too.
inline const QString kAppTitle = QStringLiteral("Dediredo Hoardlin");
inline constexpr int kVersionMajor = HOARDLIN_VERSION_MAJOR;
inline constexpr int kVersionMinor = HOARDLIN_VERSION_MINOR;
inline constexpr int kVersionRevision = HOARDLIN_VERSION_PATCH;

} // namespace hoardlin
