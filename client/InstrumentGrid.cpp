#include "InstrumentGrid.h"

#include <QScrollBar>

namespace {

constexpr int RowHeight = 20;
constexpr int MinVisibleRows = 2;

QFont pixelFont(const char* name, int pixelSize, bool bold = false)
{
    QFont font(QString::fromLatin1(name));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

TInstrumentGrid* createInstrumentGrid(const TInstrumentGridDesign& design, QWidget* parent)
{
    auto* grid = new TInstrumentGrid(parent);
    grid->setObjectName(QString::fromLatin1(design.name));
    grid->BeginUpdate();
    grid->SetColCount(design.columns);
    grid->SetRowCount(design.rows);
    grid->SetFixedRows(1);
    grid->SetFixedCols(design.fixedColumns);
    grid->SetDefaultRowHeight(RowHeight);
    grid->SetFixedRowHeight(RowHeight);
    for (int col = 0; col < design.columnWidths.size(); ++col)
        grid->SetColWidths(col, design.columnWidths[col]);
    grid->SetFont(pixelFont(design.fontName, 11));
    grid->SetFixedFont(pixelFont("MS Sans Serif", 12, true));
    grid->SetOptions(ViewOptions);
    grid->SetStretchColumn(design.stretchColumn);
    grid->SetLookColors(true);
    grid->EndUpdate();
    // The arrow keys move between cells; Tab and Shift+Tab move the focus on
    // to the window's next and previous control.
    grid->setTabKeyNavigation(false);
    // However small its panel, the grid shows its header and a few rows.
    grid->setMinimumHeight(
        RowHeight * (1 + MinVisibleRows) + 2 * grid->frameWidth() + grid->horizontalScrollBar()->sizeHint().height());
    return grid;
}

QString gridCell(const TInstrumentGrid* grid, int column, int row) { return grid->Cells(column, row); }

void setGridCell(TInstrumentGrid* grid, int column, int row, const QString& text) { grid->SetCells(column, row, text); }

void clearGridCells(TInstrumentGrid* grid) { grid->Clear(); }
