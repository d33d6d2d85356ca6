#pragma once

class QWidget;

namespace platform {

// For the demonstration run without a display: when the environment names a
// file in SUITE_SCREENSHOT, the window is grabbed into it once it has been
// shown for SUITE_SCREENSHOT_DELAY_MS (default 1500) milliseconds, the path is
// printed, and with SUITE_SCREENSHOT_QUIT=1 the program then ends.
void installScreenshotHook(QWidget* window);

} // namespace platform
