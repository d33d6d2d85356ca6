#pragma once

#include "OfficeSettings.h"

#include <QString>

namespace platform { class TDataGrid; }

namespace tabrix {

// The message when no spreadsheet application can be reached or started.
extern const QString kExcelServerNotFound;

// Saves the grid's exported area (ExcelTransfer.h) as an Excel 97-2003
// workbook through the spreadsheet application: an office already listening
// on the settings' pipe is used and stays running with the new document open;
// otherwise one is started headless for the save and ended afterwards. The
// workbook is always a new one; the wait cursor shows meanwhile.
void ExportToExcel(platform::TDataGrid& grid, const QString& Filename, const OfficeSettings& settings);

// The grid's entry for the viewer's Save As.
inline void SaveToXLS(platform::TDataGrid& grid, const QString& Filename, const OfficeSettings& settings)
{
    ExportToExcel(grid, Filename, settings);
}

} // namespace tabrix
