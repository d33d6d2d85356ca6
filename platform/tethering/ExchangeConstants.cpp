/*
 * Builds the settings that the client and server must share. defaults() fills the built-in values.
 * load() starts from them, replaces each one whose key has a non-empty value in the section, and
 * then checks the result. It throws platform::Exception on the first value that fails.
 */
#include "tethering/ExchangeConstants.h"

#include "tethering/ConnectionString.h"

#include "core/Exception.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"

namespace tethering {

ExchangeConstants ExchangeConstants::defaults()
{
    ExchangeConstants c;
    c.serverManagerName = QStringLiteral("Instrument_Server_Mgr");
    c.passPhrase = QStringLiteral("Samples travel safely on the bench.");
    c.profileGroup = QStringLiteral("{6B1E4C2A-7D3F-4A9B-B2E8-3C5D1F0A9E74}");
    c.clientManagerText = QStringLiteral("net.labsuite.farlink.agent");
    c.clientProfileText = QStringLiteral("net.labsuite.farlink.client");
    return c;
}

ExchangeConstants ExchangeConstants::load(const platform::IniFile& ini, const QString& section)
{
    ExchangeConstants c = defaults();
    // An absent or empty value keeps the default, so no key can be overridden with an empty text.
    const auto read = [&](const char* key, QString& target) {
        const QString value = ini.value(section, QString::fromLatin1(key));
        if (!value.isEmpty())
            target = value;
    };
    read("ServerManagerName", c.serverManagerName);
    read("PassPhrase", c.passPhrase);
    read("ProfileGroup", c.profileGroup);
    read("ClientManagerText", c.clientManagerText);
    read("ClientProfileText", c.clientProfileText);
    // The texts travel in manager commands; the pass phrase never does.
    for (const QString* text : {&c.serverManagerName, &c.clientManagerText, &c.clientProfileText}) {
        if (!isValidTetheringText(*text))
            throw platform::Exception(QStringLiteral("Invalid exchange setting: %1").arg(*text));
    }
    // The group must pass isGuid(), whether it came from the file or from the defaults.
    if (!isGuid(c.profileGroup))
        throw platform::Exception(QStringLiteral("Invalid exchange setting: %1").arg(c.profileGroup));
    return c;
}

QString settingsFilePath() { return platform::programFolder() + QStringLiteral("Tethering.ini"); }

} // namespace tethering
