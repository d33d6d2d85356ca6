// Page breaks, hyperlinks, conditional formats and chart record lists as a
// worksheet or chart sheet keeps them after loading.
#include "ExpectMessage.h"
#include "ShapedWorkbooks.h"
#include "WorkbookFixtures.h"
#include "workbook/UExcelRecords.h"
#include "workbook/UXlsSheet.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_fixture;

namespace {

// Writes the entry count the list really has, so a record whose count disagrees with its entries
// has to be built by hand, as the first test does with its last record.
QByteArray pageBreaks(quint16 id, const QList<std::array<quint16, 3>>& entries)
{
    QByteArray body = u16(quint16(entries.size()));
    for (const auto& e : entries)
        body += u16(e[0]) + u16(e[1]) + u16(e[2]);
    return record(id, body);
}

QByteArray condFmt(quint16 rules, const std::array<quint16, 4>& range)
{
    // Body layout: rule count, a flag of 1, the range as the bounds of all ranges, then a range
    // count of 1 and the same range again as the single range of the list.
    return record(0x01B0,
        u16(rules) + u16(1) + u16(range[0]) + u16(range[1]) + u16(range[2]) + u16(range[3]) + u16(1) + u16(range[0])
            + u16(range[1]) + u16(range[2]) + u16(range[3]));
}

// Type and operator bytes, a first formula size of 3, a second of 0, and four zero bytes; the test
// below reads the 3 back as Cce1.
QByteArray cfRule(quint8 type, quint8 op) { return record(0x01B1, u8(type) + u8(op) + u16(3) + u16(0) + u32(0)); }

// Worksheets are indexed from 0 here, while TXLSFile::SetActiveSheet counts from 1.
TWorkSheet& firstSheet(TXLSFile& file) { return *file.Workbook()->GetWorkSheets(0); }

// A horizontal break that counts the copies made of it and the times its
// key is read: the work of putting a list of them in order.
struct CountedBreak {
    // Shared by every instance; a test sets it to zero before the work it measures.
    static inline size_t Work = 0;
    quint16 Row = 0;
    quint16 Col1 = 0;
    quint16 Col2 = 0;
    CountedBreak(quint16 aRow, quint16 aCol1, quint16 aCol2)
        : Row(aRow)
        , Col1(aCol1)
        , Col2(aCol2)
    {
    }
    // Each copy adds one to Work, so moving entries around while sorting is counted.
    CountedBreak(const CountedBreak& other)
        : Row(other.Row)
        , Col1(other.Col1)
        , Col2(other.Col2)
    {
        ++Work;
    }
    CountedBreak& operator=(const CountedBreak& other)
    {
        Row = other.Row;
        Col1 = other.Col1;
        Col2 = other.Col2;
        ++Work;
        return *this;
    }
    // Each read of the row as a key also adds one.
    quint16 Key() const
    {
        ++Work;
        return Row;
    }
};

} // namespace

TEST(SheetRecords, PageBreaksSortedOnePerRowOrColumn)
{
    // Rows 20, 5, 20 and 7 arrive over two records. The second row 20 and the last record, which
    // claims nine entries but holds one, add nothing, so three breaks remain: 5, 7, 20.
    auto file = openStream(globals({"Sheet1"})
        + sheet(pageBreaks(0x001B, {{20, 0, 10}, {5, 0, 255}, {20, 1, 2}}) + pageBreaks(0x001B, {{7, 0, 0}})
            + pageBreaks(0x001A, {}) + pageBreaks(0x001A, {{3, 0, 100}, {1, 0, 100}})
            + record(0x001B, u16(9) + u16(30) + u16(0)))); // claims more than it holds
    TWorkSheet& ws = firstSheet(*file);
    ASSERT_EQ(ws.HPageBreaks().Count(), 3);
    EXPECT_EQ(ws.HPageBreaks()[0].BreakData.Row, 5);
    EXPECT_EQ(ws.HPageBreaks()[1].BreakData.Row, 7);
    EXPECT_EQ(ws.HPageBreaks()[2].BreakData.Row, 20);
    EXPECT_EQ(ws.HPageBreaks()[2].BreakData.Col2, 10); // the first break of row 20 is kept
    ASSERT_EQ(ws.VPageBreaks().Count(), 2);
    // The vertical entries are read as 3 then 1 but are kept in ascending order; BreakData.Col
    // holds each entry's first value.
    EXPECT_EQ(ws.VPageBreaks()[0].BreakData.Col, 1);
    EXPECT_EQ(ws.VPageBreaks()[1].BreakData.Col, 3);
}

// 65,535 breaks, highest row first, in records of 1,370 entries; then the
// same rows again, which are dropped. The list is put in order with work in
// proportion to n log n, not n squared.
TEST(SheetRecords, ManyPageBreaksHighestFirstAreOrderedOnce)
{
    constexpr int Breaks = 65535;
    TPageBreakList<CountedBreak> list;
    CountedBreak::Work = 0;
    for (const quint16 col2 : {quint16(255), quint16(1)}) {
        // Each record holds n rows, counting down from first. The first record holds 65535 down to
        // 64166; after 47 full records first is 1145, so the 48th record holds 1145 down to 1. The
        // second pass repeats the rows with Col2 1.
        for (int first = Breaks; first >= 1; first -= 1370) {
            const int n = std::min(1370, first);
            QByteArray body = u16(quint16(n));
            for (int row = first; row > first - n; --row)
                body += u16(quint16(row)) + u16(0) + u16(col2);
            // Takes the raw record body: a 16-bit count, then three 16-bit values per entry.
            list.AddEntries(reinterpret_cast<const quint8*>(body.constData()), int(body.size()));
        }
    }
    ASSERT_EQ(list.Count(), Breaks);
    // 2n = 131070 entries read and log2(131070) ≈ 17, so at 8 units each the bound is 8 * 131070 *
    // 17 = 17,825,520 copies and key reads.
    EXPECT_LE(CountedBreak::Work, size_t(8) * 2 * Breaks * 17); // 2n entries, log2(2n) = 17
    for (int i = 0; i < Breaks; ++i) {
        ASSERT_EQ(list[i].BreakData.Row, i + 1);
        ASSERT_EQ(list[i].BreakData.Col2, 255) << "the first break read of each row is kept";
    }
    int index = 0;
    // Rows 1 to 65535 are stored in order, so row 300 is at position 299. Row 0 is absent, and
    // Find sets index to 0.
    EXPECT_TRUE(list.Find(300, index));
    EXPECT_EQ(index, 299);
    EXPECT_FALSE(list.Find(0, index));
    EXPECT_EQ(index, 0);

    // The same through a sheet.
    auto file = openStream(pageBreaksStream(Breaks, true));
    const THPageBreakList& sheetBreaks = firstSheet(*file).HPageBreaks();
    ASSERT_EQ(sheetBreaks.Count(), Breaks);
    EXPECT_EQ(sheetBreaks[0].BreakData.Row, 1);
    EXPECT_EQ(sheetBreaks[Breaks - 1].BreakData.Row, Breaks);
}

TEST(SheetRecords, HyperlinksKeepTheirTooltips)
{
    auto file = openStream(globals({"Sheet1"})
        + sheet(record(0x01B8, QByteArray(32, '\0')) + record(0x0800, QByteArray(10, '\0'))
            + record(0x01B8, QByteArray(32, '\1'))));
    const THLinkList& links = firstSheet(*file).HLinks();
    ASSERT_EQ(links.Count(), 2);
    ASSERT_TRUE(links[0]->ToolTip());
    // Each record counts with its 4-byte header: 4 + 32 for the link and 4 + 10 for its tooltip,
    // 50 in all.
    EXPECT_EQ(links[0]->TotalSize(), 4 + 32 + 4 + 10);
    EXPECT_FALSE(links[1]->ToolTip());
    EXPECT_FALSE(links.Sorted);
}

TEST(SheetRecords, ConditionalFormatsWithTheirRules)
{
    auto file = openStream(globals({"Sheet1"})
        + sheet(mergedCellsRecord({{1, 2, 1, 3}}) + condFmt(2, {1, 2, 1, 3}) + cfRule(1, 5) + cfRule(2, 0)
            + numberRecord(1, 1, 4)));
    TWorkSheet& ws = firstSheet(*file);
    // The merged-cells record and the conditional format share one range list, the merged one
    // first.
    ASSERT_EQ(ws.Ranges().Count(), 2);
    auto* cf = dynamic_cast<TCondFmt*>(ws.Ranges().GetItems(1));
    ASSERT_TRUE(cf);
    EXPECT_EQ(cf->Flag, 1);
    EXPECT_EQ(cf->AllRange.C2, 3);
    EXPECT_EQ(cf->RangeValuesList.Count(), 1);
    ASSERT_EQ(cf->CFs.Count(), 2);
    EXPECT_EQ(cf->CFs.GetItems(0)->Op, 5);
    EXPECT_EQ(cf->CFs.GetItems(0)->Cce1, 3);
    EXPECT_EQ(cf->CFs.GetItems(1)->CfType, 2);
    // The merged bounds skip the conditional format over the same cells.
    const TXlsCellRange merged = ws.CellMergedBounds(2, 2);
    EXPECT_EQ(merged.Left, 1);
    EXPECT_EQ(merged.Right, 3);
    file->SetActiveSheet(1);
    EXPECT_EQ(file->GetCellValue(2, 2), QVariant(4.0));

    // The format claims two rules but only one follows before a NUMBER record.
    EXPECT_XLS_MESSAGE(
        openStream(globals({"Sheet1"}) + sheet(condFmt(2, {0, 0, 0, 0}) + cfRule(1, 1) + numberRecord(0, 0, 1))),
        "Invalid conditional format record");
    // A body of four bytes is shorter than one range needs.
    EXPECT_XLS_MESSAGE(
        openStream(globals({"Sheet1"}) + sheet(record(0x01B0, u16(1) + u16(0)))), "Error reading record");
}

TEST(SheetRecords, ChartListKeepsItsSeriesLinks)
{
    // The first byte comes back as the cached record's Flags, so ids 1, 2, 3 identify the records
    // in the cache.
    auto ai = [](quint8 id) { return record(0x1051, u8(id) + u8(0) + u16(0) + u16(0) + u16(0)); };
    auto file = openStream(
        globals({"Chart"}) + sheet(record(0x1033, {}) + ai(1) + ai(2) + record(0x1034, {}) + ai(3), 0x0020));
    auto* chart = dynamic_cast<TXlChart*>(file->Workbook()->Sheets()[0]);
    ASSERT_TRUE(chart);
    const TChartAIRecordCache& cache = chart->ChartRecords().AICache();
    ASSERT_EQ(cache.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache[i]->Flags, i + 1);
    EXPECT_EQ(chart->ChartRecords().Count(), 5);
}
