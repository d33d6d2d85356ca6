#pragma once

#include "FileKinds.h"

namespace platform {
class GridSheet;
struct GridSettings;
} // namespace platform

namespace tabrix {

// Shapes a sheet just read as the viewer shows it: the file's first line
// becomes the fixed header row or the header row shows column letters,
// column 0 numbers the rows, and the columns take the width of their texts
// in the grid's fonts.
void ShapeOpenedSheet(platform::GridSheet& sheet, const platform::GridSettings& settings, HeaderRow header);

// Letter headers and row numbers for a sheet that holds no data.
void SetColumnHeaders(platform::GridSheet& sheet);

// Whether the fixed header row holds the file's own first line (the column
// names of a result file, a workbook's first row) rather than the column
// letters: such a row is part of the file and is saved with it.
bool HeaderRowHoldsFileText(const platform::GridSheet& sheet);

// Whether the sheet holds data, so that the next file opened goes into a
// new sheet: the comma text of row 1 is longer than the column count (at
// least as long, with `orEqual`), or the header row holds a file's text in
// place of letter captions, as after a file of one line.
bool SheetHoldsData(const platform::GridSheet& sheet, bool orEqual);

} // namespace tabrix
