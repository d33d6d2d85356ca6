#pragma once

#include <QString>
#include <optional>

namespace tethering {

// "host$port": dotted IPv4 or host name (or EMPTYTOKEN), "$", decimal port.
struct ConnectionString {
    QString host;
    quint16 port = 0;

    QString toString() const { return host + QLatin1Char('$') + QString::number(port); }
    bool hostUnknown() const;
};

// Nothing when there is no "$" or the port is not a number from 1 to 65535.
std::optional<ConnectionString> parseConnectionString(const QString& text);

// A GUID in brace form: "{" 8-4-4-4-12 hex digits "}".
bool isGuid(const QString& text);
// A fresh GUID in brace form with upper-case hex digits.
QString newGuid();

// Texts that travel in manager commands and profile lists: never containing
// | ~ $ # * \ or a line break. `mayBeEmpty` for the Group.
bool isValidTetheringText(const QString& text, bool mayBeEmpty = false);

} // namespace tethering
