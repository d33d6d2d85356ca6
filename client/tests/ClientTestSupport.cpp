#include "ClientTestSupport.h"

#include "testing/TestPorts.h"

tethering::TetheringSettings loopbackSettings(int slot)
{
    const quint16 base = testing_support::testPortBase(testing_support::PortBlock::Client, slot);
    tethering::TetheringSettings settings = tethering::TetheringSettings{}.withPorts(base, base + 19, base + 20, base + 39);
    settings.listenAddress = QStringLiteral("127.0.0.1");
    settings.discoveryTargets = QStringLiteral("127.0.0.1");
    settings.discoveryTimeoutMs = 600;
    return settings;
}

TClientSettings clientSettingsForTest(const QString& folder, int slot)
{
    TClientSettings settings;
    settings.AppPath = folder + QLatin1Char('/');
    settings.Tethering = loopbackSettings(slot);
    return settings;
}
