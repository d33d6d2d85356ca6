// Picture-store entries to image bytes, metafiles rebuilt, and image bytes
// decoded.
#include "DrawingFixtures.h"
#include "ExpectMessage.h"
#include "WorkbookStream.h"
#include "drawing/UEscherOtherRecords.h"
#include "drawing/UXlsImage.h"
#include "drawing/UXlsPictures.h"
#include "base/XlsBytes.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace xls;
using namespace xls_drawing;

namespace {

// A picture-store entry read from its bytes, outside any workbook.
struct Entry {
    // Wraps the bytes in a record of id 0x00EC and reads it as a picture-store entry: the header
    // is read from offset 0, handed to the entry's constructor, and Load then reads the body from
    // pos.
    explicit Entry(const QByteArray& bytes)
    {
        record = xls_test::makeRecord(0x00EC, bytes);
        const TBaseRecord* part = record.get();
        int pos = 0;
        const TEscherRecordHeader h = ReadEscherHeader(part, pos);
        // The entry is given the addresses of group and sheet. Because those members are declared
        // before bse, they are built before it and destroyed after it.
        bse = std::make_unique<TEscherBSERecord>(h, &group, &sheet, nullptr);
        bse->Load(part, pos);
    }
    // kind is an in/out argument that SaveGraphicToStream sets from the entry's type.
    QByteArray write(TXlsImgTypes& kind) const
    {
        QByteArray out;
        bse->SaveGraphicToStream(out, kind);
        return out;
    }
    TEscherDwgGroupCache group;
    TEscherDwgCache sheet;
    std::unique_ptr<TBaseRecord> record;
    std::unique_ptr<TEscherBSERecord> bse;
};

// Encodes a red w by h image in a format Qt writes, such as "PNG", "JPEG" or "BMP". QImage::save
// leaves the bytes empty if the format cannot be written.
QByteArray imageFile(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A metafile blip: uncompressed size, bounds, size in EMU, compressed size,
// compression, filter, data.
QByteArray metafileBlip(const QByteArray& data, bool deflate, quint32 statedSize = 0,
    std::array<quint32, 4> bounds = {0x12345, 2, 0x10064, 0x20})
{
    // Layout: 4 bytes stated size, 16 of bounds, 8 of zeros, 4 of stored size, then the
    // compression and filter bytes, so the data starts at offset 34 and the compression byte sits
    // at offset 32.
    QByteArray stored = data;
    if (deflate)
        stored = qCompress(data).mid(4); // a zlib stream without Qt's length prefix
    // A statedSize of 0 states the real length. A nonzero one lets a case claim a size the data
    // does not have.
    QByteArray blip = u32(statedSize ? statedSize : quint32(data.size()));
    for (quint32 b : bounds)
        blip += u32(b);
    // A compression byte of 0 marks deflated data and 0xFE marks data stored as is.
    return blip + u32(0) + u32(0) + u32(quint32(stored.size())) + u8(deflate ? 0 : 0xFE) + u8(0xFE) + stored;
}

} // namespace

TEST(PictureEntries, BytesAndKindOfEachBlipType)
{
    // A 40-byte DIB: four header bytes, then 36 filler bytes.
    const QByteArray dib = QByteArray::fromHex("28000000") + QByteArray(36, '\x07');
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 jpeg data", 14);
    const QByteArray png("\x89PNG\r\n\x1a\n png data", 17);
    const QByteArray emf = metafileBlip("EMF data", false);
    const struct {
        const char* what;
        QByteArray entry;
        TXlsImgTypes kind;
        QByteArray bytes;
    } cases[] = {
        {"DIB", bse(7, dib), TXlsImgTypes::xli_Bmp, QByteArray("BM") + QByteArray(12, '\0') + dib},
        {"JPEG", bse(5, jpeg, 0x46A), TXlsImgTypes::xli_Jpeg, jpeg},
        {"PNG", bse(6, png, 0x6E0), TXlsImgTypes::xli_Png, png},
        {"EMF", bse(2, emf, 0x3D4), TXlsImgTypes::xli_Emf, emf},
        {"WMF", bse(3, emf, 0x216), TXlsImgTypes::xli_Wmf, emf},
        {"JPEG with a second identifier", bse(5, jpeg, 0x46B), TXlsImgTypes::xli_Jpeg, jpeg},
        {"PNG after a name", bse(6, png, 0x6E0, "n\0a\0m\0e\0"), TXlsImgTypes::xli_Png, png},
        {"PICT", bse(4, "pict", 0x542), TXlsImgTypes::xli_Unknown, "pict"},
        {"TIFF", bse(17, "tiff", 0x6E4), TXlsImgTypes::xli_Unknown, "tiff"},
        {"empty entry", atom(0xF007, {}), TXlsImgTypes::xli_Unknown, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Entry entry(c.entry);
        // Starts as Emf, so the cases that expect xli_Unknown show the call overwrites kind
        // instead of leaving it.
        TXlsImgTypes kind = TXlsImgTypes::xli_Emf;
        EXPECT_EQ(entry.write(kind), c.bytes);
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(PictureEntries, StoreOrder)
{
    // shorter and longer share a type and differ in length. other has shorter's length and bytes
    // but another type.
    Entry shorter(bse(6, "ab")), longer(bse(6, "abc")), other(bse(5, "ab"));
    EXPECT_LT(shorter.bse->CompareRec(*longer.bse), 0);
    EXPECT_GT(longer.bse->CompareRec(*shorter.bse), 0);
    EXPECT_EQ(shorter.bse->CompareRec(*shorter.bse), 0);
    // Only the sign of CompareRec is checked, never its value.
    EXPECT_NE(shorter.bse->CompareRec(*other.bse), 0); // same length, identifiers differ
}

TEST(Metafiles, RebuiltWithPlaceableHeaderForWmfOnly)
{
    const QByteArray data = QByteArray("metafile records ").repeated(50);
    for (bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "deflated" : "stored");
        QByteArray wmf;
        // For WMF the result is a 22-byte placeable header followed by the inflated or stored
        // data.
        RebuildMetafile(wmf, metafileBlip(data, deflate), TXlsImgTypes::xli_Wmf);
        ASSERT_EQ(wmf.size(), 22 + data.size());
        EXPECT_EQ(wmf.mid(22), data);
        const auto* h = reinterpret_cast<const quint8*>(wmf.constData());
        // Header layout: key, a zero word, four bounds words, 96 per inch at offset 14, then four
        // reserved bytes and the checksum word at offset 20.
        EXPECT_EQ(GetCardinal(h, 0), 0x9AC6CDD7u);
        EXPECT_EQ(GetWord(h, 4), 0);
        EXPECT_EQ(GetWord(h, 6), 0x2345); // low 16 bits of each bound
        EXPECT_EQ(GetWord(h, 8), 2);
        EXPECT_EQ(GetWord(h, 10), 0x0064);
        EXPECT_EQ(GetWord(h, 12), 0x20);
        EXPECT_EQ(GetWord(h, 14), 96);
        quint16 sum = 0;
        for (int i = 0; i < 11; ++i)
            sum ^= GetWord(h, 2 * i);
        EXPECT_EQ(sum, 0); // the checksum closes the header

        QByteArray emf;
        // EMF gets no header: the result is the data alone.
        RebuildMetafile(emf, metafileBlip(data, deflate), TXlsImgTypes::xli_Emf);
        EXPECT_EQ(emf, data);
    }
    // A blip that ends at its header: the WMF header alone.
    QByteArray headerOnly;
    // An empty input still deflates to a short zlib stream, which inflates to nothing.
    RebuildMetafile(headerOnly, metafileBlip({}, true), TXlsImgTypes::xli_Wmf);
    EXPECT_EQ(headerOnly.size(), 22);
}

TEST(Metafiles, BrokenOrOversizedDataRefused)
{
    const QByteArray data = QByteArray("0123456789").repeated(200);
    const QByteArray deflated = metafileBlip(data, true);
    const struct {
        const char* what;
        QByteArray blip;
        qint64 limit;
        const char* message;
    } cases[] = {
        {"cut short", deflated.left(deflated.size() - 10), MaxMetafileSize, "Wmf file is invalid"},
        {"not deflate data", metafileBlip(data, false).replace(32, 1, QByteArray(1, '\0')), MaxMetafileSize,
            "Wmf file is invalid"},
        {"claims more than the limit", metafileBlip(data, true, 0x7FFFFFFF), MaxMetafileSize, "Wmf file is invalid"},
        {"inflates to more than the limit", deflated, 1000, "Wmf file is invalid"},
        {"shorter than its header", deflated.left(30), MaxMetafileSize, "Stream read error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both kinds give the same messages, the EMF ones included.
        for (TXlsImgTypes kind : {TXlsImgTypes::xli_Wmf, TXlsImgTypes::xli_Emf}) {
            QByteArray out;
            EXPECT_XLS_MESSAGE(RebuildMetafile(out, c.blip, kind, c.limit), c.message);
        }
    }
}

TEST(ImageFromBlip, DecodesByKind)
{
    const QByteArray bmp = imageFile(5, 4, "BMP");
    // bmp.mid(14) drops the 14-byte file header.
    const QByteArray dib = bmp.mid(14); // the store keeps bitmaps without their file header
    TXlsImgTypes kind;
    // write adds the prefix back, so the decoded stream is a full BMP file. kind is only written
    // here.
    const QByteArray dibStream = Entry(bse(7, dib)).write(kind);
    const struct {
        const char* what;
        QByteArray bytes;
        TXlsImgTypes kind;
        QSize size;
    } cases[] = {
        {"PNG", imageFile(3, 2, "PNG"), TXlsImgTypes::xli_Png, {3, 2}},
        {"JPEG", imageFile(8, 6, "JPEG"), TXlsImgTypes::xli_Jpeg, {8, 6}},
        {"bitmap from a DIB entry", dibStream, TXlsImgTypes::xli_Bmp, {5, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXlsPicture picture;
        bool handled = false;
        ImageFromBlip(c.bytes, c.kind, picture, handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(picture.Image.size(), c.size);
    }

    TXlsPicture untouched;
    untouched.Svg = "<svg/>";
    bool handled = true;
    // An unknown kind sets handled to false and leaves the picture as it was, Svg included.
    ImageFromBlip("pict", TXlsImgTypes::xli_Unknown, untouched, handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(untouched.Svg, "<svg/>");

    TXlsPicture broken;
    // handled is set to true before the PNG fails to decode, so it stays true after the throw.
    EXPECT_THROW(
        ImageFromBlip(QByteArray("\x89PNG broken", 11), TXlsImgTypes::xli_Png, broken, handled), platform::Exception);
    EXPECT_TRUE(handled);
    EXPECT_THROW(ImageFromBlip(metafileBlip("not a metafile", false), TXlsImgTypes::xli_Emf, broken, handled),
        platform::Exception);
    EXPECT_THROW(ImageFromBlip(metafileBlip("not a metafile", false), TXlsImgTypes::xli_Wmf, broken, handled),
        platform::Exception);
}

TEST(Metafiles, RecordsCountedOneByOneUpToTheLimit)
{
    // An EMF+ comment holding three EMF+ records, before the end record.
    QByteArray plusRecords;
    for (int i = 0; i < 3; ++i)
        plusRecords += u16(0x4008) + u16(0) + u32(12) + u32(0);
    // The comment record is type 70. Its size is 16 + 36 = 52 and its data size 4 + 36, covering
    // the identifier and the inner records.
    const QByteArray comment = u32(70) + u32(16 + quint32(plusRecords.size())) + u32(4 + quint32(plusRecords.size()))
        + u32(0x2B464D45) + plusRecords;
    const QByteArray emf = emfOfRectangles(2);
    // Stored rather than deflated, then rebuilt, so the count reads a full WMF with its placeable
    // header.
    const auto wmf = [](int rectangles) {
        QByteArray out;
        RebuildMetafile(out, metafileBlipData(wmfOfRectangles(rectangles), false), TXlsImgTypes::xli_Wmf);
        return out;
    };
    const struct {
        const char* what;
        TXlsImgTypes kind;
        QByteArray metafile;
        qint64 limit;
        qint64 count;
    } cases[] = {
        {"EMF: header, records, end", TXlsImgTypes::xli_Emf, emfOfRectangles(10), 1000, 12},
        {"EMF+ records in a comment", TXlsImgTypes::xli_Emf, emf.left(88) + comment + emf.mid(88), 1000, 8},
        {"WMF: window, records, end", TXlsImgTypes::xli_Wmf, wmf(10), 1000, 13},
        {"EMF past the limit", TXlsImgTypes::xli_Emf, emfOfRectangles(1000), 100, 101},
        {"WMF past the limit", TXlsImgTypes::xli_Wmf, wmf(1000), 100, 101},
        {"a record size that cannot be", TXlsImgTypes::xli_Emf, emf.left(88) + u32(0x2B) + u32(6), 1000, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountMetafileRecords(c.metafile, c.kind, c.limit), c.count) << c.what;
}

TEST(Metafiles, OverTheirLimitsRefusedBeforeTheyAreDrawn)
{
    const TMetafileLimits least = TMetafileLimits::ForShownPixels(0); // 5,000 records, 2 MiB
    const QByteArray emf4000 = metafileBlipData(emfOfRectangles(4000), true);
    const QByteArray emf6000 = metafileBlipData(emfOfRectangles(6000), true);
    const struct {
        const char* what;
        TXlsImgTypes kind;
        QByteArray blip;
        TMetafileLimits limits;
        bool shown;
    } cases[] = {
        {"EMF within", TXlsImgTypes::xli_Emf, emf4000, least, true},
        {"EMF of more records", TXlsImgTypes::xli_Emf, emf6000, least, false},
        {"the same for a larger picture", TXlsImgTypes::xli_Emf, emf6000, TMetafileLimits::ForShownPixels(400 * 300),
            true},
        {"WMF of more records", TXlsImgTypes::xli_Wmf, metafileBlipData(wmfOfRectangles(6000), true), least, false},
        {"fewer records left to the sheet", TXlsImgTypes::xli_Emf, emf4000, least.WithRecordsAtMost(3000), false},
        {"inflating past its bytes", TXlsImgTypes::xli_Emf, metafileBlipData(emfOfRectangles(100000), true),
            {1024 * 1024, 1000000, 1LL << 30}, false},
        {"a larger drawing", TXlsImgTypes::xli_Emf, emf4000, {1LL << 30, 1000000, 1000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TXlsPicture picture;
        bool handled = false;
        if (c.shown) {
            ImageFromBlip(c.blip, c.kind, picture, handled, c.limits);
            EXPECT_TRUE(picture.Renderer);
            // Records reports the counted records. Every shown case holds at least 4,000
            // rectangles.
            EXPECT_GT(picture.Records, 4000);
        } else {
            EXPECT_XLS_MESSAGE(ImageFromBlip(c.blip, c.kind, picture, handled, c.limits), "Wmf file is invalid");
        }
    }
}
