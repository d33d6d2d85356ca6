#pragma once

#include <QFont>
#include <functional>

namespace platform {

class GridSheet;
struct GridSettings;
struct TCellProperties;

// Sizes worked out from a sheet's texts and the grid's fonts: font metrics
// need no widget, so readers and a program's logic size a sheet as the grid
// shows it.

// The cell's own font name, size and styles applied to `font`.
void ApplyCellFont(QFont& font, const TCellProperties& p, const GridSettings& settings);

// The font a cell shows its text in: the grid's (the fixed font for fixed
// cells) with the cell's own name, size and styles.
QFont CellFont(const GridSheet& sheet, const GridSettings& settings, int col, int row);

// A row holding a cell of several lines is at least as high as its lines in
// the row's font (see GridSheet::rowLines).
int ShownRowHeight(const GridSheet& sheet, const GridSettings& settings, int row);

// Sizes the columns firstCol..lastCol to their widest text (the text's own
// inset of 2 x xyOffset.x() included) plus `padding` pixels; a column
// without any text keeps its width, and no column grows beyond 4000 pixels.
// The texts measured are those of the fixed rows and of a bounded sample of
// the other rows (all of them up to a few thousand). A cell with a look of
// its own is measured in `fontOf` (CellFont when none is given).
void SizeColumnsToTexts(GridSheet& sheet, const GridSettings& settings, int firstCol, int lastCol, int padding,
    const std::function<QFont(int col, int row)>& fontOf = {});

} // namespace platform
