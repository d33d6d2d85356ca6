#pragma once

#include "ClientSettings.h"

#include <QString>

// Settings of a client under test: its own program folder, loopback only,
// and the ports of one slot of the client block of the test port table (20
// manager ports and 20 profile ports) so that tests can run side by side.
TClientSettings clientSettingsForTest(const QString& folder, int slot);
tethering::TetheringSettings loopbackSettings(int slot);
// The settings of the next window that a test program makes: each window
// takes a slot of its own, counted from `firstSlot`.
TClientSettings nextWindowSettings(const QString& folder, int firstSlot);

// Slots of the resource exchange tests in the client block: 60 to 69.
inline int exchangeTestSlot(int slot)
{
    return 60 + slot;
}

// Discovery of the exchange tests: a window long enough for a loaded machine.
inline void slowDiscovery(TClientSettings& settings)
{
    settings.Tethering.discoveryTimeoutMs = 2000;
}
