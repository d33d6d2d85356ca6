// The workbook file object: opening, sheet selection, the interface's
// conventions, picture sizes and the placeable header checksum.
#include "ExpectMessage.h"
#include "workbook/UExcelRecords.h"
#include "records/UXlsOtherRecords.h"
#include "base/XlsMessages.h"
#include "drawing/UXlsPictures.h"
#include "WorkbookFixtures.h"
#include "testing/TestPaths.h"
#include "testing/TestWaits.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace xls;
using namespace xls_fixture;

namespace {

// Window record whose word after ten zero bytes is the 0-based active tab: window1(2) makes the
// third sheet active, which is reported as 3.
QByteArray window1(quint16 active)
{
    return record(0x003D, QByteArray(10, '\0') + u16(active) + u16(0) + u16(1) + u16(600));
}
// Window record of a sheet, starting with its options word; SheetSelection checks the high byte of
// that word.
QByteArray window2(quint16 options) { return record(0x023E, u16(options) + QByteArray(16, '\0')); }

// Writes the value little-endian at the offset, one byte at a time, over bytes that are already
// there.
void put32(QByteArray& bytes, qint64 offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(value >> (8 * i));
}

} // namespace

TEST(XlsFile, OpeningFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(compoundFileWith(globals({"One"}) + sheet(numberRecord(0, 0, 42))));
    }
    // Another program keeps the file open for writing meanwhile.
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::ReadWrite));
    std::unique_ptr<TExcelFile> file = std::make_unique<TXLSFile>();
    file->Connect();
    file->OpenFile(path);
    EXPECT_EQ(file->ActiveSheet(), 1);
    EXPECT_EQ(file->SheetCount(), 1);
    EXPECT_EQ(file->ActiveSheetName(), "One");
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(42.0));
    EXPECT_EQ(file->GetCellData(1, 0), QVariant(42.0)); // the column is an offset from 0
    file->CloseFile();
    file->Disconnect();

    TXLSFile missing;
    missing.Connect();
    // A missing file throws, and the object is left with no active sheet (0).
    EXPECT_THROW(missing.OpenFile(dir.filePath("none.xls")), platform::Exception);
    EXPECT_EQ(missing.ActiveSheet(), 0);

    // A container without a workbook stream; one whose other stream is damaged.
    EXPECT_XLS_MESSAGE(openStream({}).reset(), "End of stream reached with 4 bytes left to read");
    TXLSFile book;
    book.Connect();
    QBuffer noWorkbook;
    // The only stream is named Book, so no workbook stream is found; because the data comes from a
    // buffer, the message carries an empty file name.
    noWorkbook.setData(compoundFileWith(globals({"One"}) + sheet({}), "Book"));
    noWorkbook.open(QIODevice::ReadOnly);
    EXPECT_XLS_MESSAGE(book.OpenWorkbookStream(&noWorkbook), "The file \"\" is invalid");

    CompoundFileWriter writerWithOthers;
    writerWithOthers.addStream("Workbook", globals({"One"}) + sheet({}));
    writerWithOthers.addStream("Other", QByteArray(9000, 'x'));
    QByteArray damaged = writerWithOthers.build();
    // Overwrites the allocation table entry of Other's first sector; Workbook's own chain stays
    // intact, yet the whole open fails and no sheet becomes active.
    put32(damaged, writerWithOthers.fatEntryOffset(writerWithOthers.streams["Other"].sectors[0]), 0x00FFFFFF);
    QBuffer damagedBuffer;
    damagedBuffer.setData(damaged);
    damagedBuffer.open(QIODevice::ReadOnly);
    EXPECT_XLS_MESSAGE(book.OpenWorkbookStream(&damagedBuffer), "The file \"\" is invalid");
    EXPECT_EQ(book.ActiveSheet(), 0);
}

TEST(XlsFile, AFailureSaysWhereItHappened)
{
    // A DIMENSIONS record of 5 bytes in the first sheet: the message stays
    // the user's text, the context names the record, its place and the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("short.xls");
    // Five bytes where the record needs DimSize (14) bytes.
    const QByteArray shortRecord = record(0x0200, QByteArray(5, '\0'));
    const QByteArray stream = globals({"One"}) + sheet(shortRecord);
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(compoundFileWith(stream));
    }
    TXLSFile book;
    book.Connect();
    try {
        book.OpenFile(path);
        FAIL() << "the short record was read";
    } catch (const EExcelException& e) {
        EXPECT_EQ(e.message(), "Record with ID 0x200 is invalid");
        EXPECT_EQ(e.kind(), TXlsErrorKind::Invalid);
        EXPECT_EQ(e.context().RecordId, 0x0200);
        // The offset is counted in the workbook stream, not in the compound file that wraps it.
        EXPECT_EQ(e.context().Offset, stream.indexOf(shortRecord));
        EXPECT_EQ(e.context().Expected, TDimensionsRecord::DimSize);
        EXPECT_EQ(e.context().Found, 5);
        EXPECT_EQ(e.context().File, path);
        EXPECT_TRUE(e.details().startsWith("Record with ID 0x200 is invalid (invalid; record 0x0200, offset "));
        EXPECT_TRUE(e.details().endsWith(", expected 14 bytes, found 5, file " + path + ")"))
            << e.details().toStdString();
    }
}

TEST(XlsFile, SheetSelection)
{
    auto file = openStream(
        globals({"A", "B", "C"}, {}, window1(2)) + sheet(window2(0x06B6)) + sheet(window2(0x00B6)) + sheet({}));
    EXPECT_EQ(file->ActiveSheet(), 3);
    file->SetActiveSheet(1);
    // Selecting sheet 2 clears those bits on A and sets them on B, as the two checks below show,
    // while ActiveSheet stays 1.
    file->SelectSheet(2);
    EXPECT_EQ(file->ActiveSheet(), 1); // selecting changes only the model
    TWorkbook& workbook = *file->Workbook();
    EXPECT_EQ(workbook.ActiveSheet(), 1);
    EXPECT_FALSE(workbook.GetWorkSheets(0)->Window2()->Selected());
    EXPECT_EQ(workbook.GetWorkSheets(1)->Window2()->Data()[1] & 0x06, 0x06);
    EXPECT_EQ(file->ActiveSheetName(), "A");
    // An out-of-range active sheet is accepted here and only fails when its name is asked for.
    file->SetActiveSheet(7);
    EXPECT_XLS_MESSAGE(file->ActiveSheetName(), "Argument out of range");
}

TEST(XlsFile, FormatsThroughTheInterface)
{
    // A format record with index 164 and code 0.0%, and a number cell with xf 3.
    auto file = openStream(
        globals({"A"}, {}, record(0x041E, u16(164) + biffString("0.0%"))) + sheet(numberRecord(0, 0, 1, 3)));
    file->SetActiveSheet(1);
    // Out-of-range indexes, -1 or 100000, still give a format: -1 gives the Arial font, and 100000
    // gives the same format code as index 0.
    EXPECT_EQ(file->GetFormatList(-1).Font.Name, "Arial");
    EXPECT_EQ(file->GetFormatList(100000).Format, file->GetFormatList(0).Format);
    EXPECT_EQ(file->GetFormatList(3).Font.Size20, 200);
    EXPECT_EQ(file->DefaultFormatId(), 15);
    EXPECT_EQ(file->GetCellFormat(1, 1), 3);
}

TEST(AnchorPixelSize, ColumnsAndRows)
{
    // Columns of 2560 units (70 pixels); rows with ROW records of 600 twips
    // that lie below the last row with cells count with the default height.
    auto file = openStream(globals({"A"})
        + sheet(record(0x0055, u16(8)) + colInfoRecord(0, 10, 2560) + colInfoRecord(11, 11, 2560, 15, 1)
            + numberRecord(0, 0, 1) + rowRecord(0, 300) + rowRecord(3, 600) + rowRecord(4, 600)));
    file->SetActiveSheet(1);
    int width = 0, height = 0;
    TClientAnchor anchor;
    // Dx counts 1024ths of a column: 512 of column 2's 70 pixels is 35, and the anchor ends at the
    // left edge of column 3, so the width is 35.
    anchor.Col1 = 2, anchor.Dx1 = 512, anchor.Col2 = 3, anchor.Dx2 = 0;
    anchor.Row1 = 1, anchor.Row2 = 1;
    GetAnchorPixelSize(*file, anchor, width, height);
    EXPECT_EQ(width, 35);
    // The same row at both ends with Dy 0 gives no height.
    EXPECT_EQ(height, 0);
    // Rows 4 and 5 have ROW records of 600 twips (40 pixels at 15 twips a pixel), but they lie
    // below the only row with cells.
    anchor.Row1 = 4, anchor.Row2 = 6, anchor.Dy2 = 0;
    GetAnchorPixelSize(*file, anchor, width, height);
    EXPECT_EQ(height, 34); // 17 pixels a row, not 40
    // Row 1's ROW record gives 300 twips, which is 20 pixels; a Dy2 of 255 covers the whole
    // default 17 of row 2.
    anchor.Row1 = 1, anchor.Row2 = 2, anchor.Dy1 = 0, anchor.Dy2 = 255;
    GetAnchorPixelSize(*file, anchor, width, height);
    EXPECT_EQ(height, 20 + 17); // row 1 has 300 twips; the 255 divisor takes all of row 2
    // colInfoRecord(11, 11, ..., 1) is 0-based column 11, which this anchor calls column 12.
    anchor.Col1 = 11, anchor.Dx1 = 0, anchor.Col2 = 13, anchor.Dx2 = 0;
    GetAnchorPixelSize(*file, anchor, width, height);
    EXPECT_EQ(width, 70); // the hidden column 12 counts 0, column 11 70
    anchor.Col1 = 1, anchor.Dx1 = 0, anchor.Col2 = 1, anchor.Dx2 = 256;
    GetAnchorPixelSize(*file, anchor, width, height);
    EXPECT_EQ(width, 18); // 17.5 rounds to the even neighbour
}

TEST(PlaceableHeader, Checksum)
{
    // The checksum XORs the ten words; zero words leave it unchanged, so only five appear.
    quint8 header[20] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0x20, 0x1C, 0xA0, 0x05, 0, 0, 0, 0};
    // The words are little-endian: CDD7, 9AC6, 0, 0, 0, 2710, 1C20, 05A0, 0, 0.
    EXPECT_EQ(PlaceableHeaderChecksum(std::span<const quint8, 20>(header)), 0xCDD7 ^ 0x9AC6 ^ 0x2710 ^ 0x1C20 ^ 0x05A0);
}

// The xls-bench program: the dump of sheet 1, and the reader's message with
// exit code 1 on failure.
TEST(XlsBenchProgram, DumpAndFailure)
{
    const QString program = testing_support::binDir() + "/xls-bench";
    // The test is skipped, not failed, when the program was not built next to the tests.
    if (!QFile::exists(program))
        GTEST_SKIP() << "xls-bench not built";
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xls");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(compoundFileWith(globals({"Tab"}, {"a\tb"})
            + sheet(numberRecord(0, 1, 0.5) + labelSstRecord(2, 0, 0) + boolErrRecord(3, 3, 0x17, 1))));
    }
    QProcess dump;
    dump.start(program, {"--dump", path});
    ASSERT_TRUE(dump.waitForFinished(testing_support::kEventWaitCeilingMs));
    EXPECT_EQ(dump.exitCode(), 0);
    // Dump lines give row, column, kind and text, with 0-based positions; the tab inside the
    // shared string is written as a backslash and t, and the error cell 0x17 shows as #REF!.
    EXPECT_EQ(QString::fromUtf8(dump.readAllStandardOutput()),
        "# sheet\tTab\n0\t1\tn\t0.5\n2\t0\ts\ta\\tb\n3\t3\ts\t#REF!\n");

    QProcess timing;
    timing.start(program, {path});
    ASSERT_TRUE(timing.waitForFinished(testing_support::kEventWaitCeilingMs));
    EXPECT_EQ(timing.exitCode(), 0);
    // Without --dump the program prints timings, starting with the count of cells read, 3 here.
    EXPECT_TRUE(timing.readAllStandardOutput().startsWith("cells 3\n"));

    QFile bad(dir.filePath("bad.xls"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A sheet BOF with second word 0x0500 after valid globals; the program must fail with exit
    // code 1 and the reader's message on standard error.
    bad.write(compoundFileWith(globals({"A"}) + bof(0x0010, 0x0500)));
    bad.close();
    QProcess failing;
    failing.start(program, {"--dump", bad.fileName()});
    ASSERT_TRUE(failing.waitForFinished(testing_support::kEventWaitCeilingMs));
    EXPECT_EQ(failing.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(failing.readAllStandardError()).trimmed(),
        "Template file is saved with an invalid Excel version");
}
