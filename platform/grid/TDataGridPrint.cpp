// Printing and print preview of the data grid.
#include "core/Exception.h"
#include "grid/GridPrinter.h"
#include "grid/TDataGrid.h"

#include <QPainter>
#include <QPrinter>

namespace platform {

namespace {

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

GridPrinter makePrinter(const TDataGrid& grid, QSizeF printable)
{
    return GridPrinter(
        grid.Sheet(), grid.PrintSettings(), printable,
        [&grid](int col, int row) { return grid.drawStyle(col, row, false); },
        [&grid](int col, int row) { return grid.textAlignment(col, row); });
}

} // namespace

int TDataGrid::PrintPageCount() const
{
    QPageLayout layout = pageLayout_;
    layout.setOrientation(orientationOf(printSettings_));
    return makePrinter(*this, printableUnits(layout)).pageCount();
}

void TDataGrid::Print(QPrinter& printer)
{
    HideCellEdit();
    printer.setPageOrientation(orientationOf(printSettings_));
    const GridPrinter pages = makePrinter(*this, printableUnits(printer.pageLayout()));
    int fromPage = 1;
    int toPage = pages.pageCount();
    if (OnPrintStart)
        OnPrintStart(fromPage, toPage);
    if (fromPage <= 0 && toPage <= 0)
        return;
    fromPage = qBound(1, fromPage, pages.pageCount());
    toPage = qBound(fromPage, toPage, pages.pageCount());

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
        pages.drawPage(canvas, page, info);
        if (OnPrintPage)
            OnPrintPage(canvas, info);
    }
    painter.end();
}

void TDataGrid::SetPreviewPage(int page)
{
    previewPage_ = qBound(1, page, qMax(1, PrintPageCount()));
}

void TDataGrid::PrintPreview(QPainter& painter, const QRect& target)
{
    QPageLayout layout = pageLayout_;
    layout.setOrientation(orientationOf(printSettings_));
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    const QRectF paint = layout.paintRect(QPageLayout::Millimeter);
    const double pixelsPerMm = qMin(target.width() / paper.width(), target.height() / paper.height());
    const QSizeF paperPixels = paper.size() * pixelsPerMm;
    const QPointF paperTopLeft(target.left() + (target.width() - paperPixels.width()) / 2,
                               target.top() + (target.height() - paperPixels.height()) / 2);
    painter.save();
    painter.fillRect(QRectF(paperTopLeft, paperPixels), Qt::white);
    painter.setPen(Qt::gray);
    painter.drawRect(QRectF(paperTopLeft, paperPixels));
    painter.setClipRect(QRectF(paperTopLeft, paperPixels));

    const GridPrinter pages = makePrinter(*this, paint.size() * 10.0);
    const int page = qBound(1, previewPage_, pages.pageCount());
    const double dpi = pixelsPerMm * 25.4;
    TGridPrintCanvas canvas(painter, paperTopLeft + paint.topLeft() * pixelsPerMm, dpi, dpi);
    TPrintPageInfo info;
    pages.drawPage(canvas, page, info);
    if (OnPrintPage)
        OnPrintPage(canvas, info);
    painter.restore();
}

} // namespace platform
