#pragma once

#include "grid/GridPrintCanvas.h"
#include "grid/GridPrintSettings.h"
#include "grid/GridSheet.h"

#include <QFont>
#include <QSizeF>
#include <functional>
#include <vector>

class QPainter;

namespace platform {

struct TPrintPageInfo;
struct TCellDrawStyle;

// Splits a sheet into printed pages and draws them. Lengths are print units
// (tenths of a millimetre). Pages run down the rows of the first band of
// columns, then down the rows of the next band. The fixed rows head every
// page (RepeatFixedRows); the fixed columns print with the first band.
//
// Only the bands of columns and the runs of rows are kept; a page is their
// pairing, worked out when it is asked for, so that a sheet both wide and
// long (millions of pages) takes memory by its columns and rows alone.
class GridPrinter {
public:
    struct Page {
        int band = 0;
        int firstRow = 0;
        int lastRow = -1; // -1 when the page holds the fixed rows only
    };
    struct Band {
        int firstCol = 0;
        int lastCol = 0;
        int width = 0; // scaled
    };
    using StyleOf = std::function<TCellDrawStyle(int col, int row)>;
    using AlignmentOf = std::function<Qt::Alignment(int col, int row)>;

    // `printable`: the page's printable area. The columns are measured once
    // here; `layout` splits them into pages again for another page size. The
    // date and time printed on every page are those of this moment.
    GridPrinter(const GridSheet& sheet, const TPrintSettings& settings, QSizeF printable, StyleOf styleOf,
        AlignmentOf alignmentOf);

    // Splits the measured columns and the rows into pages of this size.
    void layout(QSizeF printable);
    QSizeF printable() const { return printable_; }
    const TPrintSettings& settings() const { return settings_; }

    // Pages beyond the largest int are not reached.
    int pageCount() const;
    // Page `index` (0-based, below pageCount()).
    Page page(int index) const;
    const Band& band(int index) const { return bands_[std::size_t(index)]; }
    double scale() const { return scale_; }
    int colWidth(int col) const; // scaled

    // Draws page `pageNr` (1-based) onto the canvas and fills `info`.
    void drawPage(TGridPrintCanvas& canvas, int pageNr, TPrintPageInfo& info) const;

private:
    void measureColumns();
    void splitBands(const std::vector<int>& widths);
    void splitRows();
    int rowHeight(int row) const; // scaled
    QFont printFont() const;
    void drawHeaderAndFooter(TGridPrintCanvas& canvas, int pageNr) const;
    void drawRow(TGridPrintCanvas& canvas, const Band& band, int row, int x0, int y, int height) const;
    void drawBorders(TGridPrintCanvas& canvas, const QRectF& device) const;

    const GridSheet& sheet_;
    const TPrintSettings settings_;
    QSizeF printable_;
    StyleOf styleOf_;
    AlignmentOf alignmentOf_;
    double printedAt_ = 0;      // date and time of the print job
    std::vector<int> measured_; // unscaled, 0 for hidden columns, before the page width caps them
    std::vector<int> widths_;   // unscaled, 0 for hidden columns
    int minRowHeight_ = 0;      // one line of the print font and the insets
    double lineSpacing_ = 0;    // from one line of the print font to the next
    double scale_ = 1.0;
    struct RowRun {
        int firstRow = 0;
        int lastRow = -1;
    };
    std::vector<Band> bands_;
    std::vector<RowRun> rowRuns_; // the rows of each page of a band, top to bottom
};

} // namespace platform
