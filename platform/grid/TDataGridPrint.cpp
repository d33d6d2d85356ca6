// Printing and print preview of the data grid.
#include "core/Exception.h"
#include "grid/GridPrinter.h"
#include "grid/TDataGrid.h"

#include <QPainter>
#include <QPrinter>
#include <new>

namespace platform {

namespace {

// The resolution the preview lays its page out at before it is scaled down
// to the screen: that of a high-resolution printer, so that texts are
// measured and drawn with the same fonts as on paper.
constexpr double kPreviewDpi = 1200;

QPageLayout::Orientation orientationOf(const TPrintSettings& settings)
{
    return settings.Orientation == TPrintOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The printable area of a page layout in print units.
QSizeF printableUnits(const QPageLayout& layout)
{
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    return paint.size() * 10.0;
}

// Runs a step that lays pages out. Memory that runs out there is reported as
// a failure of the print or preview; the program goes on.
template <typename Step> void layingOut(Step step)
{
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw Exception(QStringLiteral("Not enough memory to lay out the pages"));
    }
}

std::unique_ptr<GridPrinter> makePrinter(const TDataGrid& grid, QSizeF printable)
{
    std::unique_ptr<GridPrinter> printer;
    layingOut([&] {
        printer = std::make_unique<GridPrinter>(
            grid.Sheet(), grid.PrintSettings(), printable,
            [&grid](int col, int row) { return grid.drawStyle(col, row, false); },
            [&grid](int col, int row) { return grid.textAlignment(col, row); });
    });
    return printer;
}

} // namespace

const GridPrinter& TDataGrid::previewPages() const
{
    QPageLayout layout = pageLayout_;
    layout.setOrientation(orientationOf(settings_->print));
    const QSizeF printable = printableUnits(layout);
    if (previewing_ && previewPages_ && previewPages_->settings() == settings_->print) {
        if (previewPages_->printable() != printable) {
            try {
                layingOut([&] { previewPages_->layout(printable); });
            } catch (...) {
                previewPages_.reset(); // half laid out
                throw;
            }
        }
        return *previewPages_;
    }
    previewPages_.reset();
    previewPages_ = makePrinter(*this, printable);
    return *previewPages_;
}

void TDataGrid::BeginPreview()
{
    previewing_ = true;
    previewPages_.reset();
}

void TDataGrid::EndPreview()
{
    previewing_ = false;
    previewPages_.reset();
}

int TDataGrid::PrintPageCount() const { return previewPages().pageCount(); }

void TDataGrid::Print(QPrinter& printer)
{
    HideCellEdit();
    printer.setPageOrientation(orientationOf(settings_->print));
    const std::unique_ptr<GridPrinter> pages = makePrinter(*this, printableUnits(printer.pageLayout()));
    const int proposed = pages->pageCount();
    int fromPage = 1;
    int toPage = proposed;
    if (OnPrintStart)
        OnPrintStart(fromPage, toPage);
    if (fromPage <= 0 && toPage <= 0)
        return;
    // The print dialog may have changed the paper or the orientation: the
    // pages follow what the printer now holds. All pages stay all pages.
    layingOut([&] { pages->layout(printableUnits(printer.pageLayout())); });
    if (fromPage <= 1 && toPage >= proposed)
        toPage = pages->pageCount();
    fromPage = qBound(1, fromPage, pages->pageCount());
    toPage = qBound(fromPage, toPage, pages->pageCount());

    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Printing failed: the printer could not be started"));
    const double dpi = printer.resolution();
    for (int page = fromPage; page <= toPage; ++page) {
        if (page > fromPage)
            printer.newPage();
        // The painter's origin is the top left of the printable area.
        TGridPrintCanvas canvas(painter, QPointF(0, 0), dpi, dpi);
        TPrintPageInfo info;
        pages->drawPage(canvas, page, info);
        if (OnPrintPage)
            OnPrintPage(canvas, info);
    }
    painter.end();
}

void TDataGrid::SetPreviewPage(int page)
{
    // Page 1 needs no page count, and so no layout.
    previewPage_ = page <= 1 ? 1 : qBound(1, page, qMax(1, PrintPageCount()));
}

void TDataGrid::PrintPreview(QPainter& painter, const QRect& target)
{
    QPageLayout layout = pageLayout_;
    layout.setOrientation(orientationOf(settings_->print));
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    // Laid out first: a failure there leaves the painter as it was.
    const GridPrinter& pages = previewPages();
    const double pixelsPerMm = qMin(target.width() / paper.width(), target.height() / paper.height());
    const QSizeF paperPixels = paper.size() * pixelsPerMm;
    const QPointF paperTopLeft(target.left() + (target.width() - paperPixels.width()) / 2,
        target.top() + (target.height() - paperPixels.height()) / 2);
    painter.save();
    painter.fillRect(QRectF(paperTopLeft, paperPixels), Qt::white);
    painter.setPen(Qt::gray);
    painter.drawRect(QRectF(paperTopLeft, paperPixels));
    painter.setClipRect(QRectF(paperTopLeft, paperPixels));

    const int page = qBound(1, previewPage_, pages.pageCount());
    // The page is drawn as on a printer and scaled down as a whole.
    painter.translate(paperTopLeft + paint.topLeft() * pixelsPerMm);
    const double scale = pixelsPerMm * 25.4 / kPreviewDpi;
    painter.scale(scale, scale);
    TGridPrintCanvas canvas(painter, QPointF(0, 0), kPreviewDpi, kPreviewDpi);
    TPrintPageInfo info;
    pages.drawPage(canvas, page, info);
    if (OnPrintPage)
        OnPrintPage(canvas, info);
    painter.restore();
}

} // namespace platform
