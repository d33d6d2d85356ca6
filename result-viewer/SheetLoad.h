#pragma once

#include <QString>

namespace platform {
class TDataGrid;
}

namespace xls {
class TGridExcelIO;
}

namespace tabrix {

// What a loader reads into: the grid showing the sheet the file goes to,
// and the workbook import as the viewer set it up.
struct SheetLoad {
    platform::TDataGrid& grid;
    xls::TGridExcelIO& workbookImport;
};

// Reads a file into the sheet; failures are raised as exceptions.
using SheetLoader = void (*)(const SheetLoad& load, const QString& fileName);

} // namespace tabrix
