#pragma once

// The grid import: carries the first worksheet of an Excel 97-2003 workbook
// into grid data (a sheet and its grid's settings; a bound grid widget
// shows what it fills): zoom, print orientation, grid size, row heights and
// column widths, row colours, merged cells, per-cell fonts, colours,
// rotation and alignment, formulas shown as their text, every value rendered
// through its number format, and outline groups.

#include "cells/UXlsXF.h"
#include "grid/GridSettings.h"
#include "grid/GridSheet.h"
#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <optional>
#include <vector>

namespace xls {

class TExcelFile;

// What the import transfers.
struct TASGIOOptions {
    bool ImportFormulas = true;        // a formula's text replaces its value (with ImportCellProperties)
    bool ImportCellProperties = false; // fonts, colours, alignment, rotation, row colours, comments, outlines
    bool ImportCellFormats = true;     // values rendered through their number format
    bool ImportCellSizes = true;       // default and individual row heights and column widths
    bool ImportClearCells = true;      // the grid is cleared first
    bool ImportImages = true;          // pictures placed in cells
    bool ImportPrintOptions = true;    // page orientation
    bool ImportActiveSheet = false;    // with a workbook bound, show the workbook's active sheet afterwards
    bool ImportLockedCellsAsReadonly = false;
};

class TGridExcelIO : public QObject {
    Q_OBJECT
public:
    explicit TGridExcelIO(QObject* parent = nullptr);
    ~TGridExcelIO() override;

    // Setting either clears the other; the grid of a bound workbook is used.
    platform::TDataGrid* DataGrid() const { return FDataGrid; }
    void SetDataGrid(platform::TDataGrid* Grid);
    platform::TGridWorkbook* GridWorkbook() const { return FGridWorkbook; }
    // Kept for the interface: the viewer binds a grid, never a workbook.
    void SetGridWorkbook(platform::TGridWorkbook* Workbook);

    TASGIOOptions& Options() { return FOptions; }
    const TASGIOOptions& Options() const { return FOptions; }

    bool AutoResizeGrid = true;
    int GridStartCol = 1;
    int GridStartRow = 1;
    int GridEndCol = -1; // kept for the interface: the import never reads them
    int GridEndRow = -1;
    int XlsStartCol = 1; // first sheet column and row imported, from 1
    int XlsStartRow = 1;
    int XlsEndCol = -1; // -1: as far as the sheet goes
    int XlsEndRow = -1;
    bool ZoomSaved = true; // use the sheet's zoom, else Zoom
    int Zoom = 100;
    bool UseUnicode = false; // kept for the interface: cells always take the plain text path
    // Locale settings for rendering (null: the user's); not owned.
    const platform::FormatSettings* FormatSettings = nullptr;

    // Imports sheet 1 of the file into the bound grid.
    void XLSImport(const QString& FileName);
    // Imports sheet SheetNumber (below 1: sheet 1), or the sheet named
    // SheetName when one is, into the bound grid.
    void ImportFile(const QString& FileName, int SheetNumber, const QString& SheetName);
    // The same into grid data: the sheet, and the settings of the grid that
    // shows it (the import reads its offset, resolution and font and sets
    // its print orientation and vertical alignment). No widget is needed.
    void XLSImport(const QString& FileName, platform::GridSheet& Sheet, platform::GridSettings& Settings);
    void ImportFile(const QString& FileName, int SheetNumber, const QString& SheetName, platform::GridSheet& Sheet,
        platform::GridSettings& Settings);
    // Transfers the active sheet of an open workbook into grid data.
    void ImportSheet(TExcelFile& Workbook, platform::GridSheet& Sheet, platform::GridSettings& Settings);

    // Sheet names of the last workbook, in sheet order.
    const QStringList& SheetNames() const { return FSheetNames; }

    // The format index of a cell: its own, else its row's, else its
    // column's, else the workbook's default (rows and columns from 1). Kept
    // for the interface: the import reads each row's formats with its values
    // and goes through FormatIndexOf.
    static int CellFormatIndex(TExcelFile& Workbook, int Row, int Column);
    // The same for a cell whose own format index (negative for none) is known.
    static int FormatIndexOf(TExcelFile& Workbook, int CellFormat, int Row, int Column);
    // The fill colour of a format; white when it has no fill.
    static QColor CellBackgroundColor(TExcelFile& Workbook, const TXlFormat& Format);

protected:
    // Places the sheet's pictures (the drawing layer's step; z is the zoom
    // factor). Defined in GridExcelIODrawing.cpp.
    void ImportSheetPictures(TExcelFile& Workbook, double z, platform::GridSheet& Sheet);
    // Adds the comments of sheet row Row to grid row GridRow. Defined in
    // GridExcelIODrawing.cpp.
    void ImportRowComments(TExcelFile& Workbook, int Row, int GridRow, platform::GridSheet& Sheet);

private:
    platform::TDataGrid& Grid() const;

    QPointer<platform::TDataGrid> FDataGrid;
    QPointer<platform::TGridWorkbook> FGridWorkbook;
    TASGIOOptions FOptions;
    QStringList FSheetNames;
    int FCurrentSheet = 0; // for progress reports
    int FSheetCount = 0;
};

// A palette colour (0x00BBGGRR) as a colour.
QColor PaletteQColor(quint32 Color);

} // namespace xls
