/*
 * Builds large workbook streams, one shape each, from a few helpers. globals writes one font, the
 * style formats and the cell format, plus a BOUNDSHEET per sheet; listRecords splits a long list
 * over as many records as needed; sharedFormulaCells writes a column of formulas that all point at
 * one shared formula. Every cell names the format at index CellXF.
 */
#include "ShapedWorkbooks.h"

#include "BiffWriter.h"

#include <algorithm>

namespace xls_test {

namespace {

// Formats 0 to 14 are written as style formats, and 15 is the one cell format every cell here
// names.
constexpr quint16 CellXF = 15;
// The largest record body listRecords fills; each record's two-byte count comes out of it.
constexpr int MaxBody = 8224;

// BOF, one font, the 15 style formats and the cell format, one BOUNDSHEET
// per sheet, then `extra`, EOF.
QByteArray globals(int sheets, const QByteArray& extra = {})
{
    QByteArray out = bof(0x0005);
    out += record(0x0031, u16(200) + u16(0) + u16(0x7FFF) + u16(400) + QByteArray(6, '\0') + biffString("Arial", 1));
    for (int i = 0; i <= CellXF; ++i)
        out += record(0x00E0, u16(0) + u16(0) + u16(i < CellXF ? 0xFFF5 : 0x0001) + QByteArray(14, '\0'));
    for (int i = 1; i <= sheets; ++i)
        out += record(0x0085, u32(0) + u16(0) + biffString(QStringLiteral("S%1").arg(i), 1));
    // Records passed as extra go between the BOUNDSHEETs and EOF, e.g. the external-workbook
    // records of sharedExternalReferencesStream.
    return out + extra + eof();
}

QByteArray rowRecord(int row, int lastColumn)
{
    return record(0x0208,
        u16(quint16(row)) + u16(0) + u16(quint16(lastColumn)) + u16(255) + u16(0) + u16(0) + u16(0x0100) + u16(CellXF));
}

QByteArray number(int row, int col, double value)
{
    return record(0x0203, numberBody(quint16(row), quint16(col), CellXF, value));
}

QByteArray dimensions(int rows, int columns)
{
    return record(0x0200, u32(0) + u32(quint32(rows)) + u16(0) + u16(quint16(columns)) + u16(0));
}

// Records of `id`, each a count and as many entries of `entrySize` bytes
// as fit, the entries made by Entry(i) for i in 0..count-1.
template <typename F> QByteArray listRecords(quint16 id, int count, int entrySize, F Entry)
{
    // With 8224 bytes, 8222 are left for entries: 1370 six-byte page breaks or 1027 eight-byte
    // merged ranges per record, so 3000 ranges give records of 1027, 1027 and 946. A count of 0
    // writes no record at all.
    const int perRecord = (MaxBody - 2) / entrySize;
    QByteArray out;
    for (int first = 0; first < count; first += perRecord) {
        const int n = std::min(perRecord, count - first);
        QByteArray body = u16(quint16(n));
        body.reserve(2 + n * entrySize);
        for (int i = first; i < first + n; ++i)
            body += Entry(i);
        out += record(id, body);
    }
    return out;
}

// Column A of rows 0..cells-1: formulas that are one tExp token to the
// shared formula of `tokens` stored with the first of them.
QByteArray sharedFormulaCells(int cells, const QByteArray& tokens)
{
    QByteArray out;
    // Each formula's cached result and flags are all zero.
    const QByteArray cached = f64(0) + u16(0) + u32(0);
    // Each cell's five-byte token list points at row 0, column 0, where the shared formula is
    // stored.
    const QByteArray exp = u16(5) + u8(0x01) + u16(0) + u16(0);
    for (int r = 0; r < cells; ++r) {
        out += record(0x0006, u16(quint16(r)) + u16(0) + u16(CellXF) + cached + exp);
        // The shared formula follows the first formula only and covers rows 0 to cells-1 of column
        // 0; its one-byte use count is capped, so 1000 cells store 255.
        if (r == 0)
            out += record(0x04BC,
                u16(0) + u16(quint16(cells - 1)) + u8(0) + u8(0) + u8(0) + u8(quint8(std::min(cells, 255)))
                    + u16(quint16(tokens.size())) + tokens);
    }
    return out;
}

} // namespace

QByteArray manySheetsStream(int sheets)
{
    QByteArray out = globals(sheets);
    // Each sheet's records follow in BOUNDSHEET order, with the sheet's own number at A1, so S3
    // holds 3.
    for (int i = 1; i <= sheets; ++i)
        out += bof(0x0010) + rowRecord(0, 1) + number(0, 0, i) + eof();
    return out;
}

QByteArray blankCellsStream(int rows, int columns, bool rowRecords)
{
    QByteArray out = globals(1) + bof(0x0010) + dimensions(rows, columns);
    QByteArray blanks;
    // One format index per column; the MULBLANK then ends with columns - 1 as its last column.
    for (int c = 0; c < columns; ++c)
        blanks += u16(CellXF);
    // Rows go in blocks of 32; e.g. 70 rows give blocks 0–31, 32–63 and 64–69, and the last DBCELL
    // carries 2 bytes for each of its 6 rows.
    for (int block = 0; block < rows; block += 32) {
        const int end = std::min(rows, block + 32);
        // With rowRecords false, the ROW records are left out but the blocks and DBCELLs stay the
        // same.
        for (int r = block; r < end && rowRecords; ++r)
            out += rowRecord(r, columns);
        for (int r = block; r < end; ++r)
            out += record(0x00BE, u16(quint16(r)) + u16(0) + blanks + u16(quint16(columns - 1)));
        out += record(0x00D7, u32(0) + QByteArray(2 * (end - block), '\0'));
    }
    return out + eof();
}

QByteArray pageBreaksStream(int breaks, bool descending)
{
    QByteArray out = globals(1) + bof(0x0010) + number(0, 0, 1);
    out += listRecords(0x001B, breaks, 6, [&](int i) {
        // Descending gives rows breaks down to 1, ascending gives 1 up to breaks; e.g. 3 breaks
        // give 3, 2, 1 or 1, 2, 3.
        const int row = descending ? breaks - i : i + 1;
        return u16(quint16(row)) + u16(0) + u16(255);
    });
    return out + eof();
}

QByteArray mergedRangesStream(int ranges)
{
    // The NUMBER sits at row ranges-1 of column A, the first cell of the last range.
    QByteArray out = globals(1) + bof(0x0010) + number(ranges - 1, 0, 1);
    out += listRecords(0x00E5, ranges, 8, [](int i) { return u16(quint16(i)) + u16(quint16(i)) + u16(0) + u16(1); });
    return out + eof();
}

QByteArray sharedExternalReferencesStream(int cells, int references)
{
    const QString path = QStringLiteral("C:\\Laboratory\\Results\\Archive\\Calibrations of the second quarter"
                                        "\\Instrument readings.xls");
    // The path and sheet name are stored once in the globals, with a one-entry reference list
    // after them.
    const QByteArray external = record(0x01AE, u16(1) + biffString(path) + biffString(QStringLiteral("Readings")))
        + record(0x0017, u16(1) + u16(0) + u16(0) + u16(0));
    QByteArray tokens;
    for (int i = 0; i < references; ++i) {
        // The last field keeps its top two bits set and puts i % 200 in the low bits, so the
        // references cycle through 200 values; e.g. i = 201 gives 0xC001.
        tokens += u8(0x5A) + u16(0) + u16(0) + u16(quint16(0xC000 | (i % 200)));
        // An add token after every reference but the first keeps a running sum: 3 references give
        // r0 r1 + r2 +.
        if (i > 0)
            tokens += u8(0x03);
    }
    return globals(1, external) + bof(0x0010) + sharedFormulaCells(cells, tokens) + eof();
}

QByteArray sharedParenthesesStream(int cells, int tokens)
{
    return globals(1) + bof(0x0010)
        + sharedFormulaCells(cells, u8(0x1E) + u16(1) + QByteArray(std::max(tokens - 1, 0), char(0x15))) + eof();
}

QByteArray mergedWideRangesStream(int ranges, bool wholeSheet)
{
    // With wholeSheet the NUMBER goes in row 0xFFFF, the last row the ranges cover; otherwise it
    // goes in row ranges - 1.
    QByteArray out = globals(1) + bof(0x0010) + number(wholeSheet ? 0xFFFF : ranges - 1, 0, 1);
    out += listRecords(0x00E5, ranges, 8, [wholeSheet](int i) {
        // With wholeSheet every entry repeats the same full range, rows 0 to 0xFFFF and columns 0
        // to 255.
        const quint16 first = wholeSheet ? 0 : quint16(i);
        const quint16 last = wholeSheet ? 0xFFFF : quint16(i);
        return u16(first) + u16(last) + u16(0) + u16(255);
    });
    return out + eof();
}

QByteArray manyFontsStream(int fonts)
{
    constexpr int kPerRow = 16;
    QByteArray out = bof(0x0005);
    const auto font = [](const QString& name, int points) {
        return record(0x0031,
            u16(quint16(20 * points)) + u16(0) + u16(0x7FFF) + u16(400) + QByteArray(6, '\0') + biffString(name, 1));
    };
    // Font 0 (Arial, 10 points) serves the style formats; each added font i gets 8 + i % 8 points,
    // e.g. font 9 gets 9 points, stored as 180 twips.
    out += font(QStringLiteral("Arial"), 10);
    for (int i = 1; i <= fonts; ++i)
        out += font(QStringLiteral("Font %1").arg(i), 8 + i % 8);
    const auto xf = [](int fontIndex, bool style) {
        return record(0x00E0, u16(quint16(fontIndex)) + u16(0) + u16(style ? 0xFFF5 : 0x0001) + QByteArray(14, '\0'));
    };
    for (int i = 0; i <= CellXF; ++i)
        out += xf(0, i < CellXF);
    // Font index 4 is never stored: the fonts from the fourth on are one up.
    for (int i = 1; i <= fonts; ++i)
        out += xf(i < 4 ? i : i + 1, false);
    out += record(0x0085, u32(0) + u16(0) + biffString(QStringLiteral("S1"), 1)) + eof();
    // Rounds up, so 33 fonts take 3 rows.
    const int rows = (fonts + kPerRow - 1) / kPerRow;
    out += bof(0x0010) + dimensions(rows, kPerRow);
    for (int i = 0; i < fonts; ++i) {
        const int row = i / kPerRow;
        if (i % kPerRow == 0)
            out += rowRecord(row, kPerRow);
        // Cell i uses format 16 + i, the format made for font i + 1, and holds 1000 + i.
        out += record(0x0203, numberBody(quint16(row), quint16(i % kPerRow), quint16(CellXF + 1 + i), 1000.0 + i));
    }
    return out + eof();
}

} // namespace xls_test
