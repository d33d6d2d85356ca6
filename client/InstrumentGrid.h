#pragma once

#include "grid/TDataGrid.h"

#include <QList>
#include <QString>

// The grid type of the instrument tables.
using TInstrumentGrid = platform::TDataGrid;

// The design of one instrument table grid: one fixed header row, rows 20
// pixels high, row selection, a stretch column taking the free width.
struct TInstrumentGridDesign {
    const char* name;
    int columns;
    int fixedColumns;
    int rows;
    QList<int> columnWidths; // from column 0; the rest keep the default 64
    int stretchColumn;
    const char* fontName;
};

// The options of a grid that is viewed (row selection) or edited.
constexpr platform::TGridOptions ViewOptions = platform::goFixedVertLine | platform::goFixedHorzLine
    | platform::goVertLine | platform::goHorzLine | platform::goColSizing | platform::goRowSelect;

TInstrumentGrid* createInstrumentGrid(const TInstrumentGridDesign& design, QWidget* parent);
QString gridCell(const TInstrumentGrid* grid, int column, int row);
void setGridCell(TInstrumentGrid* grid, int column, int row, const QString& text);
// Empties every cell; the grid keeps its rows and columns.
void clearGridCells(TInstrumentGrid* grid);
