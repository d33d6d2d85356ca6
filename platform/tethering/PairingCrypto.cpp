/*
 * Pairing helpers: one hashes a secret with a salt appended, one draws ten-character nonces from
 * the system generator, one compares two strings by OR-ing the differences of every byte they
 * share plus their lengths, with no early exit.
 */
#include "tethering/PairingCrypto.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace tethering {

QString sha1Hex(const QString& secret, const QString& salt)
{
    const QByteArray digest = QCryptographicHash::hash((secret + salt).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex());
}

QString freshNonce()
{
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Leaves out the terminating NUL, so bounded picks among the 62 letters and digits.
    constexpr quint32 size = sizeof(alphabet) - 1;
    QString nonce;
    nonce.reserve(10);
    for (int i = 0; i < 10; ++i)
        nonce.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]));
    return nonce;
}

bool constantTimeEquals(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // The length of an answer is no secret (a hex digest has one length).
    unsigned difference = unsigned(x.size() ^ y.size());
    const qsizetype n = qMin(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        difference |= unsigned(quint8(x.at(i)) ^ quint8(y.at(i)));
    return difference == 0;
}

} // namespace tethering
