#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace platform {
class GridSheet;
struct FormatSettings;
struct TCsvOptions;
} // namespace platform

namespace tabrix {

// What goes to the spreadsheet application in one range assignment: the texts
// of the exported cells, row by row, carriage returns removed.
struct TransferArray {
    int rows = 0;
    int cols = 0;
    std::vector<QString> cells; // rows * cols, row-major

    const QString& at(int row, int col) const { return cells[std::size_t(row) * std::size_t(cols) + std::size_t(col)]; }
    bool isEmpty() const { return rows == 0 || cols == 0; }
};

// The limits of an Excel 97-2003 worksheet.
constexpr int kExcel97MaxRows = 65536;
constexpr int kExcel97MaxCols = 256;

// The text without its carriage returns; line feeds stay as in-cell breaks.
QString StripCarriageReturns(const QString& Text);

// The exported area of a grid's sheet: from the first non-fixed column and
// row (column and row 0 when the grid's reader options save its fixed cells;
// row 0 also when `withHeaderRow`, where it holds the file's header line) to
// the last.
TransferArray TransferArrayFromGrid(
    const platform::GridSheet& sheet, const platform::TCsvOptions& options, bool withHeaderRow = false);

// "A1:" followed by the column letters of `cols` and the number `rows`
// (A1:J36 for 10 x 36). Column letters run A..Z, AA..ZZ, then AAA...
QString RangeAddress(int cols, int rows);

// Refuses an area that an Excel 97-2003 worksheet cannot hold, with a message
// that says so.
void CheckFitsExcel97(const TransferArray& array);

// The value a spreadsheet keeps for a typed text: a number when the whole
// text is one in the user's notation, otherwise the text itself (a leading
// "=" stays text: nothing of a result file becomes a formula).
QVariant TypedCellValue(const QString& text, const platform::FormatSettings& settings);

} // namespace tabrix
