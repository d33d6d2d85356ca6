#pragma once

#include <QTableWidget>

// The grid type of the instrument tables. A plain table widget stands in
// until the suite's data grid is merged in; only these helpers touch it.
using TInstrumentGrid = QTableWidget;

TInstrumentGrid* createInstrumentGrid(const QString& objectName, int columns, int rows, QWidget* parent);
QString gridCell(const TInstrumentGrid* grid, int column, int row);
void setGridCell(TInstrumentGrid* grid, int column, int row, const QString& text);
// Empties every cell; the grid keeps its rows and columns.
void clearGridCells(TInstrumentGrid* grid);
