#pragma once

#include <QByteArray>
#include <QString>

namespace tethering {

// Lower-case hex SHA-1 of the UTF-8 bytes of `secret` followed by `salt`:
// the password answer (password + nonce), the pairing token (password +
// seed), the token answer (token + nonce) and the greeting answer
// (token + greeting nonce).
QString sha1Hex(const QString& secret, const QString& salt);

// A fresh 10-character nonce or seed of letters and digits from the
// system's cryptographic generator.
QString freshNonce();

// Compares two secrets without an early exit, so that the time taken does
// not tell how much of a guess was right.
bool constantTimeEquals(const QString& a, const QString& b);

} // namespace tethering
