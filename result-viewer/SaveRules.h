#pragma once

#include "export/ExcelExport.h"

#include <QString>

namespace platform {
class GridSheet;
struct TCsvOptions;
} // namespace platform

namespace tabrix {

// Save As writes the sheet shown as an Excel 97-2003 workbook: the save
// dialog's only filter and the suffix a name without one gets.
inline const QString kSaveAsSuffix = QStringLiteral("xls");
QString SaveAsFilter();

// Saves the sheet through the office (the grid's reader options say where
// its saved area starts), with the office
// settings of "Config.ini" in the program folder (with its trailing '/').
// The fixed column of row numbers is never saved; the header row is saved
// as the workbook's first row when it holds the file's own first line, and
// left out when it shows column letters. What the user should know of a save
// that went ahead goes to `notice`.
void SaveSheetAs(const platform::GridSheet& sheet, const platform::TCsvOptions& options, const QString& fileName,
    const QString& exePath, const SaveNotice& notice = {});

} // namespace tabrix
