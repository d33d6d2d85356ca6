#include "OpenedSheet.h"

#include "TabrixLogic.h"

#include "grid/TDataGrid.h"

#include <QList>
#include <QRect>

namespace tabrix {

namespace {

// A picture of the first row with the block it covers.
struct RowPicture {
    int col;
    platform::TCellPicture picture;
    QRect block;
};

QList<RowPicture> picturesOfRow(const platform::TDataGrid& grid, int row)
{
    QList<RowPicture> found;
    for (int c = 0; c < grid.ColCount(); ++c)
        if (const platform::TCellPicture* picture = grid.CellPicture(c, row)) {
            const QRect block = grid.Sheet().mergedBlock(c, row);
            found.append({c, *picture, block.isNull() ? QRect(c, row, 1, 1) : block});
        }
    return found;
}

// Whether a cell of the header row holds something other than its column
// letter (an empty cell counting as such or not).
bool headerDiffersFromLetters(const platform::TDataGrid& grid, bool emptyCounts)
{
    for (int i = 1; i < grid.ColCount(); ++i) {
        const QString header = grid.Cells(i, 0);
        if ((emptyCounts || !header.isEmpty()) && header != ColumnHeaderCell(i))
            return true;
    }
    return false;
}

} // namespace

void ShapeOpenedSheet(platform::TDataGrid& grid, HeaderRow header)
{
    grid.BeginUpdate();
    if (header == HeaderRow::FileFirstLine) {
        // The first line's texts become the header; its pictures (a
        // workbook's logo) cannot be drawn in the header and stay in the
        // first row of the grid, over the rows they covered below it.
        const QList<RowPicture> pictures = picturesOfRow(grid, 1);
        grid.MoveRow(1, 0);
        grid.RemoveRows(1, 1);
        grid.SetCells(0, 0, QString());
        for (const RowPicture& kept : pictures) {
            grid.RemovePicture(kept.col, 0);
            grid.SplitCells(kept.col, 0);
            if (grid.RowCount() < 2)
                grid.SetRowCount(2);
            grid.CreatePicture(kept.col, 1, false, false, 0, kept.picture.HAlign, kept.picture.VAlign) = kept.picture;
            const int rows = qMax(1, kept.block.height() - 1);
            if (kept.block.width() > 1 || rows > 1)
                grid.MergeCells(kept.col, 1, kept.block.width(), rows);
        }
    } else {
        for (int i = 1; i < grid.ColCount(); ++i)
            grid.SetCells(i, 0, ColumnHeaderCell(i));
    }
    grid.AutoNumberCol(0);
    grid.AutoSizeColumns(true, 0);
    grid.EndUpdate();
}

void SetColumnHeaders(platform::TDataGrid& grid)
{
    if (SheetHoldsData(grid, true))
        return;
    grid.BeginUpdate();
    grid.AutoNumberCol(0);
    for (int i = 1; i < grid.ColCount(); ++i)
        grid.SetCells(i, 0, ColumnHeaderCell(i));
    grid.SetFixedColWidth(25);
    grid.EndUpdate();
}

bool HeaderRowHoldsFileText(const platform::TDataGrid& grid)
{
    return grid.FixedRows() >= 1 && grid.RowCount() >= 1 && headerDiffersFromLetters(grid, true);
}

bool SheetHoldsData(const platform::TDataGrid& grid, bool orEqual)
{
    const qsizetype length = grid.RowCommaText(1).size();
    if (orEqual ? length >= grid.ColCount() : length > grid.ColCount())
        return true;
    return headerDiffersFromLetters(grid, false);
}

} // namespace tabrix
