#pragma once

#include "ClientSettings.h"

#include "testing/TestWaits.h"

#include <QString>

using testing_support::kEventWaitCeilingMs;

// Settings of a client under test: its own program folder, loopback only,
// and the ports of one slot of the client block of the test port table (20
// manager ports and 20 profile ports) so that tests can run side by side.
// The discovery window is short (ClientWindowDriver::waitForServers() asks
// again when answers come late); windows that end on the awaited answer are
// long, so that a busy machine never runs into them. A test of a time-out
// sets its own. Both take the slot for the test program (holdTestPortSlot).
TClientSettings clientSettingsForTest(const QString& folder, int slot);
tethering::TetheringSettings loopbackSettings(int slot);
// The settings of the next window that a test program makes: each window
// takes a slot of its own, counted from `firstSlot`, and sends nothing to
// the network (for tests of windows that meet no server).
TClientSettings nextWindowSettings(const QString& folder, int firstSlot);

// Slots of the resource exchange tests in the client block: 60 to 69.
inline int exchangeTestSlot(int slot) { return 60 + slot; }

// Discovery of the exchange tests: a longer first window.
inline void slowDiscovery(TClientSettings& settings) { settings.Tethering.discoveryTimeoutMs = 2000; }
