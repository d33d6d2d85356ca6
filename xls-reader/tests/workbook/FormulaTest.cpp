// Formula records: cached results, shared formulas, array and table links,
// defined names.
#include "ExpectMessage.h"
#include "workbook/UExcelRecords.h"
#include "formulas/UXlsFormula.h"
#include "WorkbookFixtures.h"
#include "WorkbookStream.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_fixture;
using xls_test::makeRecordAs;

namespace {

QByteArray special(quint8 kind, quint8 value)
{
    return u8(kind) + u8(0) + u8(value) + QByteArray(3, '\0') + u16(0xFFFF);
}
QByteArray tExp(quint16 row, quint16 col) { return u8(0x01) + u16(row) + u16(col); }
QByteArray refN(qint16 rowOffset, qint8 colOffset)
{
    return u8(0x4C) + u16(quint16(rowOffset)) + u16(quint16(0xC000 | quint8(colOffset)));
}
QByteArray shrFmla(quint16 r1, quint16 r2, quint8 c1, quint8 c2, const QByteArray& tokens)
{
    return record(0x04BC, u16(r1) + u16(r2) + u8(c1) + u8(c2) + u8(0) + u8(3) + u16(quint16(tokens.size())) + tokens);
}

std::unique_ptr<TXLSFile> oneSheet(const QByteArray& records)
{
    auto file = openStream(globals({"Sheet1"}) + sheet(records));
    file->SetActiveSheet(1);
    return file;
}

QByteArray tokensOf(const TFormulaRecord* formula)
{
    const std::vector<quint8> data = formula->FormulaData();
    return QByteArray(
        reinterpret_cast<const char*>(data.data()) + TFormulaRecord::TokensOffset, GetWord(data.data(), 20));
}

} // namespace

TEST(FormulaValues, CachedResults)
{
    auto file = oneSheet(formulaRecord(0, 0, numberResult(2.5), u8(0x1F) + f64(2.5))
        + formulaRecord(1, 0, special(0, 0), u8(0x17) + u8(3) + u8(0) + "abc") + record(0x0207, biffString("abc"))
        + formulaRecord(2, 0, special(1, 1), u8(0x1D) + u8(1))
        + formulaRecord(3, 0, special(2, 0x07), u8(0x1C) + u8(0x07)) + formulaRecord(4, 0, special(3, 0), {})
        + formulaRecord(5, 0, special(2, 0x63), {}) + formulaRecord(6, 0, special(0, 0), {}));
    EXPECT_EQ(file->GetCellValue(1, 1), QVariant(2.5));
    EXPECT_EQ(file->GetCellValue(2, 1), QVariant("abc"));
    EXPECT_EQ(file->GetCellValue(3, 1), QVariant(true));
    EXPECT_EQ(file->GetCellValue(4, 1), QVariant("#DIV/0!"));
    EXPECT_FALSE(file->GetCellValue(5, 1).isValid());         // an empty result
    EXPECT_FALSE(file->GetCellValue(6, 1).isValid());         // an unknown error code
    EXPECT_EQ(file->GetCellValue(7, 1), QVariant(QString())); // text without its STRING record
    auto* cells = &file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_TRUE(cells->GetValue(0, 0).IsFormula);
    EXPECT_EQ(cells->GetValue(0, 0).XF, 15);
}

TEST(SharedFormulas, ExpandedForEachCell)
{
    // =A1+B1 in C1, shared by C1:C3; $A$1 * 2 in D1, shared by D1:D2.
    const QByteArray absolute = u8(0x44) + u16(0) + u16(0) + u8(0x1E) + u16(2) + u8(0x05);
    auto file = oneSheet(formulaRecord(0, 2, numberResult(0), tExp(0, 2))
        + shrFmla(0, 2, 2, 2, refN(0, -2) + refN(0, -1) + u8(0x03)) + formulaRecord(1, 2, numberResult(0), tExp(0, 2))
        + formulaRecord(2, 2, numberResult(0), tExp(0, 2)) + formulaRecord(0, 3, numberResult(0), tExp(0, 3))
        + shrFmla(0, 1, 3, 3, absolute) + formulaRecord(1, 3, numberResult(0), tExp(0, 3))
        + formulaRecord(5, 5, numberResult(0), tExp(9, 9)));
    auto& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    for (quint16 r = 0; r < 3; ++r) {
        const TFormulaRecord* f = cells.GetFormulaRecord(r, 2);
        ASSERT_TRUE(f);
        // tRef to (r, 0) and (r, 1), relative bits kept; the column words
        // took the cell's column (2) on top of the offsets -2 and -1.
        EXPECT_EQ(tokensOf(f), u8(0x44) + u16(r) + u16(0xC100) + u8(0x44) + u16(r) + u16(0xC101) + u8(0x03)) << r;
        EXPECT_EQ(f->FormulaData().size(), 22u + 11);
    }
    EXPECT_EQ(tokensOf(cells.GetFormulaRecord(1, 3)), absolute);
    // A tExp whose cell has no shared formula keeps its token.
    EXPECT_EQ(tokensOf(cells.GetFormulaRecord(5, 5)), tExp(9, 9));
}

TEST(SharedFormulas, TextOfEachCellFromTheCompactCellAndFromItsRecord)
{
    // C1:C3 share =A+B, D1:D2 =SUM(A,B,C), E1 holds =7 itself; read in
    // turns, then again once C2 has its record made.
    const QByteArray sum = refN(0, -3) + refN(0, -2) + refN(0, -1) + u8(0x42) + u8(3) + u16(4);
    auto file = oneSheet(formulaRecord(0, 2, numberResult(0), tExp(0, 2))
        + shrFmla(0, 2, 2, 2, refN(0, -2) + refN(0, -1) + u8(0x03)) + formulaRecord(0, 3, numberResult(0), tExp(0, 3))
        + shrFmla(0, 1, 3, 3, sum) + formulaRecord(0, 4, numberResult(7), u8(0x1E) + u16(7))
        + formulaRecord(1, 2, numberResult(0), tExp(0, 2)) + formulaRecord(1, 3, numberResult(0), tExp(0, 3))
        + formulaRecord(2, 2, numberResult(0), tExp(0, 2)));
    auto& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    const struct {
        int row, col;
        const char* text;
    } reads[] = {{0, 3, "=SUM(A1,B1,C1)"}, {0, 2, "=A1+B1"}, {0, 4, "=7"}, {1, 3, "=SUM(A2,B2,C2)"}, {1, 2, "=A2+B2"},
        {2, 2, "=A3+B3"}, {1, 3, "=SUM(A2,B2,C2)"}};
    for (const auto& read : reads)
        EXPECT_EQ(cells.GetFormula(read.row, read.col), read.text) << read.row << "," << read.col;
    ASSERT_TRUE(cells.GetFormulaRecord(1, 2));
    EXPECT_EQ(cells.GetFormula(1, 2), "=A2+B2");
    EXPECT_EQ(cells.GetFormula(0, 3), "=SUM(A1,B1,C1)");
    EXPECT_EQ(cells.GetFormula(1, 2), "=A2+B2");
}

TEST(SharedFormulas, AreasThreeDAndStrings)
{
    // tAreaN (both corners relative), tArea3d with a relative last row,
    // a string and a CHOOSE jump table stepped over.
    const QByteArray tokens = u8(0x2D) + u16(0xFFFF) + u16(1) + u16(0xC0FF) + u16(0xC000) + u8(0x3B) + u16(0) + u16(0)
        + u16(4) + u16(0x0000) + u16(0x8001) + u8(0x17) + u8(2) + u8(1) + u16(0x41) + u16(0x42) + u8(0x19) + u8(0x04)
        + u16(1) + u16(2) + u16(4) + u8(0x16);
    auto formula = makeRecordAs<TFormulaRecord>(
        0x0006, cell(10, 20) + numberResult(0) + u16(0) + u32(0) + u16(5) + tExp(10, 20));
    const QByteArray body = u16(10) + u16(12) + u8(20) + u8(20) + u8(0) + u8(3) + u16(quint16(tokens.size())) + tokens;
    formula->MixShared(reinterpret_cast<const quint8*>(body.constData()), int(body.size()));
    const QByteArray expected = u8(0x25) + u16(9) + u16(11) + u16(0xC113) + u16(0xC014) + u8(0x3B) + u16(0) + u16(0)
        + u16(14) + u16(0x0000) + u16(0x8001) + tokens.mid(20);
    EXPECT_EQ(tokensOf(formula.get()), expected);
}

TEST(SharedFormulas, MemoryTokensSteppedOverOthersKeepTheCell)
{
    // tMemArea (0x26) and the value and array classes of tMemFunc (0x49,
    // 0x69) have fixed sizes: the shared formula expands around them.
    const QByteArray memory = u8(0x26) + u32(0) + u16(0) + u8(0x49) + u16(0) + u8(0x69) + u16(0) + refN(0, -1);
    auto file = oneSheet(formulaRecord(1, 2, numberResult(4), tExp(1, 2)) + shrFmla(1, 2, 2, 2, memory));
    auto& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_EQ(tokensOf(cells.GetFormulaRecord(1, 2)), memory.left(13) + u8(0x44) + u16(1) + u16(0xC101));
    EXPECT_EQ(cells.GetValue(1, 2).Value, 4.0);
    // An id the walk does not know leaves the formula unexpanded (the cell
    // keeps its cached result) instead of refusing the workbook.
    for (quint8 id : {quint8(0x1A), quint8(0x18), quint8(0x80)}) {
        auto formula = makeRecordAs<TFormulaRecord>(
            0x0006, cell(0, 0) + numberResult(0) + u16(0) + u32(0) + u16(5) + tExp(0, 0));
        const QByteArray body = QByteArray(8, '\0') + u16(1) + u8(id);
        formula->MixShared(reinterpret_cast<const quint8*>(body.constData()), int(body.size()));
        EXPECT_EQ(tokensOf(formula.get()), tExp(0, 0)) << int(id);
    }
    // A token cut short by the end of the array.
    auto cut
        = makeRecordAs<TFormulaRecord>(0x0006, cell(0, 0) + numberResult(0) + u16(0) + u32(0) + u16(5) + tExp(0, 0));
    const QByteArray body = QByteArray(8, '\0') + u16(3) + u8(0x44) + u16(0);
    EXPECT_XLS_MESSAGE(
        cut->MixShared(reinterpret_cast<const quint8*>(body.constData()), int(body.size())), "Error reading record");
    try {
        throw ETokenException(0x26);
    } catch (const EExcelException& e) {
        EXPECT_EQ(e.message(), "Error reading formula, Token Id: 0x26 is not supported");
    }
}

TEST(FormulaLinks, ArrayAndTableRecords)
{
    const QByteArray array = record(0x0221, u16(0) + u16(1) + u8(0) + u8(1) + u16(0) + u32(0) + u16(0));
    const QByteArray table = record(0x0236, QByteArray(16, '\1'));
    auto file = oneSheet(formulaRecord(0, 0, numberResult(1), tExp(0, 0)) + array
        + formulaRecord(0, 1, numberResult(1), tExp(0, 0)) + formulaRecord(1, 1, numberResult(1), tExp(0, 0))
        + formulaRecord(4, 4, numberResult(1), u8(0x02) + u16(4) + u16(4)) + table + numberRecord(5, 5, 1));
    auto& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_EQ(cells.ArrayFormula(0, 0).DataSize(), 14);
    EXPECT_EQ(cells.TableFormula(4, 4).DataSize(), 16);
    EXPECT_FALSE(cells.GetFormulaRecord(1, 1)->ArrayRecord()); // only the top-left cell holds it
    EXPECT_XLS_MESSAGE(cells.ArrayFormula(1, 1), "Formula at Row 1, column 1 is not supported. Token Id: 0x 1");
    EXPECT_XLS_MESSAGE(cells.TableFormula(0, 0), "Formula at Row 0, column 0 is not supported. Token Id: 0x 2");
    EXPECT_XLS_MESSAGE(cells.ArrayFormula(5, 5), "Can't find Shared Formula");
    EXPECT_XLS_MESSAGE(cells.ArrayFormula(2, 2), "Can't find Shared Formula");
    EXPECT_XLS_MESSAGE(cells.ArrayFormula(6, 0), "Invalid Row (6)");
    EXPECT_XLS_MESSAGE(cells.ArrayFormula(0, 256), "Invalid Column (256)");
}

TEST(FormulaCells, RecordMadeOnDemandKeepsWhatFollowedTheFormula)
{
    // A text result, then an ARRAY that comes after the STRING record (not
    // directly after the FORMULA); a formula with a CONTINUE is kept whole.
    const QByteArray array
        = record(0x0221, u16(0) + u16(0) + u8(0) + u8(0) + u16(0) + u32(0) + u16(3) + u8(0x1E) + u16(7));
    auto file = oneSheet(formulaRecord(0, 0, special(0, 0), tExp(0, 0)) + record(0x0207, biffString("abc")) + array
        + formulaRecord(1, 0, numberResult(4), u8(0x1E) + u16(4)) + record(0x003C, u8(0)));
    auto& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_EQ(cells.GetValue(0, 0).Value, QVariant("abc"));
    EXPECT_EQ(cells.GetFormula(0, 0), "{=7}"); // reaches the ARRAY through the record made for the cell
    TFormulaRecord* made = cells.GetFormulaRecord(0, 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made, cells.GetFormulaRecord(0, 0)); // made once
    EXPECT_EQ(made->GetValue(), QVariant("abc"));
    EXPECT_EQ(made->ArrayRecord()->DataSize(), 17);
    EXPECT_EQ(cells.GetValue(0, 0).Value, QVariant("abc"));
    EXPECT_TRUE(cells.GetValue(0, 0).IsFormula);
    ASSERT_TRUE(cells.GetFormulaRecord(1, 0));
    EXPECT_TRUE(cells.GetFormulaRecord(1, 0)->Continue());
    EXPECT_EQ(cells.GetFormula(1, 0), "=4");
    EXPECT_EQ(cells.GetValue(1, 0).Value, QVariant(4.0));
    // A body too short for its cached result and token length.
    EXPECT_XLS_MESSAGE(
        oneSheet(record(0x0006, cell(0, 0) + numberResult(1) + u16(0) + u32(0))), "Record with ID 0x6 is invalid");
}

TEST(FormulaRecords, SizeWithItsTextResult)
{
    auto formula = makeRecordAs<TFormulaRecord>(0x0006, cell(0, 0) + special(0, 0) + u16(0) + u32(0) + u16(0));
    EXPECT_EQ(formula->TotalSize(), 4 + 22 + 4 + 3); // an empty text still has its STRING record
    formula->SetFormulaValue(QString(9000, 'x'));
    // 9003 bytes: 8219 in the STRING record, 784 in one CONTINUE with the option byte again.
    EXPECT_EQ(formula->TotalSize(), 4 + 22 + 4 + 8219 + 4 + 784 + 1);
    auto number = makeRecordAs<TFormulaRecord>(0x0006, cell(0, 0) + numberResult(1) + u16(0) + u32(0) + u16(0));
    number->SetArrayRecord(makeRecordAs<TArrayRecord>(0x0221, QByteArray(14, '\0')));
    EXPECT_EQ(number->TotalSize(), 4 + 22 + 4 + 14);
}

TEST(NameRecords, NameAndSheet)
{
    const QString wide = QString::fromUtf16(u"\u540D\u524D");
    auto local = makeRecordAs<TNameRecord>(0x0018,
        u16(0) + u8(0) + u8(2) + u16(0) + u16(0) + u16(2) + QByteArray(4, '\0') + u8(1) + xls_test::chars(wide, true));
    EXPECT_EQ(local->Name(), wide);
    EXPECT_EQ(local->RangeSheet(), 1);
    auto global = makeRecordAs<TNameRecord>(
        0x0018, u16(0x20) + u8(0) + u8(1) + u16(0) + u16(0) + u16(0) + QByteArray(4, '\0') + u8(0) + u8(0x06));
    EXPECT_EQ(global->Name(), QString(QChar(6))); // a built-in name: its code
    EXPECT_EQ(global->RangeSheet(), -1);
    auto shortName = makeRecordAs<TNameRecord>(
        0x0018, u16(0) + u8(0) + u8(9) + u16(0) + u16(0) + u16(0) + QByteArray(4, '\0') + u8(0) + "abc");
    EXPECT_XLS_MESSAGE(shortName->Name(), "Error reading record");
}

TEST(SharedFormulas, ManyCellsShareOneLongFormulaWithoutCopies)
{
    // 20,000 cells share one shared formula of about 8 KB (1,600 relative
    // references): each cell expands it only when its tokens are asked for.
    QByteArray tokens;
    for (int i = 0; i < 1600; ++i)
        tokens += refN(0, -1);
    QByteArray records = formulaRecord(0, 1, numberResult(1), tExp(0, 1)) + shrFmla(0, 19999, 1, 1, tokens);
    for (quint16 r = 1; r < 20000; ++r)
        records += formulaRecord(r, 1, numberResult(r + 1), tExp(0, 1));
    const long before = residentKiB();
    auto file = oneSheet(records);
    const long after = residentKiB();
    if (before >= 0) {
        EXPECT_LT(after - before, 32 * 1024) << "KiB held by the loaded workbook";
    }
    auto& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_EQ(cells.GetValue(19999, 1).Value, 20000.0);
    const QByteArray last = tokensOf(cells.GetFormulaRecord(19999, 1));
    ASSERT_EQ(last.size(), tokens.size());
    EXPECT_EQ(last.left(5), u8(0x44) + u16(19999) + u16(0xC100)); // tRef to the cell on its left
    EXPECT_EQ(cells.GetFormulaRecord(19999, 1)->DataSize(), 27);  // the cell keeps its tExp
}
