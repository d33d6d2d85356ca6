/*
 * Builds BIFF8 bytes for the tests. The integer and double helpers write little-endian bytes,
 * `record` and `recordWithSize` put an id and size header before a body, and the string and
 * cell-body builders join those pieces in field order, so a test can build a workbook stream one
 * record at a time.
 */
#include "BiffWriter.h"

#include <QtEndian>
#include <cstring>

namespace xls_test {

QByteArray u8(quint8 v) { return QByteArray(1, char(v)); }

QByteArray u16(quint16 v)
{
    QByteArray b(2, '\0');
    // qToLittleEndian writes the bytes in file order on any host, so the same record bytes come
    // out on every machine.
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray u32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray f64(double v)
{
    quint64 bits;
    // The double's bit pattern is copied whole into an integer before the byte order is fixed, so
    // NaN and the infinities keep their exact bits.
    std::memcpy(&bits, &v, 8);
    QByteArray b(8, '\0');
    qToLittleEndian(bits, b.data());
    return b;
}

QByteArray record(quint16 id, const QByteArray& body) { return recordWithSize(id, quint16(body.size()), body); }

QByteArray recordWithSize(quint16 id, quint16 statedSize, const QByteArray& body)
{
    // statedSize is written as given, so a test can build a header that disagrees with its body's
    // real length.
    return u16(id) + u16(statedSize) + body;
}

QByteArray bof(quint16 type, quint16 version)
{
    return record(0x0809, u16(version) + u16(type) + u16(0x0DBB) + u16(0x07CC) + u32(0) + u32(0x0206));
}

QByteArray eof() { return record(0x000A, {}); }

QByteArray chars(const QString& s, bool wide)
{
    QByteArray out;
    for (QChar c : s) {
        if (wide)
            out += u16(c.unicode());
        else
            out += char(c.unicode() & 0xFF);
    }
    return out;
}

QByteArray biffString(const QString& s, int countWidth, bool wide)
{
    // The count is of UTF-16 units, not bytes: "abc" wide gives count 3, option byte 1 and six
    // character bytes. With a one-byte count, lengths above 255 wrap.
    QByteArray count = countWidth == 1 ? u8(quint8(s.size())) : u16(quint16(s.size()));
    return count + u8(wide ? 1 : 0) + chars(s, wide);
}

QByteArray labelSstBody(quint16 row, quint16 col, quint16 xf, quint32 index)
{
    return u16(row) + u16(col) + u16(xf) + u32(index);
}

QByteArray numberBody(quint16 row, quint16 col, quint16 xf, double value)
{
    return u16(row) + u16(col) + u16(xf) + f64(value);
}

QByteArray formulaTextResultBody(quint16 row, quint16 col)
{
    // result: kind 0 (text) with 0xFFFF in bytes 12-13; options; unused; no tokens
    return u16(row) + u16(col) + u16(15) + u8(0) + QByteArray(5, '\0') + u16(0xFFFF) + u16(0) + u32(0) + u16(0);
}

} // namespace xls_test
