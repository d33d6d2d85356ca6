// xls-make-bench-workbook [--values | --formulas | --formats] FILE [ROWS]: writes a large
// workbook laid out as Excel lays one out: rows in blocks of 32 (ROW records,
// then the cells, then a DBCELL).
//  - default (mixed): 20 columns; integers in MULRK runs, other numbers in
//    NUMBER records, text through the shared string table (split over
//    CONTINUE records) and formulas shared per block (a SHRFMLA after the
//    block's first formula), some with text and Boolean results.
//  - --values: 20 columns of numbers (NUMBER) and shared strings only.
//  - --formulas: 2 columns of integers, then 4 columns of formulas with
//    tokens of their own and 4 of formulas shared per block.
//  - --formats: 24 columns of numbers, each column with a number format of
//    its own: dates and times, accounting, percentages, fixed digits,
//    exponents, colours and conditions.
// 65536 rows by default (16384 for --formulas).
//
// xls-make-bench-workbook --sheets | --blanks | --pagebreaks | --merged ... FILE [N]
// writes a workbook of one unusual shape instead:
//  - --sheets: N sheets of one cell each (20000),
//  - --blanks: N rows of 254 blank cells (13000 rows, 3.3 million cells),
//  - --pagebreaks: N horizontal page breaks, highest row first (65535),
//  - --merged: N merged ranges, one per row (65536),
//  - --merged-rows: N merged ranges A:IV, one per row (65536),
//  - --merged-sheet: N merged ranges, each A1:IV65536 (65536),
//  - --shared-external: N formulas sharing one formula of 1,000 references
//    to another workbook (2000),
//  - --shared-parentheses: N formulas sharing one formula of 8,000 tokens,
//    a number in 7,999 parentheses (20000),
//  - --emf-rectangles: one picture, a deflated EMF of N rectangles (1000000),
//  - --wmf-rectangles: one picture, a deflated WMF of N rectangles (1000000),
//  - --fonts: N cells, each in a font of a name of its own (65000),
//  - --emf-page: one picture over B2:BI201 (about 3,800 x 3,400 pixels), a
//    deflated EMF of N lines of text (80),
//  - --looping-directory: a container of 4 KB sectors holding N data
//    sectors (1), in streams of at most 7 sectors, whose directory chain
//    loops and whose one DIFAT sector lies past the end of the file; the
//    first stream is a workbook of one sheet (N 1 is 16 KB, 3 is 24 KB, 208
//    is 864 KB in 30 streams).
#include "BiffWriter.h"
#include "CompoundFileWriter.h"
#include "DrawingFixtures.h"
#include "ShapedWorkbooks.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace xls_test;

namespace {

constexpr int Columns = 20;
constexpr int UniqueStrings = 2000;
constexpr int BlockRows = 32;
constexpr quint16 CellXF = 15;

QString sharedString(int i) { return QStringLiteral("Item %1").arg(i, 5, 10, QLatin1Char('0')); }

// The SST record and its CONTINUE records; no string is split.
QByteArray sharedStringTable(quint32 references)
{
    QByteArray out;
    QByteArray body = u32(references) + u32(UniqueStrings);
    quint16 id = 0x00FC;
    for (int i = 0; i < UniqueStrings; ++i) {
        const QByteArray s = biffString(sharedString(i));
        if (body.size() + s.size() > 8224) {
            out += record(id, body);
            id = 0x003C;
            body.clear();
        }
        body += s;
    }
    return out + record(id, body);
}

// The number formats of the --formats workbook, one per column. Built-in
// ones (below 164) are written as FORMAT records only where Excel writes
// them (the currency and accounting ones, 5-8 and 41-44); the others stand
// with the text the reader gives them.
struct BenchFormat {
    quint16 index;
    const char16_t* text;
};
constexpr BenchFormat kBenchFormats[] = {
    {14, u"mm/dd/YYYY"},
    {15, u"DD-MMM-YY"},
    {22, u"mm/dd/YYYY hh:mm"},
    {164, u"mmmm d, yyyy"},
    {165, u"dddd, mmmm d, yyyy"},
    {166, u"yyyy-mm-dd hh:mm:ss"},
    {18, u"h:mm AM/PM"},
    {20, u"hh:mm"},
    {46, u"[h]:mm:ss"},
    {42, u"_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {44, u"_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {167, u"_-\"\u00A3\"* #,##0.00_-;\\-\"\u00A3\"* #,##0.00_-;_-\"\u00A3\"* \"-\"??_-;_-@_-"},
    {9, u"0%"},
    {10, u"0.00%"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {4, u"#,##0.00"},
    {168, u"0.000"},
    {38, u"#,##0 _$;[Red]-#,##0 _$"},
    {11, u"0.00E+00"},
    {169, u"[Blue]0.0;[Red]-0.0"},
    {170, u"0.0 \"kg\""},
    {171, u"\\$#,##0.00;(\\$#,##0.00)"},
};
constexpr int FormatColumns = int(std::size(kBenchFormats));
constexpr quint16 FirstFormatXF = CellXF + 1;

// The FORMAT records and one cell format per column (after the sheet's
// usual cell format).
QByteArray formatRecords()
{
    QByteArray out;
    for (const BenchFormat& f : kBenchFormats)
        if (f.index >= 164 || (f.index >= 5 && f.index <= 8) || (f.index >= 41 && f.index <= 44))
            out += record(0x041E, u16(f.index) + biffString(QString::fromUtf16(f.text), 2, true));
    for (const BenchFormat& f : kBenchFormats)
        out += record(0x00E0, u16(0) + u16(f.index) + u16(0x0001) + QByteArray(14, '\0'));
    return out;
}

QByteArray globals(quint32 stringReferences, quint32 sheetOffset, bool formats)
{
    QByteArray out = bof(0x0005);
    out += record(0x0042, u16(1200));                                                  // CODEPAGE
    out += record(0x003D, QByteArray(10, '\0') + u16(0) + u16(0) + u16(1) + u16(600)); // WINDOW1
    out += record(0x0022, u16(0));                                                     // DATEMODE
    for (int i = 0; i < 4; ++i)                                                        // FONT
        out += record(
            0x0031, u16(200) + u16(0) + u16(0x7FFF) + u16(400) + QByteArray(6, '\0') + biffString("Arial", 1));
    for (int i = 0; i <= CellXF; ++i) // XF: 15 style formats, then the cell format
        out += record(0x00E0, u16(0) + u16(0) + u16(i < CellXF ? 0xFFF5 : 0x0001) + QByteArray(14, '\0'));
    if (formats)
        out += formatRecords();
    out += record(0x0085, u32(sheetOffset) + u16(0) + biffString("Data", 1)); // BOUNDSHEET: where the sheet's BOF is
    out += sharedStringTable(stringReferences);
    return out + eof();
}

QByteArray formulaCell(int row, int col, const QByteArray& result, int expRow)
{
    return record(0x0006,
        u16(quint16(row)) + u16(quint16(col)) + u16(CellXF) + result + u16(0x0008) + u32(0) + u16(5) + u8(0x01)
            + u16(quint16(expRow)) + u16(quint16(col)));
}

QByteArray numberResult(double v) { return f64(v); }
QByteArray textResult() { return u8(0) + QByteArray(5, '\0') + u16(0xFFFF); }
QByteArray boolResult(bool v) { return u8(1) + u8(0) + u8(v ? 1 : 0) + QByteArray(3, '\0') + u16(0xFFFF); }

// A relative reference to column `target` from column `from`, same row.
QByteArray refN(int from, int target)
{
    return u8(0x4C) + u16(0) + u16(quint16(0xC000 | quint8(qint8(target - from))));
}

QByteArray sharedFormula(int firstRow, int lastRow, int col)
{
    QByteArray tokens;
    switch (col) {
    case 14: tokens = refN(col, 0) + refN(col, 1) + u8(0x03); break;                    // A+B
    case 15: tokens = refN(col, 2) + u8(0x1E) + u16(2) + u8(0x05); break;               // C*2
    case 16: tokens = refN(col, 6) + refN(col, 7) + u8(0x04); break;                    // G-H
    case 17: tokens = refN(col, 3) + refN(col, 4) + u8(0x06); break;                    // D/E
    case 18: tokens = refN(col, 10) + u8(0x17) + u8(1) + u8(0) + "x" + u8(0x08); break; // K&"x"
    default: tokens = refN(col, 5) + u8(0x1E) + u16(100) + u8(0x0D); break;             // F>100
    }
    return record(0x04BC,
        u16(quint16(firstRow)) + u16(quint16(lastRow)) + u8(quint8(col)) + u8(quint8(col)) + u8(0)
            + u8(quint8(lastRow - firstRow + 1)) + u16(quint16(tokens.size())) + tokens);
}

QByteArray rowCells(int r, int blockStart, int blockEnd)
{
    QByteArray out;
    // Columns 0-5: integers, one MULRK.
    QByteArray mulrk = u16(quint16(r)) + u16(0);
    int ints[6];
    for (int c = 0; c < 6; ++c) {
        ints[c] = (r * 7 + c * 13) % 10000 + 1;
        mulrk += u16(CellXF) + u32(quint32(ints[c]) << 2 | 0x02);
    }
    out += record(0x00BD, mulrk + u16(5));
    // Columns 6-9: numbers that need a double.
    double nums[4];
    for (int c = 0; c < 4; ++c) {
        nums[c] = (r + 1) * 1.000123 + c / 3.0;
        out += record(0x0203, numberBody(quint16(r), quint16(6 + c), CellXF, nums[c]));
    }
    // Columns 10-13: shared strings.
    for (int c = 0; c < 4; ++c)
        out += record(0x00FD, labelSstBody(quint16(r), quint16(10 + c), CellXF, quint32((r * 4 + c) % UniqueStrings)));
    // Columns 14-19: shared formulas with their cached results.
    for (int col = 14; col < Columns; ++col) {
        QByteArray result;
        switch (col) {
        case 14: result = numberResult(ints[0] + ints[1]); break;
        case 15: result = numberResult(ints[2] * 2.0); break;
        case 16: result = numberResult(nums[0] - nums[1]); break;
        case 17: result = numberResult(double(ints[3]) / ints[4]); break;
        case 18: result = textResult(); break;
        default: result = boolResult(ints[5] > 100); break;
        }
        out += formulaCell(r, col, result, blockStart);
        if (r == blockStart)
            out += sharedFormula(blockStart, blockEnd, col);
        if (col == 18)
            out += record(0x0207, biffString(sharedString((r * 4) % UniqueStrings) + "x"));
    }
    return out;
}

// Numbers and shared strings only: even columns NUMBER, odd ones LABELSST.
QByteArray valueRowCells(int r)
{
    QByteArray out;
    for (int c = 0; c < Columns; ++c) {
        if (c % 2 == 0)
            out += record(0x0203, numberBody(quint16(r), quint16(c), CellXF, (r + 1) * 1.000123 + c / 3.0));
        else
            out += record(
                0x00FD, labelSstBody(quint16(r), quint16(c), CellXF, quint32((r * 10 + c / 2) % UniqueStrings)));
    }
    return out;
}

// An absolute reference to (row, col), both relative flags set as Excel
// writes A1-style references.
QByteArray ref(int row, int col) { return u8(0x24) + u16(quint16(row)) + u16(quint16(0xC000 | col)); }

constexpr int FormulaColumns = 10;

// Columns 0-1 integers, 2-5 formulas of their own, 6-9 shared formulas.
QByteArray formulaRowCells(int r, int blockStart, int blockEnd)
{
    const int a = r % 1000 + 1;
    const int b = r % 7 + 1;
    QByteArray out = record(0x00BD,
        u16(quint16(r)) + u16(0) + u16(CellXF) + u32(quint32(a) << 2 | 0x02) + u16(CellXF) + u32(quint32(b) << 2 | 0x02)
            + u16(1));
    const QByteArray own[4] = {
        ref(r, 0) + ref(r, 1) + u8(0x03),                                // A+B
        ref(r, 0) + ref(r, 1) + u8(0x05),                                // A*B
        ref(r, 0) + ref(r, 1) + u8(0x06),                                // A/B
        ref(r, 0) + ref(r, 1) + u8(0x04) + u8(0x1E) + u16(2) + u8(0x05), // (A-B)*2
    };
    const double ownResults[4] = {double(a + b), double(a * b), double(a) / b, (a - b) * 2.0};
    for (int k = 0; k < 4; ++k)
        out += record(0x0006,
            u16(quint16(r)) + u16(quint16(2 + k)) + u16(CellXF) + f64(ownResults[k]) + u16(0) + u32(0)
                + u16(quint16(own[k].size())) + own[k]);
    for (int col = 6; col < FormulaColumns; ++col) {
        out += formulaCell(r, col, numberResult(double(a + b)), blockStart);
        if (r == blockStart) {
            const QByteArray tokens = refN(col, 0) + refN(col, 1) + u8(quint8(0x03 + col - 6)); // A+B, A-B, A*B, A/B
            out += record(0x04BC,
                u16(quint16(blockStart)) + u16(quint16(blockEnd)) + u8(quint8(col)) + u8(quint8(col)) + u8(0)
                    + u8(quint8(blockEnd - blockStart + 1)) + u16(quint16(tokens.size())) + tokens);
        }
    }
    return out;
}

// One row of the --formats workbook: dates, times and amounts that change
// from row to row, some of them negative.
QByteArray formatRowCells(int r)
{
    QByteArray out;
    const double date = 36526 + (r * 37) % 12000 + (r % 96) / 96.0; // 2000 to 2032, on the quarter hour
    const double amount = ((r * 7919) % 2000003 - 1000000) / 7.0;   // about +-142,857, some negative
    for (int c = 0; c < FormatColumns; ++c) {
        double v = 0;
        if (c < 6)
            v = date + c;
        else if (c < 9)
            v = c == 8 ? (r % 500) / 24.0 + (r % 60) / 1440.0 : (r % 96) / 96.0; // times, then elapsed hours
        else if (c < 12)
            v = r % 10 == 0 ? 0 : amount;
        else if (c < 14)
            v = (r % 1000 - 300) / 997.0; // a fraction, as a percentage
        else
            v = amount * (c % 3 + 1) / 3;
        out += record(0x0203, numberBody(quint16(r), quint16(c), quint16(FirstFormatXF + c), v));
    }
    return out;
}

enum class Kind {
    Mixed,
    Values,
    Formulas,
    Formats,
    Sheets,
    Blanks,
    PageBreaks,
    Merged,
    MergedRows,
    MergedSheet,
    SharedExternal,
    SharedParentheses,
    EmfRectangles,
    WmfRectangles,
    Fonts,
    EmfPage,
    LoopingDirectory
};

struct KindOption {
    const char* option;
    Kind kind;
    int defaultCount;
};
constexpr KindOption KindOptions[] = {
    {"--values", Kind::Values, 65536},
    {"--formulas", Kind::Formulas, 16384},
    {"--formats", Kind::Formats, 65536},
    {"--sheets", Kind::Sheets, 20000},
    {"--blanks", Kind::Blanks, 13000},
    {"--pagebreaks", Kind::PageBreaks, 65535},
    {"--merged", Kind::Merged, 65536},
    {"--merged-rows", Kind::MergedRows, 65536},
    {"--merged-sheet", Kind::MergedSheet, 65536},
    {"--shared-external", Kind::SharedExternal, 2000},
    {"--shared-parentheses", Kind::SharedParentheses, 20000},
    {"--emf-rectangles", Kind::EmfRectangles, 1000000},
    {"--wmf-rectangles", Kind::WmfRectangles, 1000000},
    {"--fonts", Kind::Fonts, 65000},
    {"--emf-page", Kind::EmfPage, 80},
    {"--looping-directory", Kind::LoopingDirectory, 1},
};

// See --looping-directory above.
QByteArray loopingDirectoryContainer(int dataSectors)
{
    CompoundOptions options;
    options.sectorShift = 12;
    CompoundFileWriter writer(options);
    for (int i = 0, left = dataSectors; left > 0; ++i, left -= 7) {
        // The first stream a workbook of one sheet (zeros after it end it),
        // the others filler.
        QByteArray data = i == 0 ? manySheetsStream(1) : QByteArray();
        data.append(4096 * std::min(left, 7) - data.size(), i == 0 ? '\0' : 'x');
        writer.addStream(i == 0 ? QStringLiteral("Workbook") : QStringLiteral("Stream%1").arg(i), data);
    }
    QByteArray bytes = writer.build();
    auto put32 = [&bytes](qint64 pos, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[pos + i] = char(value >> (8 * i));
    };
    put32(68, 0x00FFFFFF); // sectDifStart
    put32(72, 1);          // csectDif
    put32(writer.fatEntryOffset(writer.dirSectors.back()), writer.dirSectors.front());
    return bytes;
}

QByteArray worksheet(int rows, Kind kind)
{
    const int columns = kind == Kind::Formulas ? FormulaColumns : kind == Kind::Formats ? FormatColumns : Columns;
    QByteArray out = bof(0x0010);
    out += record(0x0200, u32(0) + u32(quint32(rows)) + u16(0) + u16(quint16(columns)) + u16(0)); // DIMENSIONS
    out += record(0x0055, u16(8));                                                                // DEFCOLWIDTH
    for (int blockStart = 0; blockStart < rows; blockStart += BlockRows) {
        const int blockEnd = std::min(rows, blockStart + BlockRows) - 1;
        for (int r = blockStart; r <= blockEnd; ++r)
            out += record(0x0208,
                u16(quint16(r)) + u16(0) + u16(quint16(columns)) + u16(255) + u16(0) + u16(0) + u16(0x0100)
                    + u16(CellXF));
        for (int r = blockStart; r <= blockEnd; ++r) {
            switch (kind) {
            case Kind::Mixed: out += rowCells(r, blockStart, blockEnd); break;
            case Kind::Values: out += valueRowCells(r); break;
            case Kind::Formulas: out += formulaRowCells(r, blockStart, blockEnd); break;
            case Kind::Formats: out += formatRowCells(r); break;
            default: break;
            }
        }
        out += record(0x00D7, u32(0) + QByteArray(2 * (blockEnd - blockStart + 1), '\0')); // DBCELL
    }
    out += record(0x023E, u16(0x06B6) + QByteArray(16, '\0')); // WINDOW2
    return out + eof();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    Kind kind = Kind::Mixed;
    int count = 65536;
    int maxCount = 65536;
    for (const KindOption& option : KindOptions)
        if (!args.isEmpty() && args[0] == QLatin1String(option.option)) {
            args.removeFirst();
            kind = option.kind;
            count = option.defaultCount;
        }
    if (kind == Kind::Sheets)
        maxCount = 1000000;
    else if (kind == Kind::EmfRectangles || kind == Kind::WmfRectangles)
        maxCount = 10000000;
    else if (kind == Kind::PageBreaks)
        maxCount = 65535;
    else if (kind == Kind::Fonts)
        maxCount = 65000;
    else if (kind == Kind::EmfPage)
        maxCount = 10000;
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr,
            "usage: xls-make-bench-workbook [--values | --formulas | --formats | --sheets | --blanks | "
            "--pagebreaks | --merged | --merged-rows | --merged-sheet | --shared-external | "
            "--shared-parentheses | --emf-rectangles | --wmf-rectangles | --fonts | --emf-page | "
            "--looping-directory] FILE [N]\n");
        return 2;
    }
    if (args.size() > 1)
        count = args[1].toInt();
    if (count < 1 || count > maxCount) {
        std::fprintf(stderr, "N must lie between 1 and %d\n", maxCount);
        return 2;
    }
    QFile file(args[0]);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args[0]));
        return 1;
    }
    if (kind == Kind::LoopingDirectory) {
        file.write(loopingDirectoryContainer(count));
        return 0;
    }
    QByteArray stream;
    switch (kind) {
    case Kind::Sheets: stream = manySheetsStream(count); break;
    case Kind::Blanks: stream = blankCellsStream(count, 254); break;
    case Kind::PageBreaks: stream = pageBreaksStream(count, true); break;
    case Kind::Merged: stream = mergedRangesStream(count); break;
    case Kind::MergedRows: stream = mergedWideRangesStream(count, false); break;
    case Kind::MergedSheet: stream = mergedWideRangesStream(count, true); break;
    case Kind::SharedExternal: stream = sharedExternalReferencesStream(count, 1000); break;
    case Kind::SharedParentheses: stream = sharedParenthesesStream(count, 8000); break;
    case Kind::Fonts: stream = manyFontsStream(count); break;
    case Kind::EmfPage:
        stream = xls_drawing::onePictureStream(
            xls_drawing::bse(2,
                xls_drawing::metafileBlipData(
                    xls_drawing::emfOfText(QStringLiteral("Residual of the calibration 0.0123"), count, 40, 3800, 3400),
                    true, 3800, 3400)),
            xls_drawing::anchorBody(1, 0, 1, 0, 60, 0, 200, 0));
        break;
    case Kind::EmfRectangles:
        stream = xls_drawing::onePictureStream(
            xls_drawing::bse(2, xls_drawing::metafileBlipData(xls_drawing::emfOfRectangles(count), true)));
        break;
    case Kind::WmfRectangles:
        stream = xls_drawing::onePictureStream(
            xls_drawing::bse(3, xls_drawing::metafileBlipData(xls_drawing::wmfOfRectangles(count), true)));
        break;
    default: {
        const int rows = count;
        const quint32 references = quint32(rows) * (kind == Kind::Mixed ? 4 : kind == Kind::Values ? 10 : 0);
        const bool formats = kind == Kind::Formats;
        const quint32 sheetOffset = quint32(globals(references, 0, formats).size());
        stream = globals(references, sheetOffset, formats) + worksheet(rows, kind);
    }
    }
    CompoundFileWriter writer;
    writer.addStream(QStringLiteral("Workbook"), stream);
    file.write(writer.build());
    return 0;
}
