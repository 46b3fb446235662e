#pragma once

#include "collection/PageSpec.h"

class QWidget;

namespace hoardlin {

// What the collection pages need of the windows around them. The frame sets
// the host when it makes the windows.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Closes the platform window (from code: nothing else closes) and loads it
    // again, so that its load runs afresh; then shows it with the given tab in
    // front.
    virtual void reloadPlatformWindow(WindowKind kind, int tabInFront) = 0;
    // The amiibo restore: closes "Hoardlin" and "Amiibo", loads "Hoardlin"
    // again (which loads "Amiibo") and shows both.
    virtual void reloadConsolesAndAmiibo() = 0;
};

WindowHost *windowHost();
void setWindowHost(WindowHost *host);

} // namespace hoardlin
