#pragma once

#include <QProcessEnvironment>

namespace hoardlin {

// What the toolkit's libraries read from the environment as they start, set
// once, after root's start has settled the environment and before the
// application object is made: before the first thread, as the C library's
// getenv in one thread is not safe against a change in another. The
// process environment is not changed after. It holds:
// - NO_AT_BRIDGE "1": GTK's accessibility bridge kept out where a platform
//   theme loads GTK (see QtDialogsBesideGtk.h);
// - the media back end's variables (see mediaBackendVariables() in
//   MediaPlayer.h), where the user set none of their own.
// What the user set stays as it was.
void setTheToolkitsEnvironment();

// The environment every program this one starts is given: the program's
// own as it was before setTheToolkitsEnvironment(), so that none of the
// variables set for the toolkit reaches a child (a web browser would take
// GTK's bridge out, or the program's media back end).
QProcessEnvironment childrensEnvironment();

} // namespace hoardlin
