/*
 * Moves comma-text tables between text or encoded bytes and a grid's sheet. Loading splits the
 * text into at most as many lines as the sheet has rows, parses each line and writes its cells
 * from column 0 of the matching row. The grid forms wrap that in BeginUpdate and a scope guard
 * that sizes the columns. Saving collects rows down to the first one whose key cell is empty, then
 * encodes them.
 */
#include "tables/TableText.h"

#include "core/CommaText.h"

#include <QScopeGuard>

namespace {

constexpr int AutoSizePadding = 10;

// Puts the lines into rows 0, 1, 2...; the table never changes its size.
void fillRows(platform::GridSheet& sheet, const QStringList& lines)
{
    // Only as many rows as both the lines and the sheet allow are written: 5 lines into a 3-row
    // sheet fill rows 0 to 2, and rows past the last line are left as they were.
    const int rows = int(qMin<qsizetype>(lines.size(), sheet.rowCount()));
    const int columns = sheet.colCount();
    for (int row = 0; row < rows; ++row) {
        const QStringList values = platform::fromCommaTextForGrid(lines.at(row));
        // A line with more values than the sheet has columns is cut: 7 values in a 5-column sheet
        // pass only the first 5.
        std::vector<QString> cells(values.cbegin(), values.cbegin() + qMin<qsizetype>(values.size(), columns));
        sheet.setRowCells(row, 0, cells);
    }
}

// Fills through `fill`, then sizes the columns whatever happened meanwhile.
template <class Fill> void fillAndSize(TInstrumentGrid* grid, Fill&& fill)
{
    grid->BeginUpdate();
    // The guard runs on every way out of this function, an exception from `fill` included, so
    // sizing happens and EndUpdate always pairs with the BeginUpdate above.
    const auto sizeColumns = qScopeGuard([grid] {
        grid->AutoSizeColumns(false, AutoSizePadding);
        grid->EndUpdate();
    });
    fill(grid->Sheet());
}

} // namespace

// The key is the first column after the fixed ones: with one fixed column it is column 1.
int keyColumn(const platform::GridSheet& sheet) { return sheet.fixedCols(); }

bool isDataRow(const platform::GridSheet& sheet, int row) { return !sheet.cell(keyColumn(sheet), row).isEmpty(); }

void loadSheetFromText(platform::GridSheet& sheet, const QString& text)
{
    // Lines beyond the table's rows are not shown.
    const QStringList lines = splitTableLines(text, sheet.rowCount());
    // Clearing first leaves rows past the last line empty; the stream form skips this, so its
    // caller must clear.
    sheet.clearCells();
    fillRows(sheet, lines);
}

void loadSheetFromStream(platform::GridSheet& sheet, const QByteArray& stream)
{
    fillRows(sheet, splitTableLines(decodeTableStream(stream), sheet.rowCount()));
}

void LoadGridFromText(TInstrumentGrid* grid, const QString& text)
{
    grid->HideCellEdit();
    fillAndSize(grid, [&](platform::GridSheet& sheet) { loadSheetFromText(sheet, text); });
}

void LoadGridFromStream(TInstrumentGrid* grid, const QByteArray& stream)
{
    fillAndSize(grid, [&](platform::GridSheet& sheet) { loadSheetFromStream(sheet, stream); });
}

void sizeGridColumns(TInstrumentGrid* grid)
{
    fillAndSize(grid, [](platform::GridSheet&) {});
}

QByteArray saveSheetToStream(const platform::GridSheet& sheet, TTableEncoding encoding)
{
    QStringList lines;
    // Stops at the first row with an empty key, so rows below a gap are never saved, and an empty
    // key in row 0 yields no lines at all.
    for (int row = 0; row < sheet.rowCount() && isDataRow(sheet, row); ++row)
        lines << platform::toCommaText(sheet.rowTexts(row));
    return encodeTableLines(lines, encoding);
}

QByteArray SaveGridToStream(const TInstrumentGrid* grid, TTableEncoding encoding)
{
    return saveSheetToStream(grid->Sheet(), encoding);
}

QByteArray saveSheetColToStream(const platform::GridSheet& sheet, int col)
{
    QStringList lines;
    // Starts at row 1, skipping the header, and writes each cell as it is, without comma-text
    // quoting.
    for (int row = 1; row < sheet.rowCount() && isDataRow(sheet, row); ++row)
        lines << sheet.cell(col, row);
    return encodeTableLines(lines, TTableEncoding::Ansi);
}

QByteArray SaveGridColToStream(const TInstrumentGrid* grid, int col)
{
    return saveSheetColToStream(grid->Sheet(), col);
}
