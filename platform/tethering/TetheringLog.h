#pragma once

#include <QLoggingCategory>

// The tethering layer's log ("suite.tethering"): dropped and malformed input,
// links that end, handler failures. Secrets never go into it.
Q_DECLARE_LOGGING_CATEGORY(lcTethering)
