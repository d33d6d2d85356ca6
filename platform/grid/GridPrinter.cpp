/*
 * Lays a GridSheet out into printed pages and draws them through a TGridPrintCanvas. The
 * constructor measures each column once, from its widest text or else its screen width. layout
 * then caps those widths at the page width, groups the visible columns into bands that fit the
 * page, and groups the non-fixed rows into runs that fit between the header and footer bands. A
 * page index maps onto a band and a run by division, so pages are never stored. drawPage draws the
 * header and footer, then the fixed rows where they apply, then the run's rows cell by cell, and
 * reports the layout in the page info.
 */
#include "grid/GridPrinter.h"

#include "core/DateTimeFormat.h"
#include "core/FormatSettings.h"
#include "grid/CellPainter.h"
#include "grid/TDataGrid.h"
#include "grid/TextWidthMeter.h"

#include <QDateTime>
#include <QPainter>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Grid sizes are pixels at 96 per inch, so one pixel is about 2.65 units: a 64 px column becomes
// 169 units.
constexpr double kUnitsPerGridPixel = 254.0 / 96.0;
constexpr int kCellInset = 10; // text distance from the cell lines
constexpr int kEdgeInset = 20; // header and footer texts from the page edges
constexpr int kTopLine = 10;   // first header line below the top edge

int toUnits(int pixels) { return int(std::lround(pixels * kUnitsPerGridPixel)); }

// A font whose pixels are print units (254 dots per inch), for measuring.
QFont unitFont(QFont font)
{
    // A font without a point size is measured as 8 points. At 254 pixels per inch, one measured
    // pixel equals one print unit; 8 points gives 28 px.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 8.0;
    font.setPixelSize(qMax(1, int(std::lround(points * 254.0 / 72.0))));
    return font;
}

} // namespace

GridPrinter::GridPrinter(
    const GridSheet& sheet, const TPrintSettings& settings, QSizeF printable, StyleOf styleOf, AlignmentOf alignmentOf)
    : sheet_(sheet)
    , settings_(settings)
    , printable_(printable)
    , styleOf_(std::move(styleOf))
    , alignmentOf_(std::move(alignmentOf))
    , printedAt_(dateTimeToSerial(QDateTime::currentDateTime()))
{
    // measureColumns must run first, because layout copies measured_ into widths_.
    measureColumns();
    layout(printable);
}

void GridPrinter::layout(QSizeF printable)
{
    printable_ = printable;
    // A column never needs more than the page's width.
    const int pageWidth = qMax(1, int(printable_.width()));
    // The capped copy keeps one over-wide column on a single page. measured_ stays uncapped for a
    // later layout with another page size.
    widths_ = measured_;
    for (int& w : widths_)
        w = qMin(w, pageWidth);
    splitBands(widths_);
    // This must run after splitBands, because rowHeight scales by the scale_ that splitBands sets.
    splitRows();
}

QFont GridPrinter::printFont() const
{
    QFont font(settings_.FontName);
    // A font size of zero or less falls back to 8 points.
    font.setPointSize(settings_.FontSize > 0 ? settings_.FontSize : 8);
    return font;
}

void GridPrinter::measureColumns()
{
    const int cols = sheet_.colCount();
    measured_.assign(std::size_t(cols), 0);
    const QFont font = unitFont(printFont());
    // A row is never lower than one line of the print font plus one inset.
    minRowHeight_ = int(std::ceil(QFontMetricsF(font).height())) + kCellInset;
    lineSpacing_ = QFontMetricsF(font).lineSpacing();
    // A value of -1 marks a column with no measured text, which then keeps its screen width.
    std::vector<int> widest(std::size_t(cols), -1);
    if (!settings_.NoAutoSize) {
        // Row by row over the cells each row holds: linear in the cells.
        TextWidthMeter meter(font);
        const int fixedRows = sheet_.fixedRows();
        const int fixedCols = sheet_.fixedCols();
        for (int r = 0; r < sheet_.rowCount(); ++r) {
            // Only the cells the row stores are visited, because every cell right of them is
            // empty.
            const int stored = qMin(cols, sheet_.cellsInRow(r));
            for (int c = 0; c < stored; ++c) {
                const CellView text = sheet_.cellView(c, r);
                if (!text.isEmpty())
                    widest[std::size_t(c)]
                        = qMax(widest[std::size_t(c)], meter.width(text.view(), r < fixedRows || c < fixedCols));
            }
        }
    }
    for (int c = 0; c < cols; ++c) {
        // Hidden columns stay at 0. Band splitting, drawing and the offsets all skip columns of
        // width 0.
        if (sheet_.colHidden(c))
            continue;
        const int w = widest[std::size_t(c)];
        // An inset is added on each side: text 150 units wide gives a column of 170.
        measured_[std::size_t(c)] = w >= 0 ? w + 2 * kCellInset : toUnits(sheet_.colWidth(c));
    }
}

int GridPrinter::colWidth(int col) const { return int(std::lround(widths_[std::size_t(col)] * scale_)); }

int GridPrinter::rowHeight(int row) const
{
    // The screen height is converted to units but never falls below one text line. A cell of 3
    // lines with a minimum of 38 and a spacing of 28 needs 38 + 56 = 94.
    int height = qMax(toUnits(sheet_.rowHeight(row)), minRowHeight_);
    // A row with cells of several lines takes them all.
    if (const int lines = sheet_.rowLines(row); lines > 1)
        height = qMax(height, minRowHeight_ + int(std::ceil((lines - 1) * lineSpacing_)));
    return int(std::lround(height * scale_));
}

void GridPrinter::splitBands(const std::vector<int>& widths)
{
    double total = 0;
    for (int w : widths)
        total += w;
    const double pageWidth = printable_.width();
    // Only fpAlways scales, and it squeezes every column into one band: 3000 units of columns on a
    // page 1900 wide gives a scale of 0.633. Otherwise the scale is 1 and the columns spread over
    // as many bands as they need.
    scale_ = (settings_.FitToPage == TFitToPage::fpAlways && total > 0) ? pageWidth / total : 1.0;
    bands_.clear();
    Band band{-1, -1, 0};
    for (int c = 0; c < int(widths_.size()); ++c) {
        if (widths_[std::size_t(c)] == 0)
            continue;
        const int w = colWidth(c);
        // A column that would overflow the current band starts a new one. The first column of a
        // band is always taken, even if it is wider than the page. The half unit absorbs the
        // rounding of scaled widths.
        if (band.firstCol >= 0 && band.width + w > pageWidth + 0.5) {
            bands_.push_back(band);
            band = Band{-1, -1, 0};
        }
        if (band.firstCol < 0)
            band.firstCol = c;
        band.lastCol = c;
        band.width += w;
    }
    if (band.firstCol >= 0)
        bands_.push_back(band);
    // With no visible column, one empty band (lastCol -1) remains, so there is still a page that
    // draws no cells.
    if (bands_.empty())
        bands_.push_back(Band{0, -1, 0});
}

void GridPrinter::splitRows()
{
    const int fixed = qMin(sheet_.fixedRows(), sheet_.rowCount());
    int fixedHeight = 0;
    for (int r = 0; r < fixed; ++r)
        fixedHeight += rowHeight(r);
    // This is the height left for a run's rows: the printable height minus the header and footer
    // bands, and minus the fixed rows when they head every page.
    const double room = printable_.height() - settings_.HeaderSize - settings_.FooterSize
        - (settings_.RepeatFixedRows ? fixedHeight : 0);
    rowRuns_.clear();
    int first = fixed;
    // When the fixed rows do not repeat, they take room only from the first run, because used is
    // reset at each break.
    double used = settings_.RepeatFixedRows ? 0 : fixedHeight;
    for (int r = fixed; r < sheet_.rowCount(); ++r) {
        // Folded rows take no room but still lie between a run's first and last rows; drawPage
        // skips them.
        if (sheet_.rowFolded(r))
            continue;
        const int h = rowHeight(r);
        // The r > first test gives every run at least one row, so a row taller than the room gets
        // a page of its own.
        if (r > first && used + h > room) {
            rowRuns_.push_back(RowRun{first, r - 1});
            first = r;
            used = 0;
        }
        used += h;
    }
    if (first < sheet_.rowCount())
        rowRuns_.push_back(RowRun{first, sheet_.rowCount() - 1});
    // With no rows below the fixed ones, a single run with lastRow -1 gives a page holding the
    // fixed rows only.
    if (rowRuns_.empty())
        rowRuns_.push_back(RowRun{fixed, -1});
}

int GridPrinter::pageCount() const
{
    // The product is taken in 64 bits so that many bands times many runs cannot overflow before it
    // is capped.
    const qint64 pages = qint64(bands_.size()) * qint64(rowRuns_.size());
    return int(qMin<qint64>(pages, std::numeric_limits<int>::max()));
}

GridPrinter::Page GridPrinter::page(int index) const
{
    const std::size_t runs = rowRuns_.size();
    // Runs vary fastest: with 3 runs, index 4 is band 1 and run 1. Pages therefore go down a
    // band's rows before moving to the next band.
    const RowRun& run = rowRuns_[std::size_t(index) % runs];
    return Page{int(std::size_t(index) / runs), run.firstRow, run.lastRow};
}

void GridPrinter::drawHeaderAndFooter(TGridPrintCanvas& canvas, int pageNr) const
{
    QFont font = printFont();
    canvas.SetFont(font);
    canvas.SetPenColor(Qt::black);
    const int width = int(printable_.width());
    const int lineHeight = canvas.TextHeight(QStringLiteral("X"));
    // This is the top of the footer's first line: a height of 2700 with a footer of 100 gives
    // -2610.
    const int footerTop = -(int(printable_.height()) - settings_.FooterSize) - kTopLine;

    // Puts a text at the left, centre or right of the top or bottom line, as the position says.
    // ppNone or an empty text prints nothing.
    auto place = [&](TPrintPosition position, const QString& text, int topY, int bottomY) {
        if (position == TPrintPosition::ppNone || text.isEmpty())
            return;
        const int textWidth = canvas.TextWidth(text);
        int x = kEdgeInset;
        int y = topY;
        switch (position) {
        case TPrintPosition::ppTopLeft: break;
        case TPrintPosition::ppTopCenter: x = (width - textWidth) / 2; break;
        case TPrintPosition::ppTopRight: x = width - kEdgeInset - textWidth; break;
        case TPrintPosition::ppBottomLeft: y = bottomY; break;
        case TPrintPosition::ppBottomCenter:
            x = (width - textWidth) / 2;
            y = bottomY;
            break;
        case TPrintPosition::ppBottomRight:
            x = width - kEdgeInset - textWidth;
            y = bottomY;
            break;
        case TPrintPosition::ppNone: return;
        }
        canvas.TextOut(x, y, text);
    };

    // Every page shows the same moment, taken when the printer was built.
    const double now = printedAt_;
    const FormatSettings locale = FormatSettings::system();
    place(settings_.Date, formatDateTime(settings_.DateFormat, now, locale), -kTopLine, footerTop);
    place(settings_.Time, formatDateTime(locale.longTimeFormat, now, locale), -kTopLine, footerTop);
    place(settings_.PageNr, QString::number(pageNr) + settings_.PageNumSep + QString::number(pageCount()), -kTopLine,
        footerTop);

    // The title lines sit at the foot of the header band (or below the page
    // number line in the footer), clear of the top line.
    const int titleCount = int(settings_.TitleLines.size());
    const int titleTop = -settings_.HeaderSize + kTopLine + titleCount * lineHeight;
    for (int i = 0; i < titleCount; ++i)
        place(settings_.Title, settings_.TitleLines[i], titleTop - i * lineHeight, footerTop - (i + 1) * lineHeight);
}

void GridPrinter::drawBorders(TGridPrintCanvas& canvas, const QRectF& r) const
{
    QPainter& painter = canvas.painter();
    painter.save();
    // The border is two units wide and never thinner than one device pixel.
    painter.setPen(QPen(Qt::black, qMax(1.0, 2 * canvas.dotsPerInchX() / 254.0)));
    switch (settings_.Borders) {
    case TPrintBorders::pbSingle: painter.drawRect(r); break;
    case TPrintBorders::pbHorizontal:
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        break;
    case TPrintBorders::pbVertical:
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.drawLine(r.topRight(), r.bottomRight());
        break;
    case TPrintBorders::pbNoborder: break;
    }
    painter.restore();
}

void GridPrinter::drawRow(TGridPrintCanvas& canvas, const Band& band, int row, int x0, int y, int height) const
{
    QPainter& painter = canvas.painter();
    int x = x0;
    for (int c = band.firstCol; c <= band.lastCol; ++c) {
        // Hidden columns take no space and draw nothing.
        const int w = widths_[std::size_t(c)] == 0 ? 0 : colWidth(c);
        if (w == 0)
            continue;
        const QRect block = sheet_.mergedBlock(c, row);
        // A cell inside a block that is not its anchor is covered: only the anchor draws the
        // block, so a covered cell only advances x.
        const bool covered = !block.isEmpty() && (block.x() != c || block.y() != row);
        if (!covered) {
            int cellWidth = w;
            int cellHeight = height;
            if (!block.isEmpty()) {
                // The merged width is clipped at the band's last column. The height adds the
                // block's rows up to the sheet's last row.
                for (int mc = c + 1; mc < block.x() + block.width() && mc <= band.lastCol; ++mc)
                    cellWidth += colWidth(mc);
                for (int mr = row + 1; mr < block.y() + block.height() && mr < sheet_.rowCount(); ++mr)
                    cellHeight += rowHeight(mr);
            }
            const QPointF topLeft = canvas.toDevice(x, y);
            const QPointF bottomRight = canvas.toDevice(x + cellWidth, y - cellHeight);
            const QRectF device(topLeft, bottomRight);
            const TCellDrawStyle style = styleOf_(c, row);
            // Invalid and white backgrounds are left unfilled.
            if (style.background.isValid() && style.background != Qt::white)
                painter.fillRect(device, style.background);
            CellTextLook look;
            QFont font = printFont();
            font.setBold(style.font.bold());
            font.setItalic(style.font.italic());
            font.setUnderline(style.font.underline());
            font.setStrikeOut(style.font.strikeOut());
            // Only bold, italic, underline and strike-out come from the style. A cell's own font
            // size, when positive, replaces the print font's size.
            if (const int points = sheet_.properties(c, row).fontSize; points > 0)
                font.setPointSize(points);
            look.font = canvas.deviceFont(font);
            look.color = style.fontColor;
            look.alignment = alignmentOf_(c, row);
            look.rotation = sheet_.properties(c, row).rotation;
            // The inset is scaled like the columns, then converted to device pixels.
            look.insetX = int(std::lround(kCellInset * scale_ * canvas.dotsPerInchX() / 254.0));
            // Fixed cells are drawn with markup, matching how measureColumns measured them.
            look.markup = row < sheet_.fixedRows() || c < sheet_.fixedCols();
            paintCellText(painter, device.toAlignedRect(), sheet_.cellView(c, row).view(), look);
            drawBorders(canvas, device);
        }
        x += w;
    }
}

void GridPrinter::drawPage(TGridPrintCanvas& canvas, int pageNr, TPrintPageInfo& info) const
{
    // pageNr counts from 1, while page() counts from 0.
    const Page page = this->page(pageNr - 1);
    const Band& band = bands_[std::size_t(page.band)];
    // Centring shifts the band by half the unused width. A band wider than the page starts at 0.
    const int x0 = settings_.Centered ? qMax(0, int(printable_.width() - band.width) / 2) : 0;

    drawHeaderAndFooter(canvas, pageNr);

    int y = -settings_.HeaderSize;
    auto drawOne = [&](int row) {
        const int h = rowHeight(row);
        drawRow(canvas, band, row, x0, y, h);
        y -= h;
    };
    // This holds on each band's first run, which starts right after the fixed rows. Without
    // RepeatFixedRows, the fixed rows therefore print once per band.
    const bool firstRowPage = page.firstRow <= sheet_.fixedRows();
    if (settings_.RepeatFixedRows || firstRowPage)
        for (int r = 0; r < qMin(sheet_.fixedRows(), sheet_.rowCount()); ++r)
            drawOne(r);
    for (int r = page.firstRow; r <= page.lastRow; ++r)
        if (!sheet_.rowFolded(r))
            drawOne(r);

    info.PageNr = pageNr;
    info.PageCount = pageCount();
    info.FirstCol = band.firstCol;
    info.LastCol = band.lastCol;
    info.FirstRow = page.firstRow;
    info.LastRow = page.lastRow;
    // This width is already scaled, as are the offsets below.
    info.PageWidth = band.width;
    info.HeaderSize = settings_.HeaderSize;
    info.ColOffsets.clear();
    int x = x0;
    // There is one offset per column of the band. A hidden column shares the offset of the column
    // after it.
    for (int c = band.firstCol; c <= band.lastCol; ++c) {
        info.ColOffsets << x;
        x += widths_[std::size_t(c)] == 0 ? 0 : colWidth(c);
    }
}

} // namespace platform
