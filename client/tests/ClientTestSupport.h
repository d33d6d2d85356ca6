#pragma once

#include "ClientSettings.h"

#include <QString>

// Settings of a client under test: its own program folder, loopback only,
// and a port range of its own (20 manager ports and 20 profile ports from
// `portBase`) so that tests can run side by side.
TClientSettings clientSettingsForTest(const QString& folder, quint16 portBase);
tethering::TetheringSettings loopbackSettings(quint16 portBase);
// The settings of the next window that a test program makes: each window
// takes a block of 40 ports of its own, counted from `firstBase`.
TClientSettings nextWindowSettings(const QString& folder, quint16 firstBase);

// Port bases of the resource exchange tests, one block of 40 ports per slot.
inline quint16 exchangeTestPortBase(int slot)
{
    return quint16(36000 + 40 * slot);
}
