// The import's steps for the drawing layer: pictures placed in cells and
// the comments of a row. This version of the reader imports neither.
#include "import/GridExcelIO.h"

namespace xls {

void TGridExcelIO::ImportSheetPictures(TExcelFile& Workbook, double z)
{
    Q_UNUSED(Workbook);
    Q_UNUSED(z);
}

void TGridExcelIO::ImportRowComments(TExcelFile& Workbook, int Row, int GridRow)
{
    Q_UNUSED(Workbook);
    Q_UNUSED(Row);
    Q_UNUSED(GridRow);
}

} // namespace xls
