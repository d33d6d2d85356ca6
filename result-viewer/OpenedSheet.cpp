#include "OpenedSheet.h"

#include "TabrixLogic.h"

#include "grid/TDataGrid.h"

namespace tabrix {

void ShapeOpenedSheet(platform::TDataGrid& grid, bool headerFromFirstLine)
{
    grid.BeginUpdate();
    if (headerFromFirstLine) {
        grid.MoveRow(1, 0);
        grid.RemoveRows(1, 1);
        grid.SetCells(0, 0, QString());
    } else {
        for (int i = 1; i < grid.ColCount(); ++i)
            grid.SetCells(i, 0, ColumnHeaderCell(i));
    }
    grid.AutoNumberCol(0);
    grid.AutoSizeColumns(true, 0);
    grid.EndUpdate();
}

bool SheetHoldsData(const platform::TDataGrid& grid, bool orEqual)
{
    const qsizetype length = grid.RowCommaText(1).size();
    if (orEqual ? length >= grid.ColCount() : length > grid.ColCount())
        return true;
    for (int i = 1; i < grid.ColCount(); ++i) {
        const QString header = grid.Cells(i, 0);
        if (!header.isEmpty() && header != ColumnHeaderCell(i))
            return true;
    }
    return false;
}

} // namespace tabrix
