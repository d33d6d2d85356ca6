/*
 * Turns picture-store entries into image file bytes. BlipImageType maps the blip type byte, and
 * SaveGraphicToStream skips the entry and blip headers, putting a file header in front of a
 * bitmap. RebuildMetafile gives WMF a placeable header built by placeableHeader, whose last word
 * is PlaceableHeaderChecksum over its first 20 bytes. It inflates deflated metafile data through
 * inflateInto, which together with a check of the stated size keeps the output within Limit.
 */
#include "drawing/UXlsPictures.h"

#include "drawing/UEscherOtherRecords.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <zlib.h>

namespace xls {

namespace {

// Offsets in a picture-store entry's body.
constexpr int kNameLength = 33;   // length of the name before the embedded blip
// Its identifier starts 8 bytes further on, at kFirstIdentifier.
constexpr int kEmbeddedBlip = 36; // header of the embedded blip record
constexpr int kFirstIdentifier = 44;
constexpr int kIdentifierSize = 16;

// Offsets in a metafile blip.
constexpr int kBounds = 4;
// A zero byte here means the metafile data is deflated.
constexpr int kCompression = 32;
// Everything from here on is the metafile data, raw or deflated.
constexpr int kMetafileData = 34;

constexpr int kInflateStep = 2048;

// Little-endian: 0x9AC6 is appended as 0xC6, then 0x9A.
void appendWord(QByteArray& Data, quint16 Value)
{
    Data.append(char(Value & 0xFF));
    Data.append(char(Value >> 8));
}

// Ten words make 20 bytes, and the checksum makes the eleventh, for 22. Each bound keeps only its
// low 16 bits: a right edge of 70000 (0x11170) becomes 0x1170, which is 4464.
QByteArray placeableHeader(const QByteArray& Source)
{
    const auto* src = reinterpret_cast<const quint8*>(Source.constData());
    QByteArray header;
    header.reserve(22);
    appendWord(header, 0xCDD7); // key 0x9AC6CDD7
    appendWord(header, 0x9AC6);
    appendWord(header, 0);      // handle
    for (int i = 0; i < 4; ++i) // left, top, right, bottom: the low 16 bits
        appendWord(header, quint16(GetCardinal(src, kBounds + 4 * i)));
    appendWord(header, 96); // units per inch
    appendWord(header, 0);  // reserved
    appendWord(header, 0);
    appendWord(header,
        PlaceableHeaderChecksum(std::span<const quint8, 20>(reinterpret_cast<const quint8*>(header.constData()), 20)));
    return header;
}

void inflateInto(QByteArray& Dest, const char* Data, qint64 Size, qint64 Limit)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        XlsRaise(msg::ErrInvalidWmf);
    // Calls inflateEnd both on return and when XlsRaise throws, so the zlib state is released on
    // every path.
    struct End {
        z_stream& z;
        ~End() { inflateEnd(&z); }
    } end{z};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data));
    z.avail_in = uInt(Size);
    const qint64 start = Dest.size();
    char out[kInflateStep];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = kInflateStep;
        const int result = inflate(&z, Z_NO_FLUSH);
        // Once the input runs out before the stream ends, inflate reports Z_BUF_ERROR, so data cut
        // short raises instead of looping.
        if (result != Z_OK && result != Z_STREAM_END)
            XlsRaise(msg::ErrInvalidWmf);
        const int produced = kInflateStep - int(z.avail_out);
        // Checked before appending, so Dest never grows past its starting size plus Limit.
        if (Dest.size() - start + produced > Limit)
            XlsRaise(msg::ErrInvalidWmf);
        Dest.append(out, produced);
        if (result == Z_STREAM_END)
            return;
    }
}

} // namespace

TXlsImgTypes BlipImageType(quint8 BlipType)
{
    switch (BlipType) {
    case 2: return TXlsImgTypes::xli_Emf;
    case 3: return TXlsImgTypes::xli_Wmf;
    case 5: return TXlsImgTypes::xli_Jpeg;
    case 6: return TXlsImgTypes::xli_Png;
    case 7: return TXlsImgTypes::xli_Bmp;
    default: return TXlsImgTypes::xli_Unknown;
    }
}

void TEscherBSERecord::SaveGraphicToStream(QByteArray& aData, TXlsImgTypes& aDataType) const
{
    // An entry without a body is no picture.
    aDataType = FData.isEmpty() ? TXlsImgTypes::xli_Unknown : BlipImageType(quint8(FData[0]));
    // These three blips carry one byte more before the image data than metafiles do.
    const bool tagged = aDataType == TXlsImgTypes::xli_Jpeg || aDataType == TXlsImgTypes::xli_Png
        || aDataType == TXlsImgTypes::xli_Bmp;
    // A 14-byte bitmap file header: "BM", then size and offset fields left at zero.
    if (aDataType == TXlsImgTypes::xli_Bmp) {
        aData.append("BM", 2);
        aData.append(QByteArray(12, '\0'));
    }
    // The embedded blip follows the entry's name, if any; an odd blip
    // instance carries a second identifier before the data.
    const int nameLength = FData.size() > kNameLength ? quint8(FData[kNameLength]) : 0;
    const int blip = kEmbeddedBlip + nameLength;
    // Bit 4 of the blip's first header word decides this. Example: a PNG with no name and one
    // identifier starts at 36 + 8 + 16 + 1 = 61.
    const bool secondIdentifier = (BodyWord(blip) >> 4) & 1;
    const qint64 start = qint64(blip) + (kFirstIdentifier - kEmbeddedBlip) + kIdentifierSize
        + (secondIdentifier ? kIdentifierSize : 0) + (tagged ? 1 : 0);
    // An entry too short to reach its data yields nothing beyond any bitmap header.
    if (start < FData.size())
        aData.append(FData.constData() + start, FData.size() - start);
}

void RebuildMetafile(QByteArray& Dest, const QByteArray& Source, TXlsImgTypes PicType, qint64 Limit)
{
    // At least 33 bytes are needed to read the compression byte.
    if (Source.size() < kCompression + 1)
        XlsRaise(msg::ErrStreamRead);
    // The header is written before the data check, so a WMF with no data still gets its 22-byte
    // header.
    if (PicType == TXlsImgTypes::xli_Wmf)
        Dest.append(placeableHeader(Source));
    const bool deflated = Source[kCompression] == 0;
    if (Source.size() <= kMetafileData)
        return;
    const char* data = Source.constData() + kMetafileData;
    const qint64 size = Source.size() - kMetafileData;
    if (!deflated) {
        Dest.append(data, size);
        return;
    }
    // The stated size of the metafile, refused up front when too large.
    if (GetCardinal(reinterpret_cast<const quint8*>(Source.constData()), 0) > Limit)
        XlsRaise(msg::ErrInvalidWmf);
    inflateInto(Dest, data, size, Limit);
}

// The header's eleventh word is this checksum, so only the ten words before it are combined.
quint16 PlaceableHeaderChecksum(std::span<const quint8, 20> Header)
{
    quint16 sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= GetWord(Header.data(), 2 * i);
    return sum;
}

} // namespace xls
