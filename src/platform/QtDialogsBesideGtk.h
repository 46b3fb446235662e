#pragma once

namespace hoardlin {

// One entry of the program's on the accessibility bus: Qt's, which holds
// every window. A platform theme that loads GTK 3 (Qt's "gtk3" theme, taken
// on GTK-based desktops or where QT_QPA_PLATFORMTHEME names it) starts GTK
// in the program's process while the application object is made, and GTK
// brings up an accessibility bridge of its own, which registers the process
// once more, as an application that holds none of the program's windows.
// GTK leaves its bridge out where NO_AT_BRIDGE is "1" as it starts: the
// toolkit's environment holds it (see ToolkitEnvironment.h); Qt's own
// bridge does not read it.
//
// Without GTK's bridge no screen reader could reach a dialog of GTK's, so
// once the application object is made, where GTK came into the process,
// this turns the native dialogs off: the file dialogs are Qt's own, which
// Qt's bridge reads.
void useQtsDialogsWhereGtkIsLoaded();

} // namespace hoardlin
