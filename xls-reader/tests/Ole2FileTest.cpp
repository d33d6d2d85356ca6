#include "storage/UOle2Impl.h"
#include "base/XlsMessages.h"

#include "CompoundFileWriter.h"
#include "ExpectMessage.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>

using namespace xls;
using namespace xls_test;

namespace {

const QString kInvalidFile = QStringLiteral("The file \"\" is invalid");
const QString kExcelInvalid = QStringLiteral("Error reading Excel records. File invalid");

QByteArray pattern(int size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed + i / 251) & 0xFF);
    return data;
}

void put32(QByteArray& bytes, qint64 pos, quint32 value) { qToLittleEndian(value, bytes.data() + pos); }

// A stream in memory that counts the bytes read from it.
class CountingBuffer : public QBuffer {
public:
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = QBuffer::readData(data, maxSize);
        bytesRead += std::max<qint64>(n, 0);
        return n;
    }
};

struct Container {
    explicit Container(const QByteArray& bytes)
    {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        file = std::make_unique<TOle2File>(&buffer);
    }
    QByteArray readAll(qint64 chunk)
    {
        QByteArray out;
        while (file->Position() < file->Length()) {
            const qint64 n = std::min(chunk, file->Length() - file->Position());
            QByteArray piece(n, '\0');
            file->ReadMem(piece.data(), n);
            out += piece;
        }
        return out;
    }
    CountingBuffer buffer;
    std::unique_ptr<TOle2File> file;
};

} // namespace

// Streams in the mini stream and in big sectors, laid out in several ways,
// read back in chunks that cross sector and mini-sector boundaries.
TEST(Ole2File, ReadsStreamsInEveryLayout)
{
    struct Case {
        const char* name;
        int size;
        CompoundOptions options;
    };
    CompoundOptions reversed;
    reversed.reverseSectors = true;
    CompoundOptions freeSlots; // DIFAT slot 0 free: FAT entries 0..127 exist but are free
    freeSlots.sectorBase = 128;
    CompoundOptions difatSectors; // one FAT sector in the header, 0xFFFFFFFE, the rest in a DIFAT sector
    difatSectors.headerDifatSlots = 1;
    difatSectors.endHeaderDifat = true;
    CompoundOptions bigSectors;
    bigSectors.sectorShift = 12;
    const Case cases[] = {
        {"mini", 3000, {}},
        {"mini reversed", 3000, reversed},
        {"big", 20000, {}},
        {"big reversed", 20000, reversed},
        {"big, over several read windows", 600000, {}},
        {"free DIFAT slot", 20000, freeSlots},
        {"DIFAT sector after end mark", 200000, difatSectors},
        {"4096-byte sectors", 50000, bigSectors},
        {"mini in 4096-byte sectors", 3000, bigSectors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompoundFileWriter writer(c.options);
        const QByteArray data = pattern(c.size);
        writer.addStream("Other", pattern(5000, 3));
        writer.addStream("Workbook", data);
        Container container(writer.build());
        if (c.options.headerDifatSlots == 1) {
            ASSERT_FALSE(writer.difatSectors.empty());
        }
        container.file->SelectStream("Workbook");
        EXPECT_EQ(container.file->Length(), c.size);
        EXPECT_EQ(container.readAll(333), data);
        container.file->PrepareForWrite("Workbook");
    }
}

TEST(Ole2File, HeaderChecks)
{
    const QByteArray valid = compoundFileWith(pattern(5000));
    {
        QBuffer shortStream;
        shortStream.setData(valid.left(75));
        shortStream.open(QIODevice::ReadOnly);
        EXPECT_XLS_MESSAGE(TOle2File f(&shortStream), kInvalidFile);
    }
    QByteArray badSignature = valid;
    badSignature[7] = 0;
    EXPECT_XLS_MESSAGE(Container c(badSignature), kInvalidFile);

    // Exactly 76 bytes pass the size test; the rest of the container reads as zeros.
    QByteArray header = valid.left(76);
    put32(header, 44, 0); // no FAT sector claimed: none can be in a stream this short
    Container header76(header);
    EXPECT_EQ(header76.file->Length(), 0);
    try {
        header76.file->SelectStream("Workbook");
        ADD_FAILURE();
    } catch (const platform::Exception& e) {
        EXPECT_TRUE(e.message() == kInvalidFile || e.message() == kExcelInvalid) << e.message().toStdString();
    }

    // The container may start inside the caller's stream.
    QBuffer offset;
    offset.setData(QByteArray(100, 'x') + valid);
    offset.open(QIODevice::ReadOnly);
    offset.seek(100);
    TOle2File atOffset(&offset);
    atOffset.SelectStream("workbook");
    QByteArray first(10, '\0');
    atOffset.ReadMem(first.data(), 10);
    EXPECT_EQ(first, pattern(5000).left(10));

    QByteArray oddSectorSize = valid;
    oddSectorSize[30] = 10;
    EXPECT_XLS_MESSAGE(Container c(oddSectorSize), kInvalidFile);
}

TEST(Ole2File, SelectsStreamByNameIgnoringAsciiCase)
{
    Container upper(compoundFileWith(pattern(100), "WORKBOOK"));
    upper.file->SelectStream("Workbook");
    EXPECT_EQ(upper.file->Length(), 100);

    Container book(compoundFileWith(pattern(100), "Book"));
    EXPECT_XLS_MESSAGE(book.file->SelectStream("Workbook"), kInvalidFile);
    EXPECT_EQ(book.file->Length(), 0);

    // Only ASCII letters fold: a non-ASCII letter must match exactly.
    Container accented(compoundFileWith(pattern(100), QString::fromUtf16(u"\u00e9tat")));
    EXPECT_XLS_MESSAGE(accented.file->SelectStream(QString::fromUtf16(u"\u00c9TAT")), kInvalidFile);
    accented.file->SelectStream(QString::fromUtf16(u"\u00e9TAT"));
}

TEST(Ole2File, ReadsToTheEndAndNotOneBytePast)
{
    for (int size : {300, 6000}) { // mini stream and big stream
        Container c(compoundFileWith(pattern(size)));
        c.file->SelectStream("Workbook");
        QByteArray buffer(size + 1, '\0');
        c.file->ReadMem(buffer.data(), size - 4);
        EXPECT_FALSE(c.file->NextEof(3)); // 4 left
        c.file->ReadMem(buffer.data(), 1);
        EXPECT_TRUE(c.file->NextEof(3)); // 3 left
        EXPECT_XLS_MESSAGE(c.file->ReadMem(buffer.data(), 4), "End of stream reached with 1 bytes left to read");
        EXPECT_EQ(c.file->Position(), size - 3);
        c.file->ReadMem(buffer.data(), 3);
        EXPECT_EQ(c.file->Position(), size);
        c.file->ReadMem(buffer.data(), 0); // nothing to do
    }
}

TEST(Ole2File, ContainerCutShortReadsZeros)
{
    CompoundFileWriter writer;
    const QByteArray data = pattern(6000);
    writer.addStream("Workbook", data);
    QByteArray bytes = writer.build();
    const quint32 last = writer.streams["Workbook"].sectors.back();
    bytes.truncate(writer.sectorOffset(last) + 100); // cut inside the last data sector
    Container c(bytes);
    c.file->SelectStream("Workbook");
    ASSERT_EQ(c.file->Length(), 6000);
    const QByteArray read = c.readAll(4096);
    const int kept = int(11 * 512 + 100);
    EXPECT_EQ(read.left(kept), data.left(kept));
    EXPECT_EQ(read.mid(kept), QByteArray(6000 - kept, '\0'));
}

TEST(Ole2File, DamagedAllocationChainsFail)
{
    // DIFAT chain says end of chain while the header promises another DIFAT sector.
    {
        CompoundOptions options;
        options.headerDifatSlots = 1;
        options.endHeaderDifat = true;
        CompoundFileWriter writer(options);
        writer.addStream("Workbook", pattern(200000));
        QByteArray bytes = writer.build();
        put32(bytes, 72, 2);
        EXPECT_XLS_MESSAGE(Container c(bytes), kExcelInvalid);
    }
    // MiniFAT count larger than its chain: the MiniFAT ends with its chain
    // (some writers state a wrong count, and Excel opens such files).
    {
        CompoundFileWriter writer;
        writer.addStream("Workbook", pattern(300));
        QByteArray bytes = writer.build();
        put32(bytes, 64, 17);
        Container c(bytes);
        c.file->SelectStream("Workbook");
        EXPECT_EQ(c.readAll(100), pattern(300));
    }
    // A MiniFAT chain that cycles with a huge count: refused after as many
    // steps as the file has sectors, before it can take more memory than that.
    {
        CompoundFileWriter writer;
        writer.addStream("Workbook", pattern(300));
        QByteArray bytes = writer.build();
        put32(bytes, writer.fatEntryOffset(writer.miniFatSectors[0]), writer.miniFatSectors[0]);
        put32(bytes, 64, 0xFFFFFFF0);
        EXPECT_XLS_MESSAGE(Container c(bytes), kExcelInvalid);
    }
    // A header claiming four billion FAT sectors (or more than the file has) is refused.
    for (quint32 claimed : {0xFFFFFFFFu, 9u}) {
        QByteArray bytes = compoundFileWith(pattern(300));
        put32(bytes, 44, claimed);
        EXPECT_XLS_MESSAGE(Container c(bytes), kExcelInvalid);
    }
}

TEST(Ole2File, CyclesEndWithAMessage)
{
    // Directory chain pointing back to itself.
    {
        CompoundFileWriter writer;
        writer.addStream("Other", pattern(100));
        QByteArray bytes = writer.build();
        put32(bytes, writer.fatEntryOffset(writer.dirSectors[0]), writer.dirSectors[0]);
        Container c(bytes);
        EXPECT_XLS_MESSAGE(c.file->SelectStream("Workbook"), kExcelInvalid);
    }
    // DIFAT chain looping on itself with a huge count.
    {
        CompoundOptions options;
        options.headerDifatSlots = 1;
        options.endHeaderDifat = true;
        CompoundFileWriter writer(options);
        writer.addStream("Workbook", pattern(200000));
        QByteArray bytes = writer.build();
        const quint32 dif = writer.difatSectors[0];
        put32(
            bytes, writer.sectorOffset(dif), 0xFFFFFFFE); // no slots in it, so the bound on slots never stops the walk
        put32(bytes, writer.sectorOffset(dif) + 508, dif);
        put32(bytes, 72, 0xFFFFFFFF);
        EXPECT_XLS_MESSAGE(Container c(bytes), kExcelInvalid);
    }
    // A stream chain that cycles and a stated size far beyond the file: the
    // stream is cut to what the file can hold and reading ends.
    {
        CompoundFileWriter writer;
        writer.addStream("Workbook", pattern(6000));
        QByteArray bytes = writer.build();
        const auto& sectors = writer.streams["Workbook"].sectors;
        put32(bytes, writer.fatEntryOffset(sectors.back()), sectors.front());
        put32(bytes, writer.dirEntryOffset(1) + 120, 0xFFFFFF00);
        Container c(bytes);
        c.file->SelectStream("Workbook");
        EXPECT_LE(c.file->Length(), bytes.size());
        EXPECT_EQ(c.readAll(65535).size(), c.file->Length());
    }
    // A mini sector beyond the mini stream.
    {
        CompoundFileWriter writer;
        writer.addStream("Workbook", pattern(300));
        QByteArray bytes = writer.build();
        put32(bytes, writer.sectorOffset(writer.miniFatSectors[0]), 4000); // next mini sector of sector 0
        Container c(bytes);
        c.file->SelectStream("Workbook");
        EXPECT_XLS_MESSAGE(c.readAll(300), kExcelInvalid);
    }
}

TEST(Ole2File, PrepareForWriteChecksTheOtherChains)
{
    auto build = [](CompoundFileWriter& writer) {
        writer.addStream("Workbook", pattern(300));
        writer.addStream("Big", pattern(9000));
        writer.addStream("Small", pattern(3000));
        return writer.build();
    };
    {
        CompoundFileWriter writer;
        QByteArray bytes = build(writer);
        put32(bytes, writer.fatEntryOffset(writer.streams["Big"].sectors[0]), 0x00FFFFFF);
        Container c(bytes);
        c.file->SelectStream("Workbook");
        EXPECT_EQ(c.readAll(100), pattern(300)); // the workbook itself reads fine
        EXPECT_XLS_MESSAGE(c.file->PrepareForWrite("Workbook"), kInvalidFile);
    }
    {
        CompoundFileWriter writer;
        QByteArray bytes = build(writer);
        put32(bytes, writer.fatEntryOffset(writer.root.sectors[0]), 0x00FFFFFF);
        Container c(bytes);
        c.file->SelectStream("Workbook");
        EXPECT_XLS_MESSAGE(c.file->PrepareForWrite("Workbook"), kInvalidFile);
    }
    {
        CompoundFileWriter writer;
        Container c(build(writer));
        c.file->SelectStream("Workbook");
        EXPECT_XLS_MESSAGE(c.file->PrepareForWrite("Missing"), "Invalid OLE Stream operation on stream: \"\"");
        c.file->PrepareForWrite("Workbook");
        EXPECT_TRUE(c.file->IsPreparedForWrite());
        char byte;
        EXPECT_XLS_MESSAGE(c.file->ReadMem(&byte, 1), "Invalid OLE Stream operation on stream: \"\"");
        EXPECT_XLS_MESSAGE(c.file->SelectStream("Big"), "Invalid OLE Stream operation on stream: \"Big\"");
        EXPECT_XLS_MESSAGE(c.file->PrepareForWrite("Workbook"), "Invalid OLE Stream operation on stream: \"\"");
    }
}

// Only the root storage's own entries are looked at: a stream of the name
// deeper down (in an embedded object) is not selected, and an entry of the
// name that is no stream is refused.
TEST(Ole2File, SelectsStreamsOfTheRootStorageOnly)
{
    {
        CompoundFileWriter writer;
        writer.addStream("Book", pattern(700));
        writer.addStorage("ObjectPool");
        writer.addStorage("ObjectPool/_1");
        writer.addStream("ObjectPool/_1/Workbook", pattern(800));
        Container c(writer.build());
        EXPECT_XLS_MESSAGE(c.file->SelectStream("Workbook"), kInvalidFile);
    }
    {
        CompoundFileWriter writer;
        writer.addStorage("ObjectPool");
        writer.addStream("ObjectPool/Workbook", pattern(800, 1));
        writer.addStream("Other", pattern(100));
        writer.addStream("Workbook", pattern(6000, 2));
        Container c(writer.build());
        c.file->SelectStream("Workbook");
        EXPECT_EQ(c.readAll(1000), pattern(6000, 2));
        c.file->PrepareForWrite("Workbook");
    }
    {
        CompoundFileWriter writer;
        writer.addStorage("Workbook");
        writer.addStream("Workbook/Workbook", pattern(800));
        Container c(writer.build());
        EXPECT_XLS_MESSAGE(c.file->SelectStream("Workbook"), kInvalidFile);
    }
}

// A chain that loops costs no more reading than the file has sectors, however
// large the header makes the allocation table (here every free DIFAT slot of
// the header and of a DIFAT sector adds a sector's worth of free entries).
TEST(Ole2File, ALoopingChainCostsWhatTheFileHolds)
{
    for (const bool otherStreams : {false, true}) {
        SCOPED_TRACE(otherStreams ? "thirty streams" : "one stream");
        CompoundOptions options;
        options.sectorShift = 12;
        CompoundFileWriter writer(options);
        writer.addStream("Workbook", pattern(300));
        writer.addStream("Free", QByteArray(4096, char(0xFF))); // serves as a DIFAT sector of free slots
        for (int i = 0; otherStreams && i < 28; ++i)
            writer.addStream(QStringLiteral("Other%1").arg(i), pattern(28000, i));
        QByteArray bytes = writer.build();
        put32(bytes, 68, writer.streams["Free"].sectors[0]);
        put32(bytes, 72, 1);
        const quint32 lastDir = writer.dirSectors.back();
        put32(bytes, writer.fatEntryOffset(lastDir), writer.dirSectors.front());
        Container c(bytes);
        try {
            c.file->SelectStream("Workbook");
            c.file->PrepareForWrite("Workbook");
            ADD_FAILURE() << "the loop was not found";
        } catch (const platform::Exception& e) {
            EXPECT_EQ(e.message(), kExcelInvalid);
        }
        EXPECT_LE(c.buffer.bytesRead, 4 * bytes.size());
    }
}
