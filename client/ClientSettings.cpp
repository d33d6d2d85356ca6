/*
 * Builds the client's start settings from an optional tethering settings file plus one environment
 * switch; fromEnvironment only points fromFile at the standard settings path.
 */
#include "ClientSettings.h"

#include "core/Exception.h"
#include "core/IniFile.h"

#include <QDir>
#include <QFileInfo>

TClientSettings TClientSettings::fromEnvironment(QString& notice)
{
    return fromFile(tethering::settingsFilePath(), notice);
}

TClientSettings TClientSettings::fromFile(const QString& path, QString& notice)
{
    TClientSettings settings;
    // Cleared first so that a caller reusing the string never sees an older notice.
    notice.clear();
    if (QFileInfo::exists(path)) {
        const platform::IniFile ini = platform::IniFile::load(path);
        try {
            settings.Tethering = tethering::TetheringSettings::load(ini);
        } catch (const platform::Exception& failure) {
            notice = QStringLiteral("Settings file \"%1\": %2.\nFarlink uses its default tethering settings instead.")
                         .arg(QDir::toNativeSeparators(path), failure.message());
        }
        // Read even when the tethering values failed, so a bad tethering section does not cost the
        // exchange constants.
        settings.Exchange = tethering::ExchangeConstants::load(ini);
    }
    // Only the exact value "1" turns the switch on.
    settings.ConnectFirstServer = qEnvironmentVariable("FARLINK_DEMO_CONNECT") == QLatin1String("1");
    return settings;
}
