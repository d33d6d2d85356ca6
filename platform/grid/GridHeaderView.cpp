/*
 * Paints the grid's first fixed row or column as the table view's headers, and folds outline nodes
 * on a click. Each section's logical index is shifted by the grid's column or row offset to a grid
 * cell in row 0 or column 0. That cell's draw style, alignment, rotation and text are then painted
 * through paintCellText. In the vertical header a node row gets a 9-pixel box from nodeMark, which
 * both painting and hit testing use, so the two agree.
 */
#include "grid/GridHeaderView.h"

#include "grid/CellPainter.h"
#include "grid/TDataGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

GridHeaderView::GridHeaderView(Qt::Orientation orientation, TDataGrid& grid)
    : QHeaderView(orientation, &grid)
    , grid_(grid)
{
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize GridHeaderView::sizeHint() const
{
    // The header is as thick as the first fixed row's height (or the first fixed column's width),
    // and takes no room when the grid has no fixed rows (or columns).
    if (orientation() == Qt::Horizontal)
        return QSize(length(), grid_.FixedRows() > 0 ? grid_.RowHeights(0) : 0);
    return QSize(grid_.FixedCols() > 0 ? grid_.ColWidths(0) : 0, length());
}

int GridHeaderView::gridCol(int logicalIndex) const
{
    // Example: with a column offset of 1, logical section 0 shows grid column 1; a vertical header
    // always reads column 0.
    return orientation() == Qt::Horizontal ? logicalIndex + grid_.colOffset() : 0;
}

int GridHeaderView::gridRow(int logicalIndex) const
{
    return orientation() == Qt::Vertical ? logicalIndex + grid_.rowOffset() : 0;
}

QRect GridHeaderView::nodeMark(const QRect& section)
{
    const int size = 9;
    // A 9×9 box, 2 pixels in from the left and centred vertically: for a 21-pixel section at top
    // 40 it spans y 46 to 54.
    return QRect(section.left() + 2, section.top() + (section.height() - size) / 2, size, size);
}

void GridHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const int col = gridCol(logicalIndex);
    const int row = gridRow(logicalIndex);
    const TCellDrawStyle style = grid_.drawStyle(col, row, false);
    painter->save();
    painter->fillRect(rect, style.background);
    painter->setPen(QColor(160, 160, 160));
    const TGridOptions options = grid_.Options();
    if (options & goFixedVertLine)
        painter->drawLine(rect.topRight(), rect.bottomRight());
    if (options & goFixedHorzLine)
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    QRect textRect = rect;
    if (orientation() == Qt::Vertical && grid_.IsNode(row)) {
        const QRect mark = nodeMark(rect);
        painter->setPen(Qt::black);
        painter->drawRect(mark);
        painter->drawLine(mark.left() + 2, mark.center().y(), mark.right() - 2, mark.center().y());
        const bool expanded = grid_.Sheet().nodes().at(row).expanded;
        // The minus bar is drawn for every node; a collapsed node adds the vertical bar to make a
        // plus.
        if (!expanded)
            painter->drawLine(mark.center().x(), mark.top() + 2, mark.center().x(), mark.bottom() - 2);
        textRect.setLeft(mark.right() + 2);
    }
    CellTextLook look;
    look.font = style.font;
    look.color = style.fontColor;
    look.alignment = grid_.textAlignment(col, row);
    look.rotation = grid_.Rotated(col, row);
    look.insetX = grid_.XYOffset().x();
    look.markup = true;
    paintCellText(*painter, textRect, grid_.Sheet().cellView(col, row).view(), look);
    painter->restore();
}

void GridHeaderView::mousePressEvent(QMouseEvent* event)
{
    if (orientation() == Qt::Vertical) {
        const int logical = logicalIndexAt(event->position().toPoint());
        if (logical >= 0) {
            const int row = gridRow(logical);
            // The section rect is rebuilt in viewport coordinates, as paintSection receives it, so
            // nodeMark yields the same box; it is widened by 2 pixels on each side to make it
            // easier to hit.
            const QRect section(0, sectionViewportPosition(logical), width(), sectionSize(logical));
            if (grid_.IsNode(row) && nodeMark(section).adjusted(-2, -2, 2, 2).contains(event->position().toPoint())) {
                grid_.toggleNode(row);
                // A click on the mark is consumed here, so the base header never sees it.
                return;
            }
        }
    }
    QHeaderView::mousePressEvent(event);
}

} // namespace platform
