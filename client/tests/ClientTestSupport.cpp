#include "ClientTestSupport.h"

#include "testing/TestPorts.h"

tethering::TetheringSettings loopbackSettings(int slot)
{
    const quint16 base = testing_support::testPortBase(testing_support::PortBlock::Client, slot);
    tethering::TetheringSettings settings = tethering::TetheringSettings{}.withPorts(base, base + 19, base + 20, base + 39);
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

TClientSettings clientSettingsForTest(const QString& folder, int slot)
{
    TClientSettings settings;
    settings.AppPath = folder + QLatin1Char('/');
    // Layout files stay in the test's folder, never in the working folder.
    settings.LayoutFolder = settings.AppPath;
    settings.Tethering = loopbackSettings(slot);
    return settings;
}

TClientSettings nextWindowSettings(const QString& folder, int firstSlot)
{
    static int windows = 0;
    TClientSettings settings = clientSettingsForTest(folder, firstSlot + windows++);
    // These windows meet no server: they send no announcement and no
    // discovery, so that the windows of tests that run side by side (each
    // test program counts from the same first slot) never hear each other.
    settings.Tethering.discoveryTargets.clear();
    return settings;
}
