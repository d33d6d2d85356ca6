#pragma once

#include "core/SilentHandler.h"

#include <functional>

namespace platform {

// Runs an event handler the way the application's default handler would: a
// failure it raises is shown to the user as an error box with its message and
// the program goes on. Exceptions must not cross Qt's event loop, so every
// handler that can fail is entered through this.
void runGuarded(const std::function<void()>& handler);

// runSilently (core/SilentHandler.h) is the same without a box.

} // namespace platform
