/*
 * Turns profile channel messages into UTF-8 bytes and back. Encoding escapes "#" inside each
 * parameter before joining the parameters, then escapes "$" in the three parts before joining
 * those. Decoding undoes this in reverse order: it splits at unescaped "$" first and then splits
 * the parameter part at unescaped "#", both through splitUnescaped.
 */
#include "tethering/ProfileMessage.h"

#include <QStringDecoder>

namespace tethering {

namespace {

// Splits at `separator` where it is not preceded by "\", turning "\<sep>"
// into the separator itself.
QStringList splitUnescaped(const QString& text, QChar separator)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == separator) {
            // Only the one preceding character is checked; the backslash already copied into
            // current is removed and the separator is kept, so "a\$b$c" split at "$" gives "a$b"
            // and "c".
            if (i > 0 && text.at(i - 1) == QLatin1Char('\\')) {
                current.chop(1);
                current.append(c);
            } else {
                parts << current;
                current.clear();
            }
            continue;
        }
        current.append(c);
    }
    parts << current;
    return parts;
}

} // namespace

QByteArray encodeProfileMessage(const ProfileMessage& message)
{
    QStringList params = message.params;
    for (QString& p : params)
        p.replace(QLatin1Char('#'), QLatin1String("\\#"));
    // The parameters are escaped and joined before the "$" pass, so the "#" separators stay bare
    // while any "$" in a parameter becomes "\$".
    QStringList parts{message.name, QString::number(message.version), params.join(QLatin1Char('#'))};
    for (QString& part : parts)
        part.replace(QLatin1Char('$'), QLatin1String("\\$"));
    return parts.join(QLatin1Char('$')).toUtf8();
}

QByteArray encodeProfileMessage(const QString& name, const QStringList& params)
{
    return encodeProfileMessage(ProfileMessage{name, 1, params});
}

std::optional<ProfileMessage> decodeProfileMessage(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const QStringList parts = splitUnescaped(text, QLatin1Char('$'));
    if (parts.size() < 2)
        return std::nullopt;
    bool ok = false;
    const int version = parts.at(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    ProfileMessage message;
    message.name = parts.at(0);
    message.version = version;
    // "CON_PROFIL$1$" gives three parts with an empty third, so no parameters; "X$1$a#" gives
    // ["a"] once the empty last one is dropped.
    if (parts.size() == 3 && !parts.at(2).isEmpty()) {
        message.params = splitUnescaped(parts.at(2), QLatin1Char('#'));
        if (message.params.size() > 1 && message.params.last().isEmpty())
            message.params.removeLast();
        if (message.params.size() > 1 && message.params.first().isEmpty())
            message.params.removeFirst();
    }
    return message;
}

} // namespace tethering
