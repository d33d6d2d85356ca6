#pragma once

namespace platform {
class TDataGrid;
}

namespace tabrix {

// Shapes a sheet just read into the grid as the viewer shows it: the file's
// first line becomes the fixed header row (`headerFromFirstLine`) or the
// header row shows column letters, column 0 numbers the rows, and the
// columns take the width of their texts.
void ShapeOpenedSheet(platform::TDataGrid& grid, bool headerFromFirstLine);

// Whether the fixed header row holds the file's own first line (the column
// names of a result file, a workbook's first row) rather than the column
// letters: such a row is part of the file and is saved with it.
bool HeaderRowHoldsFileText(const platform::TDataGrid& grid);

} // namespace tabrix
