#pragma once

namespace testing_support {

// The one ceiling of every wait in the tests. A test waits for an event (a
// signal, a state, bytes on a socket); only a real hang runs into this, never
// a busy machine, so nothing is decided by how quickly the event came.
inline constexpr int kEventWaitCeilingMs = 120000;

} // namespace testing_support
