/*
 * Exposes the grid's cells to Qt item views as a flat table, shifted so that model row and column
 * 0 are the first grid cells past the grid's row and column offsets. Reads, flags and edits all
 * map a model index to a grid cell through gridCol and gridRow and go to the grid, which keeps the
 * data; the model holds no copy. reset and cellsChanged are how views learn that the whole sheet
 * or a range of cells changed.
 */
#include "grid/GridModel.h"

#include "grid/CellPainter.h"
#include "grid/TDataGrid.h"

namespace platform {

GridModel::GridModel(TDataGrid& grid)
    : QAbstractTableModel(&grid)
    , grid_(grid)
{
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children; an offset at or above the count gives 0 rows rather than a negative
    // count.
    return parent.isValid() ? 0 : qMax(0, grid_.RowCount() - grid_.rowOffset());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : qMax(0, grid_.ColCount() - grid_.colOffset());
}

int GridModel::gridCol(const QModelIndex& index) const { return index.column() + grid_.colOffset(); }
int GridModel::gridRow(const QModelIndex& index) const { return index.row() + grid_.rowOffset(); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int col = gridCol(index);
    const int row = gridRow(index);
    switch (role) {
    case Qt::DisplayRole:
    // Display and edit roles both return the stored text, markup included.
    case Qt::EditRole: return grid_.Cells(col, row);
    case Qt::TextAlignmentRole: return int(grid_.textAlignment(col, row));
    default: return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // Horizontal headers read row 0 of the grid and vertical ones column 0, shifted by the same
    // offsets as the cells.
    const QString text = orientation == Qt::Horizontal ? grid_.Cells(section + grid_.colOffset(), 0)
                                                       : grid_.Cells(0, section + grid_.rowOffset());
    // Assistive tools get the text a header cell shows, not its markup.
    return role == Qt::AccessibleTextRole ? cellPlainText(text) : text;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_.cellEditable(gridCol(index), gridRow(index)))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // The edit goes to the grid; this returns true for any valid index in the edit role.
    grid_.cellEdited(gridCol(index), gridRow(index), value.toString());
    return true;
}

void GridModel::reset()
{
    beginResetModel();
    endResetModel();
}

void GridModel::cellsChanged(int firstModelRow, int firstModelCol, int lastModelRow, int lastModelCol)
{
    const int rows = rowCount();
    const int cols = columnCount();
    if (rows == 0 || cols == 0)
        return;
    // Clamping keeps a range that runs past the table inside it: model rows 5 to 50 of a 20-row
    // model become 5 to 19.
    firstModelRow = qBound(0, firstModelRow, rows - 1);
    lastModelRow = qBound(0, lastModelRow, rows - 1);
    firstModelCol = qBound(0, firstModelCol, cols - 1);
    lastModelCol = qBound(0, lastModelCol, cols - 1);
    emit dataChanged(index(firstModelRow, firstModelCol), index(lastModelRow, lastModelCol));
}

} // namespace platform
