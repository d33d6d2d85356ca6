#pragma once

#include "ChartStream.h"

namespace sim {

// The signal of the latest injection: a baseline with peaks, and the peaks
// found in it.
charts::ChartDocument signalChart(int instrument, int injection);
// Results of the sequence so far against their control limits.
charts::ChartDocument resultChart(int instrument);

} // namespace sim
