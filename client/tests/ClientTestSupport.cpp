#include "ClientTestSupport.h"

#include "testing/TestPorts.h"

namespace {

// The ports of a slot, without taking the slot.
tethering::TetheringSettings slotSettings(int slot)
{
    const quint16 base = testing_support::testPortBase(testing_support::PortBlock::Client, slot);
    tethering::TetheringSettings settings
        = tethering::TetheringSettings{}.withPorts(base, base + 19, base + 20, base + 39);
    settings.listenAddress = QStringLiteral("127.0.0.1");
    settings.discoveryTargets = QStringLiteral("127.0.0.1");
    settings.discoveryTimeoutMs = 600;
    settings.profileDiscoveryTimeoutMs = 60000;
    settings.pairingAnswerTimeoutMs = 60000;
    settings.greetingStepTimeoutMs = 60000;
    settings.responseTimeoutMs = 60000;
    settings.reverseConnectionWaitMs = 60000;
    return settings;
}

TClientSettings settingsIn(const QString& folder, const tethering::TetheringSettings& tethering)
{
    TClientSettings settings;
    settings.AppPath = folder + QLatin1Char('/');
    // Layout files stay in the test's folder, never in the working folder.
    settings.LayoutFolder = settings.AppPath;
    settings.Tethering = tethering;
    return settings;
}

} // namespace

tethering::TetheringSettings loopbackSettings(int slot)
{
    testing_support::holdTestPortSlot(testing_support::PortBlock::Client, slot);
    return slotSettings(slot);
}

TClientSettings clientSettingsForTest(const QString& folder, int slot)
{
    return settingsIn(folder, loopbackSettings(slot));
}

TClientSettings nextWindowSettings(const QString& folder, int firstSlot)
{
    static int windows = 0;
    // These windows meet no server: they send no announcement and no
    // discovery, so that the windows of tests that run side by side (each
    // test program counts from the same first slot) never hear each other,
    // and they do not take the slot (their managers take the first free
    // ports of its range).
    TClientSettings settings = settingsIn(folder, slotSettings(firstSlot + windows++));
    settings.Tethering.discoveryTargets.clear();
    return settings;
}
