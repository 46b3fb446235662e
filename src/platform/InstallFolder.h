#pragma once

#include <QString>

namespace hoardlin {

// The folder the program's assets lie in (pictures, music, button.wav): the
// folder of the running program, resolved once. The result has no trailing
// separator; callers append "/Box-Art/..." and the like.
QString installFolder();

// Tests may point the program at a folder of their own.
void setInstallFolder(const QString &path);

} // namespace hoardlin
