// Loading the workbook stream: the substream loop, the globals, worksheet,
// chart and other sections, columns and merged ranges.
#include "cells/UMergedRangeIndex.h"
#include "ExpectMessage.h"
#include "ShapedWorkbooks.h"
#include "workbook/UExcelRecords.h"
#include "formulas/UXlsFormula.h"
#include "WorkbookFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <tuple>
#include <vector>

using namespace xls;
using namespace xls_fixture;

namespace {

std::unique_ptr<TXLSFile> oneSheet(const QByteArray& records, quint16 type = 0x0010)
{
    auto file = openStream(globals({"Sheet1"}) + sheet(records, type));
    file->SetActiveSheet(1);
    return file;
}

QByteArray scl(quint16 n, quint16 d) { return record(0x00A0, u16(n) + u16(d)); }
QByteArray window2() { return record(0x023E, u16(0x06B6) + QByteArray(16, '\0')); }
QByteArray codeName(const QString& name) { return record(0x01BA, biffString(name)); }

} // namespace

TEST(WorkbookLoad, SubstreamLoopStopsAndRefuses)
{
    // Three sheets: reading stops after the third, whatever follows.
    auto three = openStream(globals({"A", "B", "C"}) + sheet({}) + sheet({}) + sheet({}) + numberRecord(0, 0, 1));
    EXPECT_EQ(three->Workbook()->Sheets().Count(), 3);
    // Fewer sheet substreams than names; zero padding ends the stream.
    auto fewer = openStream(globals({"A", "B"}) + sheet({}) + QByteArray(16, '\0'));
    EXPECT_EQ(fewer->SheetCount(), 2);
    EXPECT_EQ(fewer->Workbook()->Sheets().Count(), 1);
    fewer->SetActiveSheet(2); // listed but not in the stream: reads as no worksheet
    EXPECT_EQ(fewer->MaxRow(), 0);
    EXPECT_EQ(fewer->SheetZoom(), 100);
    // Without BOUNDSHEET records every substream loads; EOF records between
    // substreams are passed over.
    auto unnamed = openStream(globals({}) + eof() + sheet({}) + eof() + sheet({}) + sheet({}));
    EXPECT_EQ(unnamed->Workbook()->Sheets().Count(), 3);
    EXPECT_EQ(unnamed->SheetCount(), 0);
    // A worksheet first: the globals stay empty.
    auto worksheetFirst = openStream(sheet(numberRecord(0, 0, 4)) + sheet({}));
    EXPECT_EQ(worksheetFirst->SheetCount(), 0);
    EXPECT_EQ(worksheetFirst->Workbook()->Sheets().Count(), 2);
    // Module and macro sheets are sections of their own kind and count.
    auto kinds = openStream(globals({"M", "X", "W"}) + sheet({}, 0x0006) + sheet({}, 0x0040) + sheet({}) + sheet({}));
    ASSERT_EQ(kinds->Workbook()->Sheets().Count(), 3);
    EXPECT_FALSE(kinds->Workbook()->IsWorksheet(0));
    EXPECT_TRUE(dynamic_cast<TXlUnsupportedSheet*>(kinds->Workbook()->Sheets()[1]));
    EXPECT_TRUE(kinds->Workbook()->IsWorksheet(2));

    EXPECT_XLS_MESSAGE(openStream(globals({"A", "B"}) + sheet({}) + numberRecord(0, 0, 1) + sheet({})),
        "Error reading Excel records. File invalid");
    EXPECT_XLS_MESSAGE(openStream(numberRecord(0, 0, 1) + globals({"A"})), "Error reading Excel records. File invalid");
    EXPECT_XLS_MESSAGE(openStream(globals({"A"}, {}, bof(0x0010))), "Error reading Excel records. File invalid");
    EXPECT_XLS_MESSAGE(
        openStream(globals({"A"}) + sheet(bof(0x0020) + eof())), "Error reading Excel records. File invalid");
    EXPECT_XLS_MESSAGE(openStream(globals({"Data", "Other", "Data"}) + sheet({})), "Sheet name already exists: Data");
    auto cases = openStream(globals({"Sheet1", "sheet1"}) + sheet({}) + sheet({}));
    cases->SetActiveSheet(2);
    EXPECT_EQ(cases->ActiveSheetName(), "sheet1");
    EXPECT_XLS_MESSAGE(
        openStream(globals({"A"}) + bof(0x0010, 0x0500)), "Template file is saved with an invalid Excel version");
}

TEST(WorkbookLoad, GlobalsRecords)
{
    const QByteArray window1 = record(0x003D, QByteArray(10, '\0') + u16(2) + u16(1) + u16(2) + u16(600));
    auto file = openStream(globals({"A", "B", "C"}, {"x"},
                               window1 + record(0x0022, u16(1)) + record(0x0060, {}) + record(0x00D3, {})
                                   + codeName("ThisWorkbook") + record(0x041E, u16(170) + biffString("0.0")))
        + sheet({}) + sheet({}) + sheet({}));
    TWorkbookGlobals& g = file->Workbook()->Globals();
    EXPECT_EQ(file->ActiveSheet(), 3);
    EXPECT_TRUE(file->Options1904Dates());
    EXPECT_TRUE(g.IsXltTemplate());
    EXPECT_TRUE(g.HasMacro());
    EXPECT_EQ(g.CodeName(), "ThisWorkbook");
    EXPECT_EQ(g.XF().Count(), 16);
    EXPECT_EQ(g.Fonts().Count(), 1);
    EXPECT_EQ(g.Formats().GetFormat(170), "0.0");
    EXPECT_EQ(g.SST().Count(), 1);
    // The misc list keeps one marker for each list, in the substream's order.
    int markers = 0;
    for (int i = 0; i < g.MiscRecords().Count(); ++i)
        markers += dynamic_cast<TSubListRecord*>(g.MiscRecords()[i]) != nullptr;
    EXPECT_EQ(markers, 3);
    EXPECT_EQ(g.PaletteIndex(), 2); // before the last XF: two markers

    auto plain = openStream(globals({"A"}) + sheet({}));
    EXPECT_EQ(plain->ActiveSheet(), 1);
    EXPECT_FALSE(plain->Options1904Dates());
    plain->Workbook()->SetActiveSheet(0); // no WINDOW1: nothing changes
    EXPECT_EQ(plain->Workbook()->ActiveSheet(), 0);

    // A second globals substream loads the globals again.
    auto again = openStream(globals({"Old"}, {"old"}) + globals({"New"}, {"new"}) + sheet(labelSstRecord(0, 0, 0)));
    again->SetActiveSheet(1);
    EXPECT_EQ(again->ActiveSheetName(), "New");
    EXPECT_EQ(again->GetCellValue(1, 1), QVariant("new"));
}

TEST(SheetLoad, ZoomPrintOptionsAndCachedRecords)
{
    const std::pair<QByteArray, int> zooms[] = {
        {{}, 100},
        {scl(3, 4), 75},
        {scl(1, 0), 100},
        {scl(1, 8), 12},
        {scl(3, 8), 38},
        {scl(1, 2) + scl(3, 2), 150},
    };
    for (const auto& [records, zoom] : zooms)
        EXPECT_EQ(oneSheet(records)->SheetZoom(), zoom);
    EXPECT_EQ(oneSheet(scl(3, 4), 0x0020)->SheetZoom(), 75); // a chart sheet has its own zoom

    const QByteArray setup = record(0x00A1, QByteArray(10, '\0') + u16(0x0283) + QByteArray(22, '\0'));
    EXPECT_EQ(oneSheet(setup)->PrintOptions(), 0x83);
    EXPECT_EQ(oneSheet({})->PrintOptions(), 0);

    auto file = oneSheet(record(0x0042, u16(1252)) + setup + window2() + record(0x00A0, u16(1) + u16(1))
        + codeName("First") + codeName("Second"));
    auto* ws = file->Workbook()->GetWorkSheets(0);
    EXPECT_EQ(ws->MiscRecords1().Count(), 2); // before WINDOW2
    EXPECT_EQ(ws->MiscRecords2().Count(), 2); // WINDOW2 and after
    ASSERT_TRUE(ws->CodeName());
    EXPECT_EQ(ws->CodeName()->SheetName(), "Second");
    ASSERT_TRUE(ws->Window2());
}

TEST(SheetLoad, DefaultSizes)
{
    const QByteArray def8 = record(0x0055, u16(8));
    const QByteArray def9 = record(0x0055, u16(9));
    const QByteArray def10 = record(0x0055, u16(10));
    const QByteArray std2300 = record(0x0099, u16(2300));
    const QByteArray std2500 = record(0x0099, u16(2500));
    const std::pair<QByteArray, int> widths[] = {
        {def8, 2344},
        {def9, 2637},
        {def8 + std2300, 2300},
        {std2500 + def8, 2500},
        {std2500 + def9, 2637},
        {def10 + std2500, 2930},
        {std2500, 2500},
        {{}, 2930},
    };
    for (const auto& [records, width] : widths) {
        auto file = oneSheet(records);
        EXPECT_EQ(file->DefaultColWidth(), width);
        EXPECT_EQ(file->GetColumnWidth(40), width);
    }
    EXPECT_EQ(oneSheet({})->DefaultRowHeight(), 255);
    EXPECT_EQ(oneSheet(record(0x0225, u16(0) + u16(300)))->DefaultRowHeight(), 300);
    // Not a worksheet.
    auto chart = oneSheet({}, 0x0020);
    EXPECT_EQ(chart->DefaultColWidth(), 10);
    EXPECT_EQ(chart->DefaultRowHeight(), 255);
    EXPECT_EQ(chart->GetColumnWidth(1), 0);
    EXPECT_EQ(chart->GetRowHeight(1), 0);
    EXPECT_EQ(chart->GetRowFormat(1), 0);
    EXPECT_EQ(chart->GetColumnFormat(1), -1);
    EXPECT_TRUE(chart->IsEmptyRow(1));
    EXPECT_EQ(chart->MaxRow(), 0);
    EXPECT_EQ(chart->MaxCol(), 0);
    EXPECT_FALSE(chart->GetCellValue(1, 1).isValid());
    EXPECT_EQ(chart->GetCellFormat(1, 1), -1);
}

TEST(SheetLoad, FormulaCompanionsNeedAFormula)
{
    const QByteArray shared = record(0x04BC, u16(0) + u16(1) + u8(0) + u8(0) + u8(0) + u8(2) + u16(0));
    const QByteArray array = record(0x0221, QByteArray(14, '\0'));
    const QByteArray text = record(0x0207, biffString("text"));
    EXPECT_XLS_MESSAGE(oneSheet(shared), "Error reading Excel records. File invalid");
    EXPECT_XLS_MESSAGE(oneSheet(numberRecord(0, 0, 1) + array), "Error reading Excel records. File invalid");
    EXPECT_XLS_MESSAGE(oneSheet(numberRecord(0, 0, 1) + shared), "Error reading Excel records. File invalid");
    // A STRING after a SHRFMLA or an ARRAY gives the last formula its text.
    auto file = oneSheet(record(0x0006, formulaTextResultBody(0, 0)) + shared + text + numberRecord(1, 0, 1)
        + record(0x0006, formulaTextResultBody(2, 0)) + array + record(0x0207, biffString("two")));
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant("text"));
    EXPECT_EQ(file->GetCellValue(3, 1), QVariant("two"));
    EXPECT_TRUE(file->Workbook()->GetWorkSheets(0)->Cells().CellList().GetFormulaRecord(2, 0)->ArrayRecord());
    // A sheet that ends without an EOF record ends with the stream.
    auto cut = openStream(globals({"A"}) + bof(0x0010) + numberRecord(0, 0, 9));
    cut->SetActiveSheet(1);
    EXPECT_EQ(cut->GetCellValue(1, 1), QVariant(9.0));
}

TEST(ChartLoad, NestedBlocksStayFlat)
{
    const QByteArray begin = record(0x1033, {});
    const QByteArray end = record(0x1034, {});
    auto file = openStream(globals({"Chart", "After"})
        + sheet(scl(1, 2) + begin + scl(3, 4) + begin + numberRecord(0, 0, 1) + end + end + codeName("C"), 0x0020)
        + sheet(numberRecord(0, 0, 5)));
    auto* chart = dynamic_cast<TXlChart*>(file->Workbook()->Sheets()[0]);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->ChartRecords().Count(), 7); // SCL, BEGIN, SCL, BEGIN, NUMBER, END, END
    EXPECT_EQ(chart->SheetZoom(), 50);           // the SCL inside the block is not cached
    ASSERT_TRUE(chart->CodeName());
    file->SetActiveSheet(2);
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(5.0));

    // An END at the top level ends the section: its EOF is then passed over.
    auto early = openStream(globals({"Chart", "After"}) + bof(0x0020) + end + eof() + sheet(numberRecord(0, 0, 6)));
    early->SetActiveSheet(2);
    EXPECT_EQ(early->GetCellValue(1, 1), QVariant(6.0));

    // Continuation records after the chart's EOF are kept apart.
    auto rest = openStream(globals({"Chart"}) + bof(0x0020) + eof() + record(0x003C, "abc"));
    auto* restChart = dynamic_cast<TXlChart*>(rest->Workbook()->Sheets()[0]);
    ASSERT_TRUE(restChart && restChart->RemainingData());
    EXPECT_EQ(restChart->RemainingData()->DataSize(), 3);
}

TEST(Columns, DescriptionsWidthsAndFormats)
{
    auto file = oneSheet(colInfoRecord(1, 3, 3000, 20) + colInfoRecord(6, 5, 4000) + colInfoRecord(8, 8, 5000, 21, 1)
        + colInfoRecord(2, 2, 9999) + colInfoRecord(200, 0xFFFF, 1234));
    EXPECT_EQ(file->GetColumnWidth(3), 3000); // column 2 from 0
    EXPECT_EQ(file->GetColumnWidth(5), 2930);
    EXPECT_EQ(file->GetColumnWidth(6), 2930); // last below first: no entry
    EXPECT_EQ(file->GetColumnFormat(2), 20);
    EXPECT_EQ(file->GetColumnFormat(5), -1);
    EXPECT_EQ(file->GetColumnWidth(9), 5000); // hidden: keeps its width
    EXPECT_EQ(file->GetColumnWidthHiddenIsZero(9), 0);
    EXPECT_EQ(file->GetColumnWidthHiddenIsZero(2), 3000);
    EXPECT_EQ(file->GetColumnWidth(256), 1234);
    EXPECT_EQ(file->GetColumnWidth(300), 2930); // there is no column 299
    EXPECT_EQ(file->GetColumnWidth(-5), 2930);
    EXPECT_EQ(file->Workbook()->GetWorkSheets(0)->Columns().Count(), 3 + 1 + 56);
}

TEST(MergedCells, BoundsOfCells)
{
    auto file = oneSheet(
        mergedCellsRecord({{1, 3, 1, 3}, {10, 11, 0, 0}}) + mergedCellsRecord({{2, 5, 2, 5}}) + mergedCellsRecord({}));
    const auto bounds = [&file](int r, int c) {
        const TXlsCellRange b = file->GetCellMergedBounds(r, c);
        return std::array<int, 4>{b.Left, b.Top, b.Right, b.Bottom};
    };
    EXPECT_EQ(bounds(2, 2), (std::array<int, 4>{2, 2, 4, 4})); // top-left of B2:D4
    EXPECT_EQ(bounds(4, 4), (std::array<int, 4>{2, 2, 4, 4}));
    EXPECT_EQ(bounds(3, 4), (std::array<int, 4>{2, 2, 4, 4})); // the first record wins an overlap
    EXPECT_EQ(bounds(6, 6), (std::array<int, 4>{3, 3, 6, 6})); // second record
    EXPECT_EQ(bounds(12, 1), (std::array<int, 4>{1, 11, 1, 12}));
    EXPECT_EQ(bounds(5, 7), (std::array<int, 4>{7, 5, 7, 5})); // not merged: the cell itself
    EXPECT_EQ(file->Workbook()->GetWorkSheets(0)->Ranges().Count(), 3);
    EXPECT_XLS_MESSAGE(oneSheet(record(0x00E5, u16(2) + u16(1) + u16(2) + u16(1) + u16(2))), "Error reading record");
    // Ranges running on into a CONTINUE record.
    auto continued = oneSheet(
        record(0x00E5, u16(2) + u16(1) + u16(2) + u16(1) + u16(2) + u16(5)) + record(0x003C, u16(6) + u16(5) + u16(6)));
    const TXlsCellRange b = continued->GetCellMergedBounds(7, 7);
    EXPECT_EQ(b.Left, 6);
    EXPECT_EQ(b.Bottom, 7);
}

// Overlapping ranges asked for row by row, backwards and out of order: the
// index finds what a walk over every range in stored order finds.
TEST(MergedCells, IndexAgreesWithAWalkOverEveryRange)
{
    std::mt19937 random(7);
    std::vector<TExcelRange> ranges;
    for (int i = 0; i < 400; ++i) {
        TExcelRange r;
        r.R1 = quint16(random() % 200);
        r.R2 = quint16(r.R1 + random() % (i % 10 == 0 ? 120 : 4));
        r.C1 = quint16(random() % 30);
        r.C2 = quint16(r.C1 + random() % 5);
        ranges.push_back(r);
    }
    TMergedRangeIndex index;
    index.Reset(ranges);
    const auto check = [&](int row, int col) {
        const bool crossed = std::any_of(
            ranges.begin(), ranges.end(), [row](const TExcelRange& r) { return r.R1 <= row && row <= r.R2; });
        ASSERT_EQ(index.CrossesRow(row), crossed) << row;
        const TExcelRange* expected = nullptr;
        for (const TExcelRange& r : ranges)
            if (r.R1 <= row && row <= r.R2 && r.C1 <= col && col <= r.C2) {
                expected = &r;
                break;
            }
        TExcelRange found;
        ASSERT_EQ(index.Find(row, col, found), expected != nullptr) << row << "," << col;
        if (expected) {
            EXPECT_EQ(std::tie(found.R1, found.R2, found.C1, found.C2),
                std::tie(expected->R1, expected->R2, expected->C1, expected->C2))
                << row << "," << col;
        }
    };
    for (int row = 0; row < 340; ++row)
        for (int col = 0; col < 36; ++col)
            check(row, col);
    for (int row = 339; row >= 0; row -= 7)
        check(row, int(random() % 36));
    for (int i = 0; i < 2000; ++i)
        check(int(random() % 340), int(random() % 36));
}

// 65,536 one-row ranges and four over every row, asked for in several
// orders: each question looks at a few ranges, never at the ranges of the
// rows asked before.
TEST(MergedCells, RowsInAnyOrderCostAFewRangesEach)
{
    constexpr int Rows = 65536;
    std::vector<TExcelRange> ranges;
    for (quint16 c = 10; c < 14; ++c)
        ranges.push_back(TExcelRange{0, quint16(Rows - 1), c, c});
    for (int r = 0; r < Rows; ++r)
        ranges.push_back(TExcelRange{quint16(r), quint16(r), 0, 1});
    std::vector<int> ascending(Rows);
    for (int r = 0; r < Rows; ++r)
        ascending[size_t(r)] = r;
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> fromBothEnds;
    for (int r = 0; r < Rows / 2; ++r)
        fromBothEnds.insert(fromBothEnds.end(), {r, Rows - 1 - r});
    std::vector<int> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    const struct {
        const char* name;
        const std::vector<int>& rows;
    } orders[] = {
        {"ascending", ascending}, {"descending", descending}, {"from both ends", fromBothEnds}, {"shuffled", shuffled}};
    for (const auto& order : orders) {
        TMergedRangeIndex index;
        index.Reset(ranges);
        for (const int row : order.rows) {
            ASSERT_TRUE(index.CrossesRow(row)) << order.name << " " << row;
            TExcelRange found;
            ASSERT_TRUE(index.Find(row, 1, found)) << order.name << " " << row;
            ASSERT_EQ(std::tie(found.R1, found.R2), std::tie(row, row)) << order.name;
            ASSERT_TRUE(index.Find(row, 12, found));
            ASSERT_EQ(found.C1, 12);
            ASSERT_FALSE(index.Find(row, 5, found));
        }
        EXPECT_LE(index.Visited(), size_t(3 * 8 * Rows)) << order.name;
    }
}

// 12,000 sheets of one cell, a workbook under 1 MB: each sheet is kept as
// its bytes once read, so the loaded workbook holds little more than its
// file. Only the sheets asked for are read again, each once, and they
// start small.
TEST(WorkbookLoad, ManySheetsOfOneCellStartSmall)
{
    constexpr int Sheets = 12000;
    const QByteArray stream = manySheetsStream(Sheets);
    ASSERT_LT(compoundFileWith(stream).size(), 1024 * 1024);
    const long before = heapInUseKiB();
    auto file = openStream(stream);
    const long after = heapInUseKiB();
    const TSheetList& sections = file->Workbook()->Sheets();
    ASSERT_EQ(sections.Count(), Sheets);
    for (int i = 0; i < Sheets; ++i)
        ASSERT_TRUE(sections.IsKept(i)) << i;
    if (before >= 0) {
        // Per sheet its records, its BOUNDSHEET record and name and the
        // list's entries: about twice its 80 bytes of file. Fixed: the
        // record factory's table (512 KiB, made on the first record read).
        EXPECT_LT(after - before, stream.size() * 2 / 1024 + 1024) << "KiB held by the loaded workbook";
    }

    // The names and the count come from the globals: no sheet is read.
    for (int i = 1; i <= Sheets; i += 97) {
        file->SetActiveSheet(i);
        ASSERT_EQ(file->ActiveSheetName(), QStringLiteral("S%1").arg(i));
    }
    EXPECT_EQ(file->SheetCount(), Sheets);
    EXPECT_EQ(sections.Rebuilt(), 0);

    // Asking a sheet what a viewer asks reads that sheet once, small; the
    // second round of questions reads nothing more.
    const int asked[] = {0, 1, Sheets / 2, Sheets - 1};
    const long beforeAsking = heapInUseKiB();
    for (int round = 0; round < 2; ++round)
        for (const int i : asked) {
            TWorkSheet& sheet = *file->Workbook()->GetWorkSheets(i);
            const TCells& cells = sheet.Cells();
            ASSERT_LE(cells.CellList().MemoryBytes() + cells.RowList().MemoryBytes(), size_t(512))
                << "bytes of the sheet's cell and row tables";
            const TXlsCellRange bounds = sheet.CellMergedBounds(0, 3);
            ASSERT_TRUE(bounds.Left == 3 && bounds.Top == 0 && bounds.Right == 3 && bounds.Bottom == 0);
            ASSERT_FALSE(sheet.RowHasMergedCells(0));
            ASSERT_EQ(sheet.GetColWidth(0), TWorkSheet::DefaultColWidth);
            ASSERT_EQ(sheet.GetColFormat(0), -1);
            ASSERT_EQ(sheet.HLinks().Count(), 0);
            ASSERT_EQ(sheet.Notes().Row(0), nullptr);
        }
    EXPECT_EQ(sections.Rebuilt(), int(std::size(asked)));
    EXPECT_FALSE(sections.IsKept(Sheets / 2));
    EXPECT_TRUE(sections.IsKept(2));
    if (beforeAsking >= 0) {
        EXPECT_LT(heapInUseKiB() - beforeAsking, 64) << "KiB made by asking four sheets";
    }
    // The sheet object itself: the parts a sheet of one cell lacks (columns,
    // ranges, page breaks, links, comments) are not in it.
    EXPECT_LE(sizeof(TWorkSheet), size_t(384));
    file->SetActiveSheet(Sheets);
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(double(Sheets)));
    EXPECT_EQ(file->GetRowHeight(1), 255);
    EXPECT_EQ(sections.Rebuilt(), int(std::size(asked)));
}

TEST(WorkbookLoad, CellsAtTheLastRowCostLittle)
{
    // 2,000 sheets of ~50 bytes, each with a ROW record and a cell at row
    // 65535: every sheet keeps only the rows it uses.
    QStringList names;
    QByteArray sheets;
    for (int i = 0; i < 2000; ++i) {
        names << QStringLiteral("S%1").arg(i);
        sheets += sheet(rowRecord(65535, 300) + numberRecord(65535, 255, i));
    }
    const long before = residentKiB();
    auto file = openStream(globals(names) + sheets);
    const long after = residentKiB();
    ASSERT_EQ(file->Workbook()->Sheets().Count(), 2000);
    if (before >= 0) {
        EXPECT_LT(after - before, 64 * 1024) << "KiB held by the loaded workbook";
    }
    file->SetActiveSheet(2000);
    EXPECT_EQ(file->GetCellValue(65536, 256), QVariant(1999.0));
    EXPECT_FALSE(file->GetCellValue(65535, 256).isValid());
    EXPECT_EQ(file->MaxRow(), 65536);
    EXPECT_EQ(file->MaxCol(), 256);
    EXPECT_TRUE(file->IsEmptyRow(65535));
    EXPECT_FALSE(file->IsEmptyRow(65536));
    EXPECT_EQ(file->Workbook()->GetWorkSheets(1999)->GetRowHeight(65535), 300);
}
