#pragma once

#include <functional>

namespace platform {

// Runs an event handler whose failures go back to the component that raised
// the event: a failure is dropped (and logged for debugging), never shown.
// Exceptions must not cross Qt's event loop.
void runSilently(const std::function<void()>& handler);

} // namespace platform
