#pragma once

#include "ClientSettings.h"

#include <QString>

// Settings of a client under test: its own program folder, loopback only,
// and a port range of its own (20 manager ports and 20 profile ports from
// `portBase`) so that tests can run side by side.
TClientSettings clientSettingsForTest(const QString& folder, quint16 portBase);
tethering::TetheringSettings loopbackSettings(quint16 portBase);

// Port bases of the resource exchange tests, one block of 40 ports per slot,
// below the system's range of outgoing ports (32768 and up) so that no
// outgoing connection holds one of them.
inline quint16 exchangeTestPortBase(int slot)
{
    return quint16(28000 + 40 * slot);
}

// Discovery of the exchange tests: a window long enough for a loaded machine.
inline void slowDiscovery(TClientSettings& settings)
{
    settings.Tethering.discoveryTimeoutMs = 2000;
}
