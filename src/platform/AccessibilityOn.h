#pragma once

#include <functional>

class QObject;

namespace hoardlin {

// Installs an observer of the toolkit's accessibility that runs `action`
// each time accessibility turns on (a screen reader's bus says so, or a
// client asks), and at once where it is on already. The toolkit tells its
// observers before or after its bridge has set itself up on the bus, so the
// action runs once more when the event loop has gone through what turning on
// queued. The observer is `owner`'s child: it runs the action for as long as
// `owner` lives.
void callWhenAccessibilityTurnsOn(QObject *owner, std::function<void()> action);

} // namespace hoardlin
