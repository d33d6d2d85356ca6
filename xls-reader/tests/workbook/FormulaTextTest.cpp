// Formula tokens to text: token sequences of every kind and the texts they
// read as, through a real workbook (names, sheet prefixes, array and table
// formulas are looked up in it).
#include "ExpectMessage.h"
#include "WorkbookFixtures.h"
#include "WorkbookStream.h"
#include "workbook/UExcelRecords.h"
#include "formulas/UFormulaContext.h"
#include "formulas/UXlsFormula.h"
#include "formulas/UXlsFormulaParser.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace xls;
using namespace xls_fixture;

namespace {

// Builds a reference token: the row word, then a column word whose top two bits are relative
// flags. With neither flag set the text is absolute, so ref(0,0) reads $A$1. With 0x8000 alone
// only the row is relative, so ref(0,0x8000) reads $A1.
QByteArray ref(quint16 row, quint16 colWord) { return u8(0x44) + u16(row) + u16(colWord); }
// Takes the column as a byte and ORs in both flags, so row and column are both relative: rel(0,2)
// reads C1.
QByteArray rel(quint16 row, quint8 col) { return ref(row, quint16(col | 0xC000)); }
// Builds an area token with both rows first, then both column words, each column word carrying the
// same flags as in ref. Rows 0 to 0xFFFF with relative columns read as whole columns (A:C).
// Columns 0 to 0xFF read as whole rows (1:3, or $1:$3 when the row flags are clear).
QByteArray area(quint16 r1, quint16 r2, quint16 c1, quint16 c2)
{
    return u8(0x25) + u16(r1) + u16(r2) + u16(c1) + u16(c2);
}
// Builds a call with an argument count and a function index. In these cases index 4 reads as SUM,
// 1 as IF and 100 as CHOOSE. Index 255 calls the name pushed before the arguments, as MYADDIN
// shows.
QByteArray funcVar(quint8 count, quint16 index) { return u8(0x42) + u8(count) + u16(index); }
// Builds a call whose argument count is fixed by the function, so only the index is written: 19
// reads PI() with no operand and 24 reads ABS with one.
QByteArray func(quint16 index) { return u8(0x41) + u16(index); }
// Builds a whitespace token. Kind chooses where the blanks go and count how many. Per the cases,
// kind 0 puts spaces before the next item, 1 a carriage return, 2 spaces before an opening
// parenthesis and 4 a space before the closing one.
QByteArray space(quint8 kind, quint8 count) { return u8(0x19) + u8(0x40) + u8(kind) + u8(count); }
// Builds an eight-byte double. Its text switches to E notation at large and small magnitudes: 1e20
// reads 1E20 and 1e-5 reads 1E-5, while 0.1 stays 0.1.
QByteArray number(double v) { return u8(0x1F) + f64(v); }

// Globals with names and external references: sheets Sheet1 and Data, a
// local book, an add-in book with one function and another workbook.
QByteArray referenceGlobals()
{
    // Each EXTERNSHEET triple is (book, first sheet, last sheet). Reference 0 is Data in the local
    // book and reference 1 is Sheet1:Data. Reference 2 is the add-in, whose name 1 is MYADDIN.
    // Reference 3 is sheet 0 of the other book, which reads as 'C:\[Prices.xls]Data'!.
    return localSupBook(2) + addInSupBook() + externName("MYADDIN")
        + externalSupBook(QString(QChar(1)) + QChar(1) + "C" + "Prices.xls", {"Data"})
        + externSheet({{0, 1, 1}, {0, 0, 1}, {1, 0xFFFE, 0xFFFE}, {2, 0, 0}}) + nameRecord("Total");
}

// The text of one formula at A1; extra data of the tokens after them.
QString textOf(const QByteArray& tokens, const QByteArray& extra = {})
{
    // The record holds cell A1, a cached number, an option word, a zeroed 32-bit field, the token
    // length and the tokens. Extra is appended after the counted length, which is where array
    // constants and range lists are read from. The second, empty sheet exists only so the book has
    // the Data sheet the references point at.
    auto file = openStream(globals({"Sheet1", "Data"}, {}, referenceGlobals())
        + sheet(record(
            0x0006, cell(0, 0) + numberResult(0) + u16(0) + u32(0) + u16(quint16(tokens.size())) + tokens + extra))
        + sheet({}));
    // Sheets count from 1 and cells from (1,1), while the record above counts rows and columns
    // from 0.
    file->SetActiveSheet(1);
    return file->GetCellFormula(1, 1);
}

} // namespace

TEST(FormulaText, TokensOfEveryKind)
{
    // Each case gives the tokens, the data that follows them and the expected text. The text also
    // labels a failing case.
    const struct {
        QByteArray tokens;
        QByteArray extra;
        const char* text;
    } cases[] = {
        {rel(0, 0) + rel(0, 1) + u8(0x03), {}, "=A1+B1"},
        {ref(0, 0) + ref(0, 1) + u8(0x03), {}, "=$A$1+$B$1"},
        {ref(0, 0x8000) + ref(0, 0x8001) + u8(0x03), {}, "=$A1+$B1"},
        {rel(0, 0) + rel(0, 1) + u8(0x04) + rel(0, 2) + u8(0x05) + u8(0x15), {}, "=(A1-B1*C1)"},
        {rel(0, 0) + rel(0, 1) + u8(0x07) + rel(0, 2) + u8(0x08), {}, "=A1^B1&C1"},
        {rel(0, 0) + rel(0, 1) + u8(0x0A), {}, "=A1<=B1"},
        {rel(0, 0) + rel(0, 1) + u8(0x0E) + rel(0, 2) + u8(0x10), {}, "=A1<>B1,C1"},
        {area(0, 0xFFFF, 0xC000, 0xC002) + funcVar(1, 4), {}, "=SUM(A:C)"},
        {area(0, 2, 0x8000, 0x80FF) + funcVar(1, 4), {}, "=SUM(1:3)"},
        {area(0, 2, 0, 0xFF) + funcVar(1, 4), {}, "=SUM($1:$3)"},
        {area(0, 0xFFFF, 0, 0xFF), {}, "=$1:$65536"},
        {area(1, 2, 0xC000, 0xC001), {}, "=A2:B3"},
        {rel(0, 0) + rel(0, 1) + space(0, 1) + u8(0x03), {}, "=A1 +B1"},
        {rel(0, 0) + space(2, 2) + u8(0x15), {}, "=  (A1)"},
        {rel(0, 0) + space(4, 1) + u8(0x15), {}, "=(A1 )"},
        {rel(0, 0) + rel(0, 1) + space(1, 1) + u8(0x03), {}, "=A1\r+B1"},
        {u8(0x17) + u8(5) + u8(0) + "a\"b\"c", {}, "=\"a\"\"b\"\"c\""},
        {number(0.1), {}, "=0.1"},
        {number(1e20), {}, "=1E20"},
        {number(1e-5), {}, "=1E-5"},
        {number(-2.5), {}, "=-2.5"},
        {u8(0x1E) + u16(65535), {}, "=65535"},
        {u8(0x1D) + u8(1), {}, "=TRUE"},
        {u8(0x1C) + u8(0x07), {}, "=#DIV/0!"},
        {u8(0x1C) + u8(0x99), {}, "=#UNKNOWN!"},
        {u8(0x60) + QByteArray(7, '\0'),
            u8(1) + u16(1) + u8(1) + f64(1) + u8(1) + f64(2) + u8(1) + f64(3) + u8(1) + f64(4), "={1,2;3,4}"},
        {u8(0x60) + QByteArray(7, '\0'),
            u8(2) + u16(0) + u8(2) + u16(2) + u8(0) + "ab" + u8(4) + u8(1) + QByteArray(7, '\0') + u8(16) + u8(0x2A)
                + QByteArray(7, '\0'),
            "={\"ab\",TRUE,#N/A}"},
        {rel(0, 0) + rel(0, 1) + rel(0, 2) + funcVar(3, 1), {}, "=IF(A1,B1,C1)"},
        {rel(0, 0) + u8(0x16) + rel(0, 2) + funcVar(3, 1), {}, "=IF(A1,,C1)"},
        {func(19), {}, "=PI()"},
        {rel(0, 0) + rel(0, 1) + rel(0, 2) + funcVar(2, 4) + func(19) + funcVar(3, 1), {}, "=IF(A1,SUM(B1,C1),PI())"},
        {rel(0, 0) + rel(0, 1) + space(0, 2) + funcVar(2, 4), {}, "=  SUM(A1,B1)"},
        {rel(0, 0) + func(24), {}, "=ABS(A1)"},
        {rel(0, 0) + u8(0x19) + u8(0x10) + u16(0), {}, "=SUM(A1)"},
        {rel(0, 0) + u8(0x19) + u8(0x04) + u16(1) + u16(4) + u16(8) + rel(0, 1) + funcVar(2, 100), {},
            "=CHOOSE(A1,B1)"},
        {rel(0, 0) + u8(0x12) + rel(0, 1) + u8(0x13) + u8(0x03) + u8(0x14), {}, "=+A1+-B1%"},
        {u8(0x23) + u16(1) + u16(0), {}, "=Total"},
        {u8(0x39) + u16(2) + u16(1) + u16(0) + rel(0, 0) + funcVar(2, 255), {}, "=MYADDIN(A1)"},
        {u8(0x39) + u16(2) + u16(1) + u16(0) + funcVar(1, 255), {}, "=MYADDIN()"},
        {u8(0x3A) + u16(0) + u16(0) + u16(0xC000), {}, "='Data'!A1"},
        {u8(0x3A) + u16(1) + u16(4) + u16(2), {}, "='Sheet1:Data'!$C$5"},
        {u8(0x3A) + u16(3) + u16(0) + u16(0), {}, "='C:\\[Prices.xls]Data'!$A$1"},
        {u8(0x3B) + u16(0) + u16(0) + u16(0xFFFF) + u16(0) + u16(2), {}, "='Data'!$A$1:$C$65536"},
        {u8(0x2A) + u32(0), {}, "=#REF!"},
        {u8(0x6B) + QByteArray(8, '\0'), {}, "=#REF!"},
        {u8(0x3C) + QByteArray(6, '\0'), {}, "=#REF!"},
        {u8(0x26) + u32(0) + u16(0) + rel(0, 0), u16(1) + QByteArray(8, '\0'), "=A1"},
        {u8(0x29) + u16(5) + rel(0, 0), {}, "=A1"},
    };
    // Each case opens its own workbook, so a case that throws cannot disturb the next one.
    for (const auto& c : cases)
        EXPECT_EQ(textOf(c.tokens, c.extra), QString::fromUtf8(c.text)) << c.text;
}

TEST(FormulaText, SheetNameWithApostropheStaysOneQuotedName)
{
    // A 3-D area through reference 0, rows 0 to 1 and relative columns 0 to 1, reads A1:B2 on the
    // sheet Bob's.
    const QByteArray tokens = u8(0x3B) + u16(0) + u16(0) + u16(1) + u16(0xC000) + u16(0xC001);
    auto file = openStream(globals({"Sheet1", "Bob's"}, {}, localSupBook(2) + externSheet({{0, 1, 1}}))
        + sheet(record(0x0006, cell(0, 0) + numberResult(0) + u16(0) + u32(0) + u16(quint16(tokens.size())) + tokens))
        + sheet({}));
    file->SetActiveSheet(1);
    // The apostrophe inside the quoted sheet name is doubled, so the prefix stays one name.
    EXPECT_EQ(file->GetCellFormula(1, 1), "='Bob''s'!A1:B2");
}

TEST(FormulaText, LongFormula)
{
    // Longer than a formula usually is: (SUM(A1,A2,...,A120))+1 with a
    // blank before the last operator.
    QByteArray tokens;
    QString arguments;
    for (quint16 r = 0; r < 120; ++r) {
        tokens += rel(r, 0);
        arguments += (r ? "," : "") + QStringLiteral("A%1").arg(r + 1);
    }
    // funcVar(120,4) pops all 120 references as SUM's arguments. Then 0x15 wraps the call in
    // parentheses, 0x1E pushes the integer 1, and the kind 0 space puts one blank before the final
    // addition.
    tokens += funcVar(120, 4) + u8(0x15) + u8(0x1E) + u16(1) + space(0, 1) + u8(0x03);
    EXPECT_EQ(textOf(tokens), "=(SUM(" + arguments + ")) +1");
}

TEST(FormulaText, ArrayAndTableFormulasInBraces)
{
    const QByteArray arrayTokens = area(0, 1, 0xC000, 0xC001) + u8(0x1E) + u16(2) + u8(0x05) + funcVar(1, 4);
    // An array record for rows 0 to 1 and columns 0 to 1 (A1:B2). Both A1 and B2 link to it and
    // read its text in braces.
    const QByteArray array = record(
        0x0221, u16(0) + u16(1) + u8(0) + u8(1) + u16(0) + u32(0) + u16(quint16(arrayTokens.size())) + arrayTokens);
    // This token points at row 0, column 0, the anchor shared by the array and the cell at A7.
    const QByteArray exp = u8(0x01) + u16(0) + u16(0);
    // The table record is anchored by the formula at E5, whose token names (4,4). Its text is
    // built from the record alone, as {=TABLE($B$1,)}.
    const QByteArray table
        = record(0x0236, u16(4) + u16(5) + u8(4) + u8(4) + u16(0) + u16(0) + u16(0x0001) + u16(0) + u16(0));
    auto file = openStream(globals({"Sheet1"})
        + sheet(formulaRecord(0, 0, numberResult(1), exp) + array + formulaRecord(1, 1, numberResult(1), exp)
            + formulaRecord(4, 4, numberResult(1), u8(0x02) + u16(4) + u16(4)) + table
            + formulaRecord(6, 0, numberResult(1), exp)));
    file->SetActiveSheet(1);
    EXPECT_EQ(file->GetCellFormula(1, 1), "{=SUM(A1:B2*2)}");
    EXPECT_EQ(file->GetCellFormula(2, 2), "{=SUM(A1:B2*2)}");
    EXPECT_EQ(file->GetCellFormula(5, 5), "{=TABLE($B$1,)}");
    // C3 holds no formula record, so its text is empty rather than an error.
    EXPECT_EQ(file->GetCellFormula(3, 3), "");
}

TEST(FormulaText, SharedFormulaTextAsForItsExpandedTokens)
{
    // Cells linked to a shared formula have their text read from it in
    // place; it must be the text of the tokens expanded for each cell.
    // Relative offsets, plain references with relative flags, areas (whole
    // columns among them), 3-D references, and a memory token whose range
    // list follows the tokens.
    const QByteArray refN = u8(0x4C) + u16(1) + u16(0xC0FF); // one row down, one column left
    // A relative area with row offsets 0 and 2. Its first column word is a relative offset of 0.
    // Its second has only the row flag, so column B stays fixed: in D3 it reads D3:$B5.
    const QByteArray areaN = u8(0x2D) + u16(0) + u16(2) + u16(0xC000) + u16(0x8001);
    const struct {
        QByteArray tokens;
        QByteArray extra;
        const char* firstText; // in D3
    } cases[] = {
        {refN + areaN + funcVar(2, 4), {}, "=SUM(C4,D3:$B5)"},
        {rel(0, 0) + ref(0, 0) + u8(0x03) + area(0, 0xFFFF, 0x4000, 0x4002) + u8(0x05), {}, "=D3+$A$1*D:F"},
        {u8(0x2D) + u16(0) + u16(0xFFFF) + u16(0x4000) + u16(0x4002), {}, "=D:F"},
        {u8(0x3A) + u16(0) + u16(0) + u16(0xC000) + u8(0x3B) + u16(0) + u16(1) + u16(3) + u16(0x4000) + u16(0x8002)
                + u8(0x03),
            {}, "='Data'!D3+'Data'!D$2:$C6"},
        {u8(0x26) + u32(0) + u16(6) + refN, u16(1) + QByteArray(8, '\0'), "=C4"},
    };
    for (const auto& c : cases) {
        // The shared record spans rows 2 to 5 and columns 3 to 4, which covers D3 at (2,3) and E6
        // at (5,4).
        const QByteArray shared
            = u16(2) + u16(5) + u8(3) + u8(4) + u8(0) + u8(2) + u16(quint16(c.tokens.size())) + c.tokens + c.extra;
        // Both linked cells point their formula token at D3, the first cell of the shared range.
        const QByteArray exp = u8(0x01) + u16(2) + u16(3);
        const QByteArray first = cell(2, 3) + numberResult(0) + u16(0) + u32(0) + u16(5) + exp;
        const QByteArray second = cell(5, 4) + numberResult(0) + u16(0) + u32(0) + u16(5) + exp;
        auto file = openStream(globals({"Sheet1", "Data"}, {}, referenceGlobals())
            + sheet(record(0x0006, first) + record(0x04BC, shared) + record(0x0006, second)) + sheet({}));
        file->SetActiveSheet(1);
        TCellList& cells = file->Workbook()->GetWorkSheets(0)->Cells().CellList();
        EXPECT_EQ(file->GetCellFormula(3, 4), QString::fromUtf8(c.firstText));
        // Each linked cell's text is compared with the text rendered from that cell's own expanded
        // tokens. In E6 this moves refN to D7.
        for (const QByteArray& body : {first, second}) {
            const auto* bytes = reinterpret_cast<const quint8*>(body.constData());
            const int row = GetWord(bytes, 0), col = GetWord(bytes, 2);
            std::vector<quint8> expanded;
            ASSERT_TRUE(ExpandSharedFormula(
                bytes, reinterpret_cast<const quint8*>(shared.constData()), int(shared.size()), expanded));
            const QString text
                = TokensToFormulaText(expanded.data(), int(expanded.size()), TFormulaRecord::TokensOffset, cells);
            EXPECT_EQ(cells.GetFormula(row, col), text) << c.firstText;
            // The same once the cell has its record.
            ASSERT_TRUE(cells.GetFormulaRecord(row, col));
            EXPECT_EQ(cells.GetFormula(row, col), text) << c.firstText;
        }
    }
}

TEST(FormulaText, FailuresNameTheCause)
{
    EXPECT_XLS_MESSAGE(textOf(u8(0x18) + u8(0)), "Error reading formula, Token Id: 0x18 is not supported");
    // Value type 3 inside an array constant is refused with its number in the message.
    EXPECT_XLS_MESSAGE(textOf(u8(0x60) + QByteArray(7, '\0'), u8(0) + u16(0) + u8(3) + QByteArray(8, '\0')),
        "Error reading formula, Token Id: 0x 3 is not supported");
    EXPECT_XLS_MESSAGE(
        textOf(func(368)), "The index \"368\" of the property \"Function name\" is not in the range 0-367");
    EXPECT_XLS_MESSAGE(textOf(u8(0x03)), "String Stack is empty");
    // The stored name index is 1-based, so 5 is reported as 4. The book has one name, so the range
    // is 0-0.
    EXPECT_XLS_MESSAGE(
        textOf(u8(0x23) + u16(5) + u16(0)), "The index \"4\" of the property \"Name Index\" is not in the range 0-0");
    // A number token with two of its eight bytes runs past the record.
    EXPECT_XLS_MESSAGE(textOf(u8(0x1F) + u16(0)), "Error reading record");
}

TEST(FormulaText, TextsLongerThanTheBoundFail)
{
    // A number inside n parentheses: 2n + 2 characters with the "=".
    const auto nested = [](int n) { return u8(0x1E) + u16(1) + QByteArray(n, char(0x15)); };
    // With 511 parentheses the text is 2*511+2 = 1024 characters, exactly the bound, and it is
    // accepted. With 512 it is 1026 and fails.
    EXPECT_EQ(textOf(nested(511)), "=" + QString(511, u'(') + "1" + QString(511, u')'));
    EXPECT_XLS_MESSAGE(textOf(nested(512)), "The formula text is longer than 1024 characters");
    EXPECT_XLS_MESSAGE(textOf(nested(8000)), "The formula text is longer than 1024 characters");
}

namespace {

// The lookups of formula text, counted; 'Far'! before every 3-D reference.
struct CountingContext final : TFormulaContext {
    QString GetName(int, int) const override { return "Name"; }
    QString GetSheetName(int) const override
    {
        // The counter is mutable because GetSheetName is const.
        ++SheetNames;
        return "'Far'!";
    }
    // Throwing here makes any lookup of an array or table formula fail loudly.
    const TArrayRecord& ArrayFormula(int, int) override { throw std::logic_error("no array formulas"); }
    const TTableRecord& TableFormula(int, int) override { throw std::logic_error("no tables"); }
    mutable int SheetNames = 0;
};

std::unique_ptr<TShrFmlaRecord> sharedFormula(const QByteArray& tokens)
{
    // The shared range's rows run from 0 to 9999, so every row the tests render lies inside it.
    return xls_test::makeRecordAs<TShrFmlaRecord>(
        0x04BC, u16(0) + u16(9999) + u8(0) + u8(0) + u8(0) + u8(255) + u16(quint16(tokens.size())) + tokens);
}

} // namespace

TEST(FormulaText, SharedFormulaWrittenOnceForAllItsCells)
{
    // Three 3-D references relative to the cell and 37 absolute ones, added
    // up: each cell's text moves the relative ones, and the sheet names are
    // looked up once for all the cells.
    const auto ref3d = [](quint16 row, quint16 col) { return u8(0x3A) + u16(0) + u16(row) + u16(col); };
    // In D8, ref3d(0,0xC000) reads D8. ref3d(1,0x8002) has only the row relative and reads $C9.
    // ref3d(0,0x4001) has only the column relative and reads E$1.
    QByteArray tokens = ref3d(0, 0xC000) + ref3d(1, 0x8002) + u8(0x03) + ref3d(0, 0x4001) + u8(0x03);
    QString absolute;
    for (int i = 0; i < 37; ++i) {
        tokens += ref3d(4, 4) + u8(0x03);
        absolute += "+'Far'!$E$5";
    }
    auto shared = sharedFormula(tokens);
    CountingContext context;
    for (quint16 row = 0; row < 1000; ++row) {
        const QByteArray body = cell(row, 3) + numberResult(0) + u16(0) + u32(0) + u16(5) + u8(0x01) + u16(0) + u16(0);
        std::vector<quint8> expanded;
        ASSERT_TRUE(ExpandSharedFormula(reinterpret_cast<const quint8*>(body.constData()),
            reinterpret_cast<const quint8*>(shared->Data()), shared->DataSize(), expanded));
        // Text renders from the formula kept once for the shared record, not from the expanded
        // tokens.
        const QString text = shared->Text(context, row, 3);
        ASSERT_EQ(
            text, TokensToFormulaText(expanded.data(), int(expanded.size()), TFormulaRecord::TokensOffset, context));
        if (row == 7) {
            EXPECT_EQ(text, "='Far'!D8+'Far'!$C9+'Far'!E$1" + absolute);
        }
    }
    // Each formula has 40 3-D references. The shared text needs them once, and every
    // TokensToFormulaText comparison asks 40 more.
    EXPECT_EQ(context.SheetNames, 40 + 40 * 1000); // once for the shared text, then for each comparison text
}

TEST(FormulaText, SharedFormulaBoundForEachCellAndFailureKept)
{
    // 150 references to the cell itself, added up: 450 characters in the
    // first rows, more than 1,024 from row 10,000 on (five digits).
    QByteArray tokens;
    // Each refN has zero offsets, so it names the cell itself. Every token after the first adds,
    // giving 149 plus signs.
    for (int i = 0; i < 150; ++i)
        tokens += u8(0x4C) + u16(0) + u16(0xC000) + (i > 0 ? u8(0x03) : QByteArray());
    auto shared = sharedFormula(tokens);
    CountingContext context;
    // In A1: 150*2 for the references, 149 plus signs and the =, which makes 450 characters.
    EXPECT_EQ(shared->Text(context, 0, 0).size(), 450);
    // In A9000 each reference has five characters: 750+149+1 = 900.
    EXPECT_EQ(shared->Text(context, 8999, 0).size(), 1050 - 150);
    // In A10000 each reference has six characters, so the text is 1050 characters, over the bound
    // for this cell only.
    EXPECT_XLS_MESSAGE(shared->Text(context, 9999, 0), "The formula text is longer than 1024 characters");

    // A formula too long for any cell fails once; the failure is kept.
    QByteArray long3d;
    // Each 'Far'!A1 with its plus sign is 9 characters, so the bound is passed after about 114 of
    // the 2000 references.
    for (int i = 0; i < 2000; ++i)
        long3d += u8(0x3A) + u16(0) + u16(0) + u16(0xC000) + (i > 0 ? u8(0x03) : QByteArray());
    auto tooLong = sharedFormula(long3d);
    for (int i = 0; i < 3; ++i)
        EXPECT_XLS_MESSAGE(tooLong->Text(context, 0, 0), "The formula text is longer than 1024 characters");
    EXPECT_LT(context.SheetNames, 200); // given up at the bound, and not tried again
}
