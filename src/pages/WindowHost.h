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
    // What a reload of the platform window would replace that holds text
    // typed and not saved, one line for each page or window, as the user
    // knows it. The console window's load also fills the amiibo window's
    // view, so the console window's answer holds that window too (and serves
    // the amiibo restore as well).
    virtual QStringList unsavedTextsLostByReload(WindowKind kind) const = 0;
};

WindowHost *windowHost();
void setWindowHost(WindowHost *host);

} // namespace hoardlin
