#pragma once

// Test-only builders of BIFF8 record bytes.

#include <QByteArray>
#include <QString>

namespace xls_test {

QByteArray u8(quint8 v);
QByteArray u16(quint16 v);
QByteArray u32(quint32 v);
QByteArray f64(double v);

// Header (id, size) and body.
QByteArray record(quint16 id, const QByteArray& body);
// Header with a stated size that may differ from the body's.
QByteArray recordWithSize(quint16 id, quint16 statedSize, const QByteArray& body);

QByteArray bof(quint16 type = 0x0005, quint16 version = 0x0600);
QByteArray eof();

// Characters of a string, 8-bit (low bytes) or UTF-16LE.
QByteArray chars(const QString& s, bool wide);
// A BIFF8 string: count (1 or 2 bytes), option byte, characters.
QByteArray biffString(const QString& s, int countWidth = 2, bool wide = false);

// Cell bodies.
QByteArray labelSstBody(quint16 row, quint16 col, quint16 xf, quint32 index);
QByteArray numberBody(quint16 row, quint16 col, quint16 xf, double value);
// A FORMULA body with a cached text result ("string follows") and no tokens.
QByteArray formulaTextResultBody(quint16 row, quint16 col);

} // namespace xls_test
