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

} // namespace tabrix
