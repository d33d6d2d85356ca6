#pragma once

namespace platform {

// Figures of this process's memory from the system, in KiB, for the
// benchmarks and memory checks: a field of /proc/self/status such as "VmRSS"
// (resident now) or "VmHWM" (peak resident); -1 where the system has none.
long processStatusKiB(const char* field);

// Starts the peak resident size afresh from what is resident now; false
// where the system cannot.
bool resetPeakResident();

// Gives the memory the process has freed back to the system where the
// allocator keeps it (after many small blocks were freed, as after a flood
// of input); the process's figures then fall.
void releaseFreeMemory();

} // namespace platform
