/*
 * Two functions with the SheetLoader signature: one hands a text file to the grid's reader with
 * the sheet's fixed footers and the progress callback, the other passes a workbook to the viewer's
 * import.
 */
#include "SheetLoaders.h"

#include "import/GridExcelIO.h"

#include "grid/GridCsvReader.h"
#include "grid/GridSettings.h"

namespace tabrix {

void LoadDelimitedText(const SheetLoad& load, const QString& fileName)
{
    const platform::TLoadCellEvent noCellEvent;
    platform::CsvTarget target{load.sheet, load.settings.fixedFooters, noCellEvent, load.progress};
    platform::loadCsvFile(target, load.settings.csv, fileName, -1, -1);
}

void ImportWorkbook(const SheetLoad& load, const QString& fileName)
{
    load.workbookImport.XLSImport(fileName, load.sheet, load.settings);
}

} // namespace tabrix
