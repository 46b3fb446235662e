#pragma once

#include <QString>

namespace hoardlin {

// The folder the program's assets lie in (button.wav, the "no.png" cards),
// resolved once from the folder of the running program (see
// installFolderFor). The result has no trailing separator; callers append
// "/button.wav" and the like. Pictures and music are looked for in the
// user's and the system's data folders before it (see findAsset).
QString installFolder();

// The installation folder of a program that lies in programFolder: the
// program's own folder when the assets lie beside it (the build tree), else
// the folder an install puts them in when that exists (see
// installedShareFromProgram), else the program's own folder.
QString installFolderFor(const QString &programFolder);

// Where an install puts the assets, relative to the folder it puts the
// program in, as the build's install folders were configured:
// "../share/hoardlin" for "<prefix>/bin" and "<prefix>/share/hoardlin",
// "../share/games/hoardlin" for a distribution's "<prefix>/games" and
// "<prefix>/share/games/hoardlin".
QString installedShareFromProgram();

// Tests may point the program at a folder of their own.
void setInstallFolder(const QString &path);

} // namespace hoardlin
