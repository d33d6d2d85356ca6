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

bool HeaderRowHoldsFileText(const platform::TDataGrid& grid)
{
    if (grid.FixedRows() < 1 || grid.RowCount() < 1)
        return false;
    for (int i = 1; i < grid.ColCount(); ++i)
        if (grid.Cells(i, 0) != ColumnHeaderCell(i))
            return true;
    return false;
}

} // namespace tabrix
