#include "tables/TableText.h"

#include "core/CommaText.h"

namespace {

constexpr int AutoSizePadding = 10;

// Puts the lines into rows 0, 1, 2...; the grid never changes its size.
void fillRows(TInstrumentGrid* grid, const QStringList& lines)
{
    const int rows = qMin<qsizetype>(lines.size(), grid->RowCount());
    const int columns = grid->ColCount();
    for (int row = 0; row < rows; ++row) {
        const QStringList values = platform::fromCommaTextForGrid(lines.at(row));
        std::vector<QString> cells(values.cbegin(), values.cbegin() + qMin<qsizetype>(values.size(), columns));
        grid->Sheet().setRowCells(row, 0, cells);
    }
}

// Fills, then sizes the columns whatever happened while filling.
void fillAndSize(TInstrumentGrid* grid, const QStringList& lines)
{
    grid->BeginUpdate();
    try {
        fillRows(grid, lines);
    } catch (...) {
        grid->AutoSizeColumns(false, AutoSizePadding);
        grid->EndUpdate();
        throw;
    }
    grid->AutoSizeColumns(false, AutoSizePadding);
    grid->EndUpdate();
}

} // namespace

int keyColumn(const TInstrumentGrid* grid)
{
    return grid->FixedCols();
}

bool isDataRow(const TInstrumentGrid* grid, int row)
{
    return !grid->Cells(keyColumn(grid), row).isEmpty();
}

void LoadGridFromText(TInstrumentGrid* grid, const QString& text)
{
    // Lines beyond the grid's rows are not shown.
    const QStringList lines = splitTableLines(text, grid->RowCount());
    grid->Clear();
    fillAndSize(grid, lines);
}

void LoadGridFromStream(TInstrumentGrid* grid, const QByteArray& stream)
{
    fillAndSize(grid, splitTableLines(decodeTableStream(stream), grid->RowCount()));
}

QByteArray SaveGridToStream(const TInstrumentGrid* grid, TTableEncoding encoding)
{
    QStringList lines;
    for (int row = 0; row < grid->RowCount() && isDataRow(grid, row); ++row)
        lines << platform::toCommaText(grid->Rows(row));
    return encodeTableLines(lines, encoding);
}

QByteArray SaveGridColToStream(const TInstrumentGrid* grid, int col)
{
    QStringList lines;
    for (int row = 1; row < grid->RowCount() && isDataRow(grid, row); ++row)
        lines << grid->Cells(col, row);
    return encodeTableLines(lines, TTableEncoding::Ansi);
}
