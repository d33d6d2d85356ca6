/*
 * Converts between text and the two forms in which a workbook stores characters: one byte each
 * (compressed) or 16-bit little-endian codes (wide). On big-endian hosts the wide form is read
 * through the header's byte-by-byte GetWord.
 */
#include "base/XlsBytes.h"

#include <QSysInfo>

#include <cstring>

namespace xls {

bool IsWideString(const QString& Text)
{
    for (QChar c : Text)
        if (c.unicode() > 255)
            return true;
    return false;
}

QByteArray WideToCompressed(const QString& Text)
{
    // Each code above 255 loses its high byte (U+0141 becomes 0x41), so only text for which
    // IsWideString is false survives the round trip.
    QByteArray bytes(Text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i)
        bytes[i] = char(Text[i].unicode() & 0xFF);
    return bytes;
}

QString CompressedToWide(const quint8* Bytes, int Count)
{
    // Compressed characters are the low bytes of UTF-16 ones: Latin-1.
    if (Count <= 0)
        return QString(0, Qt::Uninitialized);
    return QString::fromLatin1(reinterpret_cast<const char*>(Bytes), Count);
}

QString StoredChars(const quint8* Chars, int Count, bool Wide)
{
    if (!Wide)
        return CompressedToWide(Chars, Count);
    QString text(Count, Qt::Uninitialized);
    if (Count <= 0)
        return text;
    // On a little-endian host the stored codes already have QChar's layout, so all Count*2 bytes
    // are copied at once; otherwise each code is put together from its two bytes.
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        std::memcpy(text.data(), Chars, std::size_t(Count) * 2);
    } else {
        QChar* out = text.data();
        for (int i = 0; i < Count; ++i)
            out[i] = QChar(char16_t(GetWord(Chars, 2 * i)));
    }
    return text;
}

QString CompressedToWide(const QByteArray& Bytes)
{
    return CompressedToWide(reinterpret_cast<const quint8*>(Bytes.constData()), int(Bytes.size()));
}

} // namespace xls
