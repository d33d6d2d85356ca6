/*
 * Parses and checks the texts that travel in tethering commands: connection strings, brace-form
 * GUIDs and free texts.
 */
#include "tethering/ConnectionString.h"
#include "tethering/TetheringInfo.h"

#include <QRegularExpression>
#include <QUuid>

namespace tethering {

bool ConnectionString::hostUnknown() const { return host.isEmpty() || host == QLatin1String(kEmptyToken); }

std::optional<ConnectionString> parseConnectionString(const QString& text)
{
    // Splitting at the last "$" lets a host contain "$"; a "$" at position 0 leaves no host and is
    // refused.
    const qsizetype dollar = text.lastIndexOf(QLatin1Char('$'));
    if (dollar <= 0)
        return std::nullopt;
    bool ok = false;
    // toUInt refuses an empty or non-numeric tail, as in "h$" or "h$8x".
    const uint port = text.mid(dollar + 1).toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return ConnectionString{text.left(dollar), quint16(port)};
}

bool isGuid(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return pattern.match(text).hasMatch();
}

// toUpper turns QUuid's lower-case hex into the upper-case form.
QString newGuid() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

bool isValidTetheringText(const QString& text, bool mayBeEmpty)
{
    if (text.isEmpty())
        return mayBeEmpty;
    // Checked one UTF-16 unit at a time; only these ASCII characters are refused.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '|':
        case '~':
        case '$':
        case '#':
        case '*':
        case '\\':
        case '\n':
        case '\r': return false;
        default: break;
        }
    }
    return true;
}

} // namespace tethering
