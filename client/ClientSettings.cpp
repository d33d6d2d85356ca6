#include "ClientSettings.h"

#include "core/IniFile.h"

#include <QFileInfo>

TClientSettings TClientSettings::fromEnvironment()
{
    TClientSettings settings;
    const QString path = tethering::settingsFilePath();
    if (QFileInfo::exists(path)) {
        const platform::IniFile ini = platform::IniFile::load(path);
        settings.Tethering = tethering::TetheringSettings::load(ini);
        settings.Exchange = tethering::ExchangeConstants::load(ini);
    }
    settings.ConnectFirstServer = qEnvironmentVariable("FARLINK_DEMO_CONNECT") == QLatin1String("1");
    return settings;
}
