#pragma once

#include "OfficeSettings.h"

#include <QString>
#include <functional>

namespace platform {
class GridSheet;
struct TCsvOptions;
} // namespace platform

namespace tabrix {

// The message when no spreadsheet application can be reached or started.
extern const QString kExcelServerNotFound;

// Told what the user should know of a save that went ahead.
using SaveNotice = std::function<void(const QString& text)>;

// Saves the grid's exported area (ExcelTransfer.h) as an Excel 97-2003
// workbook through the spreadsheet application: an office already listening
// on the settings' pipe is used and stays running with the new document open;
// otherwise one is started headless for the save and ended afterwards. The
// workbook is always a new one; the wait cursor shows meanwhile and the
// windows stay painted. `withHeaderRow` saves the fixed row 0 too, where it
// holds the file's own header line. Each call into the office is bounded by
// the settings' call timeout: past it, an office started for the save is
// ended, the connection to a running one dropped, and the save reported as
// not answered. A save the office fails on is reported in plain words where
// the file system shows why (SaveFailure.h). A lock file left beside the
// file by an office of this user that has ended is removed first, and the
// `notice` told so.
void ExportToExcel(const platform::GridSheet& sheet, const platform::TCsvOptions& options, const QString& Filename,
    const OfficeSettings& settings, bool withHeaderRow = false, const SaveNotice& notice = {});

// The grid's entry for the viewer's Save As.
inline void SaveToXLS(const platform::GridSheet& sheet, const platform::TCsvOptions& options, const QString& Filename,
    const OfficeSettings& settings, bool withHeaderRow = false, const SaveNotice& notice = {})
{
    ExportToExcel(sheet, options, Filename, settings, withHeaderRow, notice);
}

} // namespace tabrix
