#pragma once

#include "SheetLoad.h"

#include <QString>

namespace tabrix {

// Reads a delimited text file into the sheet with the grid's reader, with no
// row limit and no rows skipped.
void LoadDelimitedText(const SheetLoad& load, const QString& fileName);

// Imports the first sheet of an Excel 97-2003 workbook into the grid.
void ImportWorkbook(const SheetLoad& load, const QString& fileName);

} // namespace tabrix
