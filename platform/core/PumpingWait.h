#pragma once

#include <QEventLoop>

namespace platform {

// Lets the event loop run for `milliseconds`, handling events as they come,
// without spinning the processor. Handlers that wait on a peer use this so the
// window stays alive; `flags` may keep user input out meanwhile.
void pumpingWait(int milliseconds, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

} // namespace platform
