// The cell table: values of the cell records, runs of cells, lookups, rows
// and the sheet's extent, read through the file object (1-based).
#include "ExpectMessage.h"
#include "ShapedWorkbooks.h"
#include "workbook/UExcelRecords.h"
#include "cells/UXlsCellRecords.h"
#include "WorkbookFixtures.h"
#include "WorkbookStream.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_fixture;

namespace {

std::unique_ptr<TXLSFile> oneSheet(const QByteArray& records, const QStringList& strings = {})
{
    auto file = openStream(globals({"Sheet1"}, strings) + sheet(records));
    file->SetActiveSheet(1);
    return file;
}

} // namespace

TEST(CellValues, RkNumbers)
{
    const std::pair<quint32, double> cases[] = {
        {0x00000002, 0.0},
        {0xFFFFFFFE, -1.0},
        {0x192, 100.0},
        {0x193, 1.0},
        {0x3FF00000, 1.0},
        {0x3FF00001, 0.01},
        {0x4D2 << 2 | 3, 12.34},
    };
    for (const auto& [rk, value] : cases) {
        EXPECT_DOUBLE_EQ(RKToDouble(rk), value) << std::hex << rk;
        auto file = oneSheet(rkRecord(0, 0, rk));
        const QVariant v = file->GetCellValue(1, 1);
        EXPECT_EQ(v.typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(v.toDouble(), value);
    }
}

TEST(CellValues, EveryKindOfCell)
{
    auto file = oneSheet(numberRecord(0, 0, 2.5) + boolErrRecord(0, 1, 1, 0) + boolErrRecord(0, 2, 0, 0)
            + boolErrRecord(0, 3, 0x2A, 1) + boolErrRecord(0, 4, 0x63, 1) + boolErrRecord(0, 5, 0x07, 1)
            + record(0x0201, cell(0, 6, 21)) + labelSstRecord(0, 7, 1)
            + record(0x0204, cell(0, 8) + biffString("label"))
            + record(0x00D6, cell(0, 9) + biffString("rich") + u16(1) + u16(0) + u16(1)),
        {"zero", "one"});
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(2.5));
    EXPECT_EQ(file->GetCellValue(1, 2), QVariant(true));
    EXPECT_EQ(file->GetCellValue(1, 3), QVariant(false));
    EXPECT_EQ(file->GetCellValue(1, 4), QVariant("#N/A"));
    EXPECT_EQ(file->GetCellValue(1, 5), QVariant("#NULL!"));
    EXPECT_EQ(file->GetCellValue(1, 6), QVariant("#DIV/0!"));
    EXPECT_FALSE(file->GetCellValue(1, 7).isValid()); // BLANK: empty, with its format
    EXPECT_EQ(file->GetCellFormat(1, 7), 21);
    EXPECT_EQ(file->GetCellValue(1, 8), QVariant("one"));
    EXPECT_EQ(file->GetCellValue(1, 9), QVariant("label"));
    EXPECT_EQ(file->GetCellValue(1, 10), QVariant("rich"));
    EXPECT_FALSE(file->GetCellValue(1, 11).isValid());
    EXPECT_EQ(file->GetCellFormat(1, 11), -1);
    EXPECT_FALSE(file->GetCellValue(500, 1).isValid()); // beyond the last row

    TRTFRunList runs;
    auto* sheet = file->Workbook()->GetWorkSheets(0);
    EXPECT_EQ(sheet->Cells().CellList().GetValueX2(0, 9, &runs).Value, QVariant("rich"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].FontIndex, 1);
}

TEST(CellValues, LabelThatEndsAtItsEmptyCountIsAnEmptyText)
{
    // An empty text whose record stops where its option byte would be; a
    // text claiming characters it does not hold is still refused.
    auto file = oneSheet(record(0x0204, cell(0, 0) + u16(0)) + numberRecord(0, 1, 7));
    const QVariant empty = file->GetCellValue(1, 1);
    EXPECT_EQ(empty.typeId(), QMetaType::QString);
    EXPECT_EQ(empty.toString(), QString());
    EXPECT_EQ(file->GetCellValue(1, 2), QVariant(7.0));
    EXPECT_XLS_MESSAGE(oneSheet(record(0x0204, cell(0, 0) + u16(1)))->GetCellValue(1, 1), "Error reading record");
}

TEST(CellValues, RunsOfCellsSplit)
{
    auto file = oneSheet(
        record(0x00BD,
            u16(2) + u16(3) + u16(17) + u32(0x192) + u16(18) + u32(0x3FF00000) + u16(19) + u32(0xFFFFFFFE) + u16(5))
        + record(0x00BD, u16(3) + u16(0) + u16(0)) // no entries
        + record(0x00BE, u16(4) + u16(1) + u16(30) + u16(31) + u16(2)));
    EXPECT_EQ(file->GetCellValue(3, 4), QVariant(100.0));
    EXPECT_EQ(file->GetCellValue(3, 5), QVariant(1.0));
    EXPECT_EQ(file->GetCellValue(3, 6), QVariant(-1.0));
    EXPECT_EQ(file->GetCellFormat(3, 4), 17);
    EXPECT_EQ(file->GetCellFormat(3, 6), 19);
    EXPECT_FALSE(file->GetCellValue(3, 7).isValid());
    EXPECT_FALSE(file->GetCellValue(5, 2).isValid());
    EXPECT_EQ(file->GetCellFormat(5, 2), 30);
    EXPECT_EQ(file->GetCellFormat(5, 3), 31);
    EXPECT_EQ(file->GetCellFormat(5, 4), -1);
    EXPECT_EQ(file->MaxCol(), 6);

    // The records themselves, one cell at a time.
    auto mulBlank = xls_test::makeRecordAs<TMulBlankRecord>(0x00BE, u16(4) + u16(1) + u16(30) + u16(31) + u16(2));
    int cells = 0;
    while (!mulBlank->Eof()) {
        std::unique_ptr<TCellRecord> one = mulBlank->ExtractOneRecord();
        EXPECT_EQ(one->Column(), 1 + cells);
        EXPECT_EQ(one->XF(), 30 + cells);
        ++cells;
    }
    EXPECT_EQ(cells, 2);
}

TEST(CellLookup, LimitsAndOrder)
{
    // Row 1 out of column order; a BLANK and then a value at one position.
    auto file = oneSheet(numberRecord(1, 5, 5) + numberRecord(1, 1, 1) + numberRecord(1, 3, 3)
        + record(0x0201, cell(2, 2)) + numberRecord(2, 2, 7));
    // The extent takes each row's last record as read until a lookup sorts it.
    EXPECT_EQ(file->MaxCol(), 4);
    EXPECT_EQ(file->GetCellValue(2, 6), QVariant(5.0));
    EXPECT_EQ(file->GetCellValue(2, 2), QVariant(1.0));
    EXPECT_FALSE(file->GetCellValue(2, 3).isValid());
    EXPECT_EQ(file->MaxCol(), 6);
    EXPECT_EQ(file->GetCellValue(3, 3), QVariant(7.0)); // the later record wins
    EXPECT_EQ(file->MaxRow(), 3);

    EXPECT_XLS_MESSAGE(file->GetCellValue(0, 1), "Invalid Row (-1)");
    EXPECT_XLS_MESSAGE(file->GetCellValue(1, 257), "Invalid Column (256)");
    EXPECT_XLS_MESSAGE(file->GetCellFormat(65537, 1), "Invalid Row (65536)");
    EXPECT_XLS_MESSAGE(file->GetCellFormat(1, 0), "Invalid Column (-1)");
    EXPECT_EQ(file->GetCellValue(65536, 256), QVariant()); // inside the limits: no cell
    auto* cells = &file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_XLS_MESSAGE(cells->GetValue(70000, 0), "Invalid Row (70000)");
    EXPECT_XLS_MESSAGE(cells->GetValue(0, 256), "Invalid Column (256)");
}

TEST(CellLookup, EveryOrderOfQuestionsFindsTheLaterRecord)
{
    // Columns 1, 2 and 4 hold a BLANK and then a value; column 3 is empty;
    // the records are out of column order.
    auto file = oneSheet(numberRecord(0, 5, 5) + record(0x0201, cell(0, 1)) + numberRecord(0, 0, 0)
        + numberRecord(0, 1, 1) + record(0x0201, cell(0, 4)) + record(0x0201, cell(0, 2)) + numberRecord(0, 2, 2)
        + numberRecord(0, 4, 4) + numberRecord(0, 6, 6));
    const auto expected = [](int col) { return col == 3 || col > 6 ? QVariant() : QVariant(double(col)); };
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6},
        {7, 6, 5, 4, 3, 2, 1, 0}, {2, 5, 1, 6, 0, 4, 3, 1, 2}, {4, 3, 4, 5, 2, 1, 1, 0}};
    for (const std::vector<int>& order : orders)
        for (const int col : order)
            EXPECT_EQ(file->GetCellValue(1, col + 1), expected(col)) << col;
    // The same read a row at a time, over every span of columns.
    std::vector<TXlsCellValue> values;
    for (int first = 1; first <= 9; ++first) {
        for (int last = first - 1; last <= 9; ++last) {
            file->GetRowValuesX(1, first, last, values);
            ASSERT_EQ(int(values.size()), last - first + 1);
            for (int col = first; col <= last; ++col) {
                EXPECT_EQ(values[std::size_t(col - first)].Value, expected(col - 1)) << first << ".." << last;
                EXPECT_EQ(values[std::size_t(col - first)].XF, file->GetCellFormat(1, col)) << col;
            }
        }
    }
    file->GetRowValuesX(2, 1, 3, values); // a row without cells
    EXPECT_EQ(values.size(), 3u);
    EXPECT_EQ(values[1].XF, -1);
    // Rows read one after the other into one vector: nothing of a row stays
    // in the next.
    auto rows = oneSheet(numberRecord(0, 0, 1) + numberRecord(0, 2, 3) + numberRecord(1, 1, 2) + numberRecord(2, 3, 4));
    for (int r = 1; r <= 3; ++r) {
        rows->GetRowValuesX(r, 1, 4, values);
        for (int col = 1; col <= 4; ++col) {
            EXPECT_EQ(values[std::size_t(col - 1)].Value, rows->GetCellValue(r, col)) << r << "," << col;
            EXPECT_EQ(values[std::size_t(col - 1)].XF, rows->GetCellFormat(r, col)) << r << "," << col;
        }
    }
    EXPECT_XLS_MESSAGE(file->GetRowValuesX(1, 1, 257, values), "Invalid Column (256)");
}

TEST(CellRows, RowRecordsAndStandardRows)
{
    // Rows 0..9 with cells and no ROW records: ten standard rows.
    QByteArray cellsOnly;
    for (quint16 r = 0; r < 10; ++r)
        cellsOnly += numberRecord(r, 0, r);
    auto plain = oneSheet(cellsOnly);
    EXPECT_EQ(plain->MaxRow(), 10);
    for (int r = 1; r <= 10; ++r) {
        EXPECT_EQ(plain->GetRowHeight(r), 255);
        EXPECT_FALSE(plain->IsEmptyRow(r));
        EXPECT_EQ(plain->GetRowFormat(r), -1);
    }
    EXPECT_TRUE(plain->IsEmptyRow(11));
    EXPECT_TRUE(plain->IsEmptyRow(0));

    // The last row has a ROW record, the middle one has none: it stays empty.
    auto mixed = oneSheet(rowRecord(0, 300) + rowRecord(2, 600, 0x01A3, 0x1016) + rowRecord(2, 900) + rowRecord(7, 450)
        + numberRecord(0, 0, 1) + numberRecord(1, 0, 1) + numberRecord(2, 0, 1));
    EXPECT_EQ(mixed->MaxRow(), 8);
    EXPECT_FALSE(mixed->IsEmptyRow(1));
    EXPECT_TRUE(mixed->IsEmptyRow(2));
    EXPECT_EQ(mixed->GetRowHeight(2), 255); // the default
    EXPECT_EQ(mixed->GetRowHeight(3), 600); // the first ROW record of the row
    EXPECT_EQ(mixed->GetRowFormat(3), 0x016);
    EXPECT_EQ(mixed->GetRowOutlineLevel(3), 3);
    EXPECT_EQ(mixed->GetRowOutlineLevel(1), 0);
    EXPECT_TRUE(mixed->IsEmptyRow(8)); // beyond the rows with cells, even with a ROW record
    EXPECT_EQ(mixed->GetRowHeight(8), 450);
    EXPECT_EQ(mixed->GetRowHeight(100), 255);
}

TEST(CellRows, RowsWithFewerCellsThanAnnouncedKeepLittleMemory)
{
    // Each ROW record announces 32 columns; each row holds one cell. The
    // last row has no ROW record and exactly fills what it took.
    QByteArray records;
    for (quint16 r = 0; r < 4000; ++r)
        records += record(0x0208, u16(r) + u16(0) + u16(32) + u16(255) + u16(0) + u16(0) + u16(0x0100) + u16(15));
    for (quint16 r = 0; r < 4000; ++r)
        records += numberRecord(r, quint16(r % 32), r);
    for (quint16 c = 0; c < 4; ++c)
        records += numberRecord(4000, c, -1.0 - c);
    auto file = oneSheet(records);
    auto& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_LT(cells.Arena().Reserved(), 3 * 4004 * sizeof(TCellEntry)); // not 32 entries a row
    for (int r = 0; r < 4000; ++r)
        ASSERT_EQ(file->GetCellValue(r + 1, r % 32 + 1), QVariant(double(r))) << r;
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(file->GetCellValue(4001, c + 1), QVariant(-1.0 - c));
}

// Rows of 254 blank cells, with ROW records that give their width and
// without: the cells take their 16 bytes each, and loading never held much
// more (no outgrown blocks, no second copy).
TEST(CellRows, BlankRowsTakeTheRoomOfTheirCells)
{
    const struct {
        int rows;
        bool rowRecords;
    } cases[] = {{13000, true}, {2000, false}};
    for (const auto& c : cases) {
        const QByteArray stream = blankCellsStream(c.rows, 254, c.rowRecords);
        const bool peakCounted = resetPeakResident();
        const long before = residentKiB();
        auto file = openStream(stream);
        const long peak = peakResidentKiB();
        const size_t cellBytes = size_t(c.rows) * 254 * sizeof(TCellEntry);
        const TCellArena& arena = file->Workbook()->GetWorkSheets(0)->Cells().CellList().Arena();
        EXPECT_LE(arena.Used(), cellBytes + cellBytes / 32) << c.rows;                   // rows grown to 256 cells
        EXPECT_LE(arena.Peak(), cellBytes + cellBytes / 16 + 8 * 1024 * 1024) << c.rows; // a chunk's unused end at most
        if (peakCounted && before >= 0) {
            EXPECT_LT(size_t(peak - before) * 1024, cellBytes + cellBytes / 2 + 16 * 1024 * 1024) << c.rows;
        }
        file->SetActiveSheet(1);
        EXPECT_EQ(file->MaxRow(), c.rows);
        EXPECT_EQ(file->GetCellFormat(c.rows, 254), 15);
        EXPECT_EQ(file->GetCellFormat(c.rows, 255), -1);
    }
}

// Cells written column by column: every row grows in turns with the others,
// away from the arena's end. The rows end up packed in room of their exact
// size, every value where it was.
TEST(CellRows, RowsFilledInTurnsArePackedAfterLoading)
{
    constexpr int Rows = 300;
    constexpr int Columns = 60;
    QByteArray records;
    for (int c = 0; c < Columns; ++c)
        for (int r = 0; r < Rows; ++r)
            records += numberRecord(quint16(r), quint16(c), r * 1000.0 + c);
    auto file = oneSheet(records);
    const size_t cellBytes = size_t(Rows) * Columns * sizeof(TCellEntry);
    const TCellArena& arena = file->Workbook()->GetWorkSheets(0)->Cells().CellList().Arena();
    EXPECT_EQ(arena.Used(), cellBytes);
    EXPECT_LE(arena.Reserved(), 2 * cellBytes);
    EXPECT_LE(arena.Peak(), 4 * cellBytes + 64 * 1024);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c)
            ASSERT_EQ(file->GetCellValue(r + 1, c + 1), QVariant(r * 1000.0 + c)) << r << "," << c;
}

TEST(CellRows, RowRecordsKeptAsBytesOrWhole)
{
    // Row 0 as its bytes; row 1 longer than 16 bytes and row 2 with a
    // CONTINUE record: kept as records.
    const QByteArray longer
        = record(0x0208, u16(1) + u16(0) + u16(1) + u16(400) + u16(7) + u16(0) + u16(0x0120) + u16(15) + u32(0));
    auto file
        = oneSheet(rowRecord(0, 300) + longer + rowRecord(2, 500) + record(0x003C, u8(0)) + numberRecord(2, 0, 1));
    auto& rows = file->Workbook()->GetWorkSheets(0)->Cells().RowList();
    EXPECT_EQ(file->GetRowHeight(1), 300);
    auto* sheet = file->Workbook()->GetWorkSheets(0);
    EXPECT_EQ(sheet->GetRowHeight(1, true), 0); // hidden
    EXPECT_EQ(sheet->GetRowHeight(1, false), 400);
    EXPECT_EQ(file->GetRowHeight(3), 500);
    TRowRecord* made = rows.GetItems(0);
    EXPECT_EQ(made, rows.GetItems(0)); // made once
    EXPECT_EQ(made->Height(), 300);
    EXPECT_EQ(GetWord(made->Data(), 8), 0);
    EXPECT_EQ(rows.GetItems(1)->DataSize(), 20);
    EXPECT_EQ(GetWord(rows.GetItems(1)->Data(), 8), 0);
    EXPECT_TRUE(rows.GetItems(2)->Continue());
    EXPECT_XLS_MESSAGE(
        oneSheet(rowRecord(0, 300) + record(0x0207, biffString("x"))), "Error reading Excel records. File invalid");
    EXPECT_XLS_MESSAGE(oneSheet(record(0x0208, QByteArray(15, '\0'))), "Record with ID 0x208 is invalid");
}
