/*
 * Shortens and sanitises text a peer supplied before it goes into a log line; the byte form maps
 * bytes to characters and reuses the text form.
 */
#include "tethering/TetheringLog.h"

Q_LOGGING_CATEGORY(lcTethering, "suite.tethering")

namespace tethering {

QString peerText(QStringView text)
{
    qsizetype kept = qMin(text.size(), kPeerTextChars);
    // A character of two halves is kept whole or not at all.
    if (kept < text.size() && kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    QString shown = text.first(kept).toString();
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    if (kept < text.size())
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    return shown;
}

QString peerText(QByteArrayView bytes)
{
    const qsizetype kept = qMin(bytes.size(), kPeerTextChars);
    // Latin-1 maps each byte to one character, so at most 200 characters reach the text form and
    // it adds no note; 500 bytes show as 200 characters plus "... (500 bytes)".
    QString shown = peerText(QString::fromLatin1(bytes.first(kept)));
    if (kept < bytes.size())
        shown += QStringLiteral("... (%1 bytes)").arg(bytes.size());
    return shown;
}

} // namespace tethering
