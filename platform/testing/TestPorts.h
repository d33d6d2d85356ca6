#pragma once

#include <QtGlobal>

namespace testing_support {

// The one table of ports that tests listen on, where a test cannot ask the
// system for a free port (port 0): a tethering manager walks a port range
// and its peers send to every port of it, so each test owns a range.
//
// Every range lies below 32768, outside the kernel's range for outgoing
// connections (32768-60999 by default on Linux), so that no connection made
// by a test running beside it can hold one of its ports. Each test takes a
// slot of its own, so that `ctest -j` runs them side by side.
//
//   block                    ports          users
//   Tethering                20000-23999    platform/tethering and instrument-server tests, slots 0-98;
//                                           slot 99: the tethering flood benchmarks (one at a time)
//   Client                   24000-27999    client tests, slots 0-99
//   (free)                   28000-32767
enum class PortBlock { Tethering, Client };

inline constexpr int kPortsPerSlot = 40;
inline constexpr int kSlotsPerBlock = 100;

// The first of the `kPortsPerSlot` ports of one slot.
quint16 testPortBase(PortBlock block, int slot);

// Takes the slot for this process until it ends. Ports belong to the whole
// machine, and two runs of the suite at once (two checkouts, two jobs of a
// build server) would otherwise meet on them: a machine-wide lock per slot
// makes the second wait until the first has let it go. Taking a slot that
// this process holds already returns at once.
void holdTestPortSlot(PortBlock block, int slot);

} // namespace testing_support
