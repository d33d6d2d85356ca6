#include "ClientTestSupport.h"

tethering::TetheringSettings loopbackSettings(quint16 portBase)
{
    tethering::TetheringSettings settings =
        tethering::TetheringSettings{}.withPorts(portBase, portBase + 19, portBase + 20, portBase + 39);
    settings.listenAddress = QStringLiteral("127.0.0.1");
    settings.discoveryTargets = QStringLiteral("127.0.0.1");
    settings.discoveryTimeoutMs = 600;
    return settings;
}

TClientSettings clientSettingsForTest(const QString& folder, quint16 portBase)
{
    TClientSettings settings;
    settings.AppPath = folder + QLatin1Char('/');
    // Layout files stay in the test's folder, never in the working folder.
    settings.LayoutFolder = settings.AppPath;
    settings.Tethering = loopbackSettings(portBase);
    return settings;
}

TClientSettings nextWindowSettings(const QString& folder, quint16 firstBase)
{
    static int windows = 0;
    return clientSettingsForTest(folder, quint16(firstBase + 40 * windows++));
}
