#pragma once

// The transfer of one worksheet into grid data (a sheet and the settings of
// the grid that shows it), by what it carries: sizes, row colours, merged
// ranges, cells (values and their looks) and outline groups. The import
// (GridExcelIO.h) runs its steps in order; the pictures and comments are the
// drawing layer's steps, in between.

#include "text/UXlMessages.h"

#include "grid/GridSettings.h"
#include "grid/GridSheet.h"

#include <memory>

namespace xls {

class TExcelFile;
class TGridExcelIO;
struct TASGIOOptions;
class TCellLooks;

// Whether a colour index names an entry of the workbook's palette.
inline bool IsPaletteIndex(int Index) { return Index >= ColorPaletteFirst && Index <= ColorPaletteLast; }

// One sheet's transfer. The zoom and the ranges are worked out as the
// import's settings and the sheet give them.
class TSheetTransfer {
public:
    TSheetTransfer(
        const TGridExcelIO& IO, TExcelFile& Workbook, platform::GridSheet& Sheet, platform::GridSettings& Settings);
    ~TSheetTransfer();
    TSheetTransfer(const TSheetTransfer&) = delete;
    TSheetTransfer& operator=(const TSheetTransfer&) = delete;

    double Zoom() const { return FZoom; }
    // The last sheet row imported (FindRange).
    int LastRow() const { return FLastRow; }
    int GridRow(int r) const;
    int GridCol(int c) const;

    // The page orientation, unless the sheet stores no printer settings.
    void ImportPrintOrientation();
    // The grid grows to the sheet's used rows and columns.
    void GrowToSheet();
    void ImportDefaultSizes();
    // The last sheet row and column imported, within the grid as it is now
    // (after the pictures grew it).
    void FindRange();
    void ImportRowHeights();
    // The fill and font colour of rows that have a format of their own.
    void ImportRowColors();
    void ImportColumnWidths();
    // A merged range becomes a merged block from its first cell.
    void ImportMergedRanges();
    // Every cell's text, rendered through its number format, and its look
    // (font, colours, rotation, alignment), a row at a time.
    void ImportCells();
    // Outline groups become nodes, level by level.
    void ImportOutline();

private:
    const TGridExcelIO& FIO;
    const TASGIOOptions& FOptions;
    TExcelFile& FWorkbook;
    platform::GridSheet& FSheet;
    platform::GridSettings& FSettings;
    const double FZoom;
    const int FMaxRow;
    const int FMaxCol;
    int FLastRow = 0;
    int FLastCol = 0;
    std::unique_ptr<TCellLooks> FLooks;
};

} // namespace xls
