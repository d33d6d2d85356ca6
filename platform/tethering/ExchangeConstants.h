#pragma once

#include <QString>

namespace platform {
class IniFile;
}

namespace tethering {

// The values that the client and the instrument server must agree on, and the
// client's two component texts. Built-in defaults; a site can override each
// in the [Exchange] section of "Tethering.ini" beside the programs.
//
// passPhrase is a secret: it is never logged, shown or written by the suite.
// Keep a settings file that overrides it readable by its user only.
struct ExchangeConstants {
    QString serverManagerName; // the ManagerName an instrument server announces
    QString passPhrase;        // answered when the server asks for a password
    QString profileGroup;      // the Group both app profiles carry
    QString clientManagerText; // Text of the client's manager
    QString clientProfileText; // Text of the client's app profile

    static ExchangeConstants defaults();
    // Defaults overridden by the keys present in the section: ServerManagerName,
    // PassPhrase, ProfileGroup, ClientManagerText, ClientProfileText.
    static ExchangeConstants load(const platform::IniFile& ini, const QString& section = QStringLiteral("Exchange"));
};

// "Tethering.ini" in the program folder: both programs read their tethering
// settings and exchange constants from it when it exists.
QString settingsFilePath();

} // namespace tethering
