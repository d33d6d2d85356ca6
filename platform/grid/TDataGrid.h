#pragma once

#include "grid/GridCsvOptions.h"
#include "grid/GridPrintCanvas.h"
#include "grid/GridPrintSettings.h"
#include "grid/GridSettings.h"
#include "grid/GridSheet.h"
#include "grid/GridTypes.h"

#include <QPageLayout>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace platform {

class GridModel;
class GridHeaderView;
class GridPrinter;

// What a cell is drawn with; handed to OnGetCellColor to change.
struct TCellDrawStyle {
    QColor background;
    QColor fontColor;
    QFont font;
};

// The page being printed, for OnPrintPage. Lengths in print units (tenths of
// a millimetre, see TGridPrintCanvas).
struct TPrintPageInfo {
    int PageNr = 0;
    int PageCount = 0;
    int FirstCol = 0;
    int LastCol = 0;
    int FirstRow = 0;
    int LastRow = 0;
    int PageWidth = 0; // printed width of the columns of this page
    int HeaderSize = 0;
    QList<int> ColOffsets; // x of each column FirstCol..LastCol
    int ColumnOffset(int col) const { return col >= FirstCol && col <= LastCol ? ColOffsets[col - FirstCol] : 0; }
};

// The data grid: a table of text cells whose first row and column are fixed
// title cells of the grid itself (row 0 titles, column 0 row numbers; they
// may hold simple HTML such as <p align="center">A</p>). Cells are addressed
// (col, row) from 0, fixed ones included. It holds per-cell fonts, colours,
// alignment, rotation, comments, pictures and read-only flags, merged blocks,
// outline nodes, reads delimited text (LoadFromCSV) and prints with its
// print settings.
//
// Property-like members follow the classic component names: a getter X() and
// a setter SetX(). Events are plain function members (OnX) the owner assigns.
// The view shows the first fixed row and column frozen, in the headers.
class TDataGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDataGrid(QWidget* parent = nullptr);
    ~TDataGrid() override;

    // ---- the sheet shown -------------------------------------------------
    GridSheet& Sheet() { return *sheet_; }
    const GridSheet& Sheet() const { return *sheet_; }
    std::shared_ptr<GridSheet> SheetPtr() const { return sheet_; }
    // Shows another sheet (the workbook swaps its sheets through this).
    void ShowSheet(std::shared_ptr<GridSheet> sheet);
    // What the grid applies to every sheet it shows (fonts, offsets,
    // reader, printing); a workbook shares it with its book of sheets.
    GridSettings& Settings() { return *settings_; }
    const GridSettings& Settings() const { return *settings_; }
    std::shared_ptr<GridSettings> SettingsPtr() const { return settings_; }

    // ---- size ----------------------------------------------------------
    int ColCount() const { return sheet_->colCount(); }
    int RowCount() const { return sheet_->rowCount(); }
    void SetColCount(int count);
    void SetRowCount(int count);
    int FixedCols() const { return sheet_->fixedCols(); }
    int FixedRows() const { return sheet_->fixedRows(); }
    void SetFixedCols(int count);
    void SetFixedRows(int count);
    int FixedFooters() const { return settings_->fixedFooters; }
    void SetFixedFooters(int count) { settings_->fixedFooters = qMax(0, count); }

    int DefaultColWidth() const { return sheet_->defaultColWidth(); }
    int DefaultRowHeight() const { return sheet_->defaultRowHeight(); }
    void SetDefaultColWidth(int width);
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const { return sheet_->colWidth(col); }
    // A row holding a cell of several lines is at least as high as its
    // lines in the row's font (see GridSheet::rowLines).
    int RowHeights(int row) const;
    void SetColWidths(int col, int width);
    void SetRowHeights(int row, int height);
    // Width of the fixed columns and height of the fixed rows.
    int FixedColWidth() const { return sheet_->colWidth(0); }
    int FixedRowHeight() const { return sheet_->rowHeight(0); }
    void SetFixedColWidth(int width);
    void SetFixedRowHeight(int height);
    // Text offset inside a cell, also added to imported sizes.
    QPoint XYOffset() const { return settings_->xyOffset; }
    // Screen resolution against the 96 dots per inch that sizes are given in.
    double DpiScaleFactor() const;

    void HideColumn(int col);
    void UnHideColumn(int col);
    bool IsHiddenColumn(int col) const { return sheet_->colHidden(col); }
    // The stretch column takes the free width of the view, but never less
    // than the width it was last given otherwise (by sizing it to its texts,
    // setting it or dragging it), so that its texts are not cut; -1 for none.
    void SetStretchColumn(int col);
    int StretchColumn() const { return stretchColumn_; }

    // Sizes columns to their widest text (the text's own inset of
    // 2 x XYOffset().x() included) plus `padding` pixels; a column without
    // any text keeps its width, and no column grows beyond 4000 pixels. The
    // texts measured are those of the fixed rows and of a bounded sample of
    // the other rows (all of them up to a few thousand).
    void AutoSizeColumns(bool doFixedCols, int padding = 0);
    void AutoSizeCol(int col, int padding = 0);
    // Writes 1, 2, 3... into `col` of the rows below the fixed rows.
    void AutoNumberCol(int col);

    // ---- texts -------------------------------------------------------------
    QString Cells(int col, int row) const { return sheet_->cell(col, row); }
    void SetCells(int col, int row, const QString& text);
    QStringList Rows(int row) const { return sheet_->rowTexts(row); }
    // Empties every cell's text; sizes and properties stay.
    void Clear();
    // Empties texts and cell properties (fonts, colours, comments, pictures,
    // merges, nodes, row colours).
    void ClearAll();

    // ---- fonts and looks ---------------------------------------------------
    QFont Font() const { return settings_->font; }
    void SetFont(const QFont& font);
    void SetFontName(const QString& name);
    QFont FixedFont() const { return settings_->fixedFont; }
    void SetFixedFont(const QFont& font);
    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    TVAlignment VAlignment() const { return settings_->vAlignment; }
    void SetVAlignment(TVAlignment alignment);
    // Whether cells without colours of their own take them from the look:
    // the view's base and text colours for cells, the header's button
    // colours for fixed cells. Off, cells are black on white as on paper.
    bool LookColors() const { return lookColors_; }
    void SetLookColors(bool on);

    // ---- cell properties (unset ones read as the grid's defaults) -----------
    QString FontNames(int col, int row) const;
    int FontSizes(int col, int row) const;
    TFontStyles FontStyles(int col, int row) const;
    QColor FontColors(int col, int row) const;
    QColor Colors(int col, int row) const;
    TAlignment Alignments(int col, int row) const;
    void SetFontNames(int col, int row, const QString& name);
    void SetFontSizes(int col, int row, int points);
    void SetFontStyles(int col, int row, TFontStyles styles);
    void SetFontColors(int col, int row, const QColor& color);
    void SetColors(int col, int row, const QColor& color);
    void SetAlignments(int col, int row, TAlignment alignment);
    // Text angle in degrees, counter-clockwise (negative: clockwise).
    void SetRotated(int col, int row, int angle);
    int Rotated(int col, int row) const { return sheet_->properties(col, row).rotation; }
    bool ReadOnly(int col, int row) const { return sheet_->properties(col, row).readOnly; }
    void SetReadOnly(int col, int row, bool readOnly);
    void AddComment(int col, int row, const QString& comment);
    QString CellComment(int col, int row) const { return sheet_->properties(col, row).comment; }
    bool HasComment(int col, int row) const { return !CellComment(col, row).isEmpty(); }
    // A picture in a cell; the caller fills its Picture image.
    TCellPicture& CreatePicture(
        int col, int row, bool transparent, bool stretch, int margin, TAlignment hAlign, TVAlignment vAlign);
    void RemovePicture(int col, int row);
    const TCellPicture* CellPicture(int col, int row) const { return sheet_->properties(col, row).picture.get(); }
    QColor RowColor(int row) const { return sheet_->rowColor(row); }
    QColor RowFontColor(int row) const { return sheet_->rowFontColor(row); }
    void SetRowColor(int row, const QColor& color);
    void SetRowFontColor(int row, const QColor& color);

    void MergeCells(int col, int row, int colSpan, int rowSpan);
    bool IsMergedCell(int col, int row) const { return !sheet_->mergedBlock(col, row).isEmpty(); }
    // Outline node on `row` folding the rows up to row + span - 1.
    void AddNode(int row, int span);
    bool IsNode(int row) const { return sheet_->nodes().count(row) != 0; }
    void ExpandNode(int row);
    void ContractNode(int row);

    // ---- selection and editing ---------------------------------------------
    int Col() const;
    int Row() const;
    void FocusCell(int col, int row);
    void SetRow(int row) { FocusCell(qMax(Col(), FixedCols()), row); }
    // Closes an open cell editor, keeping what was typed.
    void HideCellEdit();
    bool IsEditing() const;

    // ---- updates -------------------------------------------------------------
    // Between BeginUpdate and EndUpdate the view is not refreshed; the last
    // EndUpdate refreshes it once.
    void BeginUpdate();
    void EndUpdate();
    // Tells the view that the cells of the rectangle changed.
    void CellsChanged(int fromCol, int fromRow, int toCol, int toRow);

    // ---- delimited text ----------------------------------------------------
    TCsvOptions& CsvOptions() { return settings_->csv; }
    QChar Delimiter() const { return settings_->csv.Delimiter; }
    // Reads a delimited text file into the grid (see GridCsvReader.h).
    // maxRows > 0 stops after that many lines; 0 < ignoreRows < line count
    // skips that many lines first.
    void LoadFromCSV(const QString& fileName, int maxRows = -1, int ignoreRows = -1);

    // ---- printing ----------------------------------------------------------
    TPrintSettings& PrintSettings() { return settings_->print; }
    const TPrintSettings& PrintSettings() const { return settings_->print; }
    // Page size and margins used for the preview and the page count; Print
    // takes the printer's own.
    QPageLayout PrinterPageLayout() const { return pageLayout_; }
    void SetPrinterPageLayout(const QPageLayout& layout) { pageLayout_ = layout; }
    // Laying the pages out takes memory by the sheet's columns and rows, not
    // by its pages; where even that runs out, the page count, Print,
    // SetPreviewPage and PrintPreview raise Exception and the grid goes on.
    int PrintPageCount() const;
    // Prints all pages, or the range that OnPrintStart chooses (0..0 prints
    // nothing). The printer's orientation follows the print settings; what
    // OnPrintStart's dialog changes on the printer (paper, orientation) lays
    // the pages out again before they print.
    void Print(QPrinter& printer);
    int PreviewPage() const { return previewPage_; }
    // Kept within 1 and the page count.
    void SetPreviewPage(int page);
    // Draws the preview page, scaled to fit into `target`: the page as the
    // printer prints it, laid out at print resolution and scaled down.
    void PrintPreview(QPainter& painter, const QRect& target);
    // Between these the pages are laid out once (again only when the print
    // settings or the page layout change), not on every page or paint; a
    // preview window brackets its life with them.
    void BeginPreview();
    void EndPreview();

    // ---- events ------------------------------------------------------------
    std::function<void(int col, int row, QString& text)> OnLoadCell;
    // Raised every few thousand lines while LoadFromCSV reads, with the part
    // of the file read so far (bytes, or characters of a marked file) and its
    // total; the grid is not repainted with the new cells until the load ends.
    std::function<void(qint64 done, qint64 total)> OnLoadProgress;
    std::function<void(int row, int col, bool& canEdit)> OnCanEditCell;
    std::function<void(int col, int row, TEditorType& editor, QStringList& items)> OnGetEditorType;
    std::function<void(int col, int row)> OnCellsChanged;
    std::function<void(int row, int col, TCellDrawStyle& style)> OnGetCellColor;
    std::function<void(int row, int col, QString& title, QString& hint)> OnGridHint;
    std::function<void(int& fromPage, int& toPage)> OnPrintStart;
    std::function<void(TGridPrintCanvas& canvas, const TPrintPageInfo& page)> OnPrintPage;

    // ---- for the view's helpers --------------------------------------------
    // Model position of a grid cell and back (the first fixed row and column
    // live in the headers).
    int rowOffset() const { return sheet_->fixedRows() > 0 ? 1 : 0; }
    int colOffset() const { return sheet_->fixedCols() > 0 ? 1 : 0; }
    TCellDrawStyle drawStyle(int col, int row, bool selected) const;
    Qt::Alignment textAlignment(int col, int row) const;
    bool cellEditable(int col, int row) const;
    void cellEdited(int col, int row, const QString& text);
    void toggleNode(int row);

protected:
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void applySizes();
    // Notes the most lines of a cell of the row again, after an edit.
    void countRowLines(int row);
    void autoSize(int firstCol, int lastCol, int padding);
    void applyOptions();
    void applySpans();
    void applyFolding();
    void applyStretch();
    void notifyCell(int col, int row);
    void onSectionMoved(int logical, int oldVisual, int newVisual);

    std::shared_ptr<GridSheet> sheet_;
    std::shared_ptr<GridSettings> settings_;
    GridModel* model_ = nullptr;
    GridHeaderView* hHeader_ = nullptr;
    GridHeaderView* vHeader_ = nullptr;
    TGridOptions options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    int stretchColumn_ = -1;
    // The stretch column's own width, and the width the stretching gave it.
    int stretchBase_ = 0;
    int stretched_ = -1;
    bool lookColors_ = false;
    int updateDepth_ = 0;
    bool applying_ = false;
    QPageLayout pageLayout_;
    int previewPage_ = 1;
    const GridPrinter& previewPages() const;
    bool previewing_ = false;
    mutable std::unique_ptr<GridPrinter> previewPages_;
};

} // namespace platform
