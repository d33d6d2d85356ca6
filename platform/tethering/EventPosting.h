#pragma once

#include <QObject>
#include <functional>

namespace tethering {

// Raises an event on the receiver's thread from the event loop, never from
// inside the call that caused it. A handler's failure goes no further than
// the log: it belongs to the program, not to the link.
void postEvent(QObject* receiver, const char* event, std::function<void()> raise);

} // namespace tethering
