/*
 * Imports one worksheet of an Excel file into a data grid or into a grid workbook. The XLSImport
 * calls go through ImportFile, which opens the file with TXLSFile, collects the sheet names, picks
 * the sheet by name or number and passes it to ImportSheet. ImportSheet drives TSheetTransfer
 * through print orientation, sizes, pictures, merged ranges, cells, comments and outline in a
 * fixed order, each step gated by an option flag. The target is either FDataGrid or the grid of
 * FGridWorkbook, and setting one to non-null clears the other.
 */
#include "import/GridExcelIO.h"

#include "import/SheetTransfer.h"

#include "base/XlsMessages.h"
#include "text/UXlMessages.h"
#include "workbook/UXlsFile.h"

#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"

#include <memory>

namespace xls {

namespace {

// Keeps the grid's update bracket closed on every path out.
class TGridUpdate {
public:
    explicit TGridUpdate(platform::TDataGrid& Grid)
        : FGrid(Grid)
    {
        FGrid.BeginUpdate();
    }
    // The destructor also runs when the import throws, so BeginUpdate and EndUpdate always come in
    // pairs.
    ~TGridUpdate() { FGrid.EndUpdate(); }
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
    platform::TDataGrid& FGrid;
};

} // namespace

QColor PaletteQColor(quint32 Color)
{
    // Palette colours hold red in the low byte, green in the next and blue in the third: 0x0000FF
    // gives (255, 0, 0).
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

TGridExcelIO::TGridExcelIO(QObject* parent)
    : QObject(parent)
{
}

TGridExcelIO::~TGridExcelIO() = default;

void TGridExcelIO::SetDataGrid(platform::TDataGrid* Grid)
{
    // Passing null keeps the workbook target, while a real grid drops it.
    FDataGrid = Grid;
    if (Grid)
        FGridWorkbook = nullptr;
}

void TGridExcelIO::SetGridWorkbook(platform::TGridWorkbook* Workbook)
{
    FGridWorkbook = Workbook;
    if (Workbook)
        FDataGrid = nullptr;
}

platform::TDataGrid& TGridExcelIO::Grid() const
{
    // The workbook's grid wins when both are set; ErrNoGrid is raised when neither gives a grid.
    platform::TDataGrid* grid = FGridWorkbook ? FGridWorkbook->Grid() : FDataGrid.data();
    if (!grid)
        XlsRaise(msg::ErrNoGrid);
    return *grid;
}

void TGridExcelIO::XLSImport(const QString& FileName)
{
    ImportFile(FileName, -1, QString());
    // Unless ImportActiveSheet is set, the workbook shows its first sheet after the import.
    if (FGridWorkbook && !FOptions.ImportActiveSheet)
        FGridWorkbook->SetActiveSheet(0);
}

void TGridExcelIO::XLSImport(const QString& FileName, platform::GridSheet& Sheet, platform::GridSettings& Settings)
{
    ImportFile(FileName, -1, QString(), Sheet, Settings);
}

void TGridExcelIO::ImportFile(const QString& FileName, int SheetNumber, const QString& SheetName)
{
    platform::TDataGrid& grid = Grid();
    // The update bracket opens after the editor is hidden and closes when this call returns,
    // whether or not the import throws.
    grid.HideCellEdit();
    TGridUpdate update(grid);
    ImportFile(FileName, SheetNumber, SheetName, grid.Sheet(), grid.Settings());
}

void TGridExcelIO::ImportFile(const QString& FileName, int SheetNumber, const QString& SheetName,
    platform::GridSheet& Sheet, platform::GridSettings& Settings)
{
    auto workbook = std::make_unique<TXLSFile>();
    // Closing and disconnecting never hide the import's own failure.
    struct TRelease {
        TXLSFile& File;
        ~TRelease()
        {
            try {
                File.CloseFile();
            } catch (...) {
            }
            try {
                File.Disconnect();
            } catch (...) {
            }
        }
    } release{*workbook};

    workbook->Connect();
    workbook->SetFormatSettings(FormatSettings);
    workbook->OpenFile(FileName);

    // The loop below moves the active sheet, so the original one is saved and restored afterwards.
    const int activeSheet = workbook->ActiveSheet();
    FSheetCount = workbook->SheetCount();
    FSheetNames.clear();
    // Names are compared in upper case. When names repeat, the last match wins, and an empty
    // SheetName keeps SheetNumber.
    const QString wanted = UpperCaseWide(SheetName);
    int sheet = SheetNumber;
    for (int n = 1; n <= FSheetCount; ++n) {
        workbook->SetActiveSheet(n);
        const QString name = workbook->ActiveSheetName();
        FSheetNames.append(name);
        if (!SheetName.isEmpty() && UpperCaseWide(name) == wanted)
            sheet = n;
    }
    workbook->SetActiveSheet(activeSheet);
    if (FSheetCount == 0)
        XlsRaise(XlsFormat(msg::ErrNoSheets, FileName), TXlsErrorKind::Invalid, {.File = FileName});
    // A SheetNumber of -1 or 0 with no name match becomes sheet 1, while 5 in a file with 3 sheets
    // raises the range message.
    if (sheet < 1)
        sheet = 1;
    if (sheet > FSheetCount)
        XlsRaise(XlsFormat(msg::ErrIndexOutOfRange, sheet, "ActiveSheet", 1, FSheetCount));
    FCurrentSheet = sheet;
    workbook->SetActiveSheet(sheet);
    workbook->SelectSheet(sheet);
    workbook->ParseComments();
    ImportSheet(*workbook, Sheet, Settings);
    // Only reached when the import succeeded, because any failure above throws first.
    Settings.vAlignment = platform::TVAlignment::vtaBottom;
}

int TGridExcelIO::CellFormatIndex(TExcelFile& Workbook, int Row, int Column)
{
    return FormatIndexOf(Workbook, Workbook.GetCellFormat(Row, Column), Row, Column);
}

int TGridExcelIO::FormatIndexOf(TExcelFile& Workbook, int CellFormat, int Row, int Column)
{
    // The order is cell, then row, then column, then default. A row format of 0 or less falls
    // through to the column, so cell -1, row 0 and column 7 give 7, and a negative column value
    // gives DefaultFormatId.
    int result = CellFormat;
    if (result < 0) {
        result = Workbook.GetRowFormat(Row);
        if (result <= 0)
            result = Workbook.GetColumnFormat(Column);
    }
    if (result < 0)
        result = Workbook.DefaultFormatId();
    return result;
}

QColor TGridExcelIO::CellBackgroundColor(TExcelFile& Workbook, const TXlFormat& Format)
{
    const TXlFillPattern& fill = Format.FillPattern;
    // Only a pattern other than 1 with a palette foreground index takes the palette colour; every
    // other case is white.
    if (fill.Pattern != 1 && IsPaletteIndex(fill.FgColorIndex))
        return PaletteQColor(Workbook.GetColorPalette(fill.FgColorIndex));
    return QColor(255, 255, 255);
}

void TGridExcelIO::ImportSheet(TExcelFile& Workbook, platform::GridSheet& Sheet, platform::GridSettings& Settings)
{
    TSheetTransfer transfer(*this, Workbook, Sheet, Settings);
    // Clearing comes before any other step, so later steps write into an empty sheet.
    if (FOptions.ImportClearCells) {
        Sheet.clearAll();
        Settings.shownFamilies.clear();
    }
    if (FOptions.ImportPrintOptions)
        transfer.ImportPrintOrientation();
    if (AutoResizeGrid)
        transfer.GrowToSheet();
    if (FOptions.ImportCellSizes)
        transfer.ImportDefaultSizes();
    if (FOptions.ImportImages)
        ImportSheetPictures(Workbook, transfer.Zoom(), Sheet);
    transfer.FindRange();
    if (FOptions.ImportCellSizes)
        transfer.ImportRowHeights();
    if (FOptions.ImportCellProperties)
        transfer.ImportRowColors();
    if (FOptions.ImportCellSizes)
        transfer.ImportColumnWidths();
    transfer.ImportMergedRanges();
    transfer.ImportCells();
    if (FOptions.ImportCellProperties) {
        // Comments are read for workbook rows XlsStartRow through LastRow and placed at the grid
        // row that GridRow maps each one to.
        for (int r = XlsStartRow; r <= transfer.LastRow(); ++r)
            ImportRowComments(Workbook, r, transfer.GridRow(r), Sheet);
        transfer.ImportOutline();
    }
}

} // namespace xls
