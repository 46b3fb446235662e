#pragma once

#include "platform/EnvironmentForAMoment.h"

namespace hoardlin {

// One entry of the program's on the accessibility bus: Qt's, which holds
// every window. A platform theme that loads GTK 3 (Qt's "gtk3" theme, taken
// on GTK-based desktops or where QT_QPA_PLATFORMTHEME names it) starts GTK
// in the program's process while the application object is made, and GTK
// brings up an accessibility bridge of its own, which registers the process
// once more, as an application that holds none of the program's windows.
// GTK leaves its bridge out where NO_AT_BRIDGE is "1" as it starts.
//
// Made just before the application object: NO_AT_BRIDGE is "1" from then
// until applicationMade() (or until it goes), and is then as it was, so that
// no program this one starts (the web browser, root's children) inherits it.
// Qt's own bridge does not read it.
class OneAccessibilityBridge {
public:
    OneAccessibilityBridge();

    // Once the application object is made: the environment put back; and
    // where GTK came into the process, the dialogs are Qt's own (Qt's
    // accessibility bridge reads them), never GTK's, which no screen reader
    // could reach without GTK's bridge.
    void applicationMade();

private:
    EnvironmentForAMoment m_moment;
};

} // namespace hoardlin
