#include "SheetLoaders.h"

#include "import/GridExcelIO.h"

#include "grid/TDataGrid.h"

namespace tabrix {

void LoadDelimitedText(const SheetLoad& load, const QString& fileName) { load.grid.LoadFromCSV(fileName, -1, -1); }

void ImportWorkbook(const SheetLoad& load, const QString& fileName)
{
    load.workbookImport.SetDataGrid(&load.grid);
    load.workbookImport.XLSImport(fileName);
}

} // namespace tabrix
