#pragma once

#include <functional>

namespace platform {

// Runs an event handler the way the application's default handler would: a
// failure it raises is shown to the user as an error box with its message and
// the program goes on. Exceptions must not cross Qt's event loop, so every
// handler that can fail is entered through this.
void runGuarded(const std::function<void()>& handler);

// The same, but a failure is dropped without a box (for handlers whose
// failures go back to the component that raised the event).
void runSilently(const std::function<void()>& handler);

} // namespace platform
