#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace platform {
class GridSheet;
struct GridSettings;
} // namespace platform

namespace xls {
class TGridExcelIO;
}

namespace tabrix {

// What a loader reads into: the sheet the file goes to with the settings of
// the grid that shows it, and the workbook import as the viewer set it up.
struct SheetLoad {
    platform::GridSheet& sheet;
    platform::GridSettings& settings;
    xls::TGridExcelIO& workbookImport;
    // Told as a delimited text file is read: the part read and the total.
    std::function<void(qint64 done, qint64 total)> progress;
};

// Reads a file into the sheet; failures are raised as exceptions.
using SheetLoader = void (*)(const SheetLoad& load, const QString& fileName);

} // namespace tabrix
