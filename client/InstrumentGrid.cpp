#include "InstrumentGrid.h"

#include <QHeaderView>

TInstrumentGrid* createInstrumentGrid(const QString& objectName, int columns, int rows, QWidget* parent)
{
    auto* grid = new TInstrumentGrid(rows, columns, parent);
    grid->setObjectName(objectName);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

QString gridCell(const TInstrumentGrid* grid, int column, int row)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void setGridCell(TInstrumentGrid* grid, int column, int row, const QString& text)
{
    grid->setItem(row, column, new QTableWidgetItem(text));
}

void clearGridCells(TInstrumentGrid* grid)
{
    grid->clearContents();
}
