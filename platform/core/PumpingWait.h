#pragma once

namespace platform {

// Lets the event loop run for `milliseconds`, handling events as they come,
// without spinning the processor. Handlers that wait on a peer use this so the
// window stays alive.
void pumpingWait(int milliseconds);

} // namespace platform
