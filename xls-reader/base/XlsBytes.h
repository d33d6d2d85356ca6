#pragma once

// Little-endian reading and writing of record bytes, and the conversion of
// 8-bit and 16-bit stored characters to text.
//
// Two forms of each reader: over a byte span, which asserts in debug builds
// that the value lies inside the span, and over a bare pointer for the hot
// loops whose bounds were checked once for the whole record. Numbers are
// put together byte by byte, so neither the host's byte order nor the
// alignment of the offset matters.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <bit>
#include <cstddef>
#include <span>

namespace xls {

using TByteSpan = std::span<const quint8>;

// True when Count bytes from Pos lie inside Bytes.
inline bool SpanHolds(TByteSpan Bytes, qint64 Pos, qint64 Count)
{
    return Pos >= 0 && Count >= 0 && Pos <= qint64(Bytes.size()) && Count <= qint64(Bytes.size()) - Pos;
}

// ---- bare pointers: the caller keeps Pos inside the bytes --------------------

inline quint16 GetWord(const quint8* Data, int Pos) { return quint16(Data[Pos] | (Data[Pos + 1] << 8)); }

inline quint32 GetCardinal(const quint8* Data, int Pos)
{
    return quint32(Data[Pos]) | (quint32(Data[Pos + 1]) << 8) | (quint32(Data[Pos + 2]) << 16)
        | (quint32(Data[Pos + 3]) << 24);
}

inline quint64 GetInt64(const quint8* Data, int Pos)
{
    return quint64(GetCardinal(Data, Pos)) | (quint64(GetCardinal(Data, Pos + 4)) << 32);
}

// An IEEE double stored little-endian.
inline double GetDouble(const quint8* Data, int Pos) { return std::bit_cast<double>(GetInt64(Data, Pos)); }

inline void SetWord(quint8* Data, int Pos, quint32 Value)
{
    Data[Pos] = quint8(Value);
    Data[Pos + 1] = quint8(Value >> 8);
}

inline void SetCardinal(quint8* Data, int Pos, quint32 Value)
{
    Data[Pos] = quint8(Value);
    Data[Pos + 1] = quint8(Value >> 8);
    Data[Pos + 2] = quint8(Value >> 16);
    Data[Pos + 3] = quint8(Value >> 24);
}

// Adds Delta to the 32-bit value at Pos, wrapping on overflow.
inline void AddToCardinal(quint8* Data, int Pos, qint64 Delta)
{
    SetCardinal(Data, Pos, quint32(GetCardinal(Data, Pos) + quint64(Delta)));
}

// ---- byte spans: bounds asserted in debug builds ------------------------------

inline quint8 GetByte(TByteSpan Bytes, int Pos)
{
    Q_ASSERT(SpanHolds(Bytes, Pos, 1));
    return Bytes.data()[Pos];
}

inline quint16 GetWord(TByteSpan Bytes, int Pos)
{
    Q_ASSERT(SpanHolds(Bytes, Pos, 2));
    return GetWord(Bytes.data(), Pos);
}

inline quint32 GetCardinal(TByteSpan Bytes, int Pos)
{
    Q_ASSERT(SpanHolds(Bytes, Pos, 4));
    return GetCardinal(Bytes.data(), Pos);
}

inline double GetDouble(TByteSpan Bytes, int Pos)
{
    Q_ASSERT(SpanHolds(Bytes, Pos, 8));
    return GetDouble(Bytes.data(), Pos);
}

// The Count bytes from Pos.
inline TByteSpan SubSpan(TByteSpan Bytes, int Pos, int Count)
{
    Q_ASSERT(SpanHolds(Bytes, Pos, Count));
    return Bytes.subspan(std::size_t(Pos), std::size_t(Count));
}

// ---- 8-bit and 16-bit stored characters --------------------------------------

// True when some character needs 16 bits (code above 255).
bool IsWideString(const QString& Text);
// One byte per character: the low byte of each code.
QByteArray WideToCompressed(const QString& Text);
// One character per byte, with the byte's value as code (0xE9 is U+00E9).
QString CompressedToWide(const QByteArray& Bytes);
QString CompressedToWide(const quint8* Bytes, int Count);
// Count characters as a workbook stores them: one byte each (as above) or,
// when Wide, 16-bit little-endian codes.
QString StoredChars(const quint8* Chars, int Count, bool Wide);

} // namespace xls
