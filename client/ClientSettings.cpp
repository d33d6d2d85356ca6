#include "ClientSettings.h"

TClientSettings TClientSettings::fromEnvironment()
{
    TClientSettings settings;
    settings.ConnectFirstServer = qEnvironmentVariable("FARLINK_DEMO_CONNECT") == QLatin1String("1");
    return settings;
}
