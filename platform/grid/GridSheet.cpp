/*
 * Keeps a sheet's texts in a cell store and everything else in sparse containers keyed by row or
 * column: sizes, line counts, hidden columns, properties, row colours, merged blocks and outline
 * nodes. Rows and columns without entries fall back to defaults. The auto-numbered column is
 * virtual, with numbers worked out on read, and every change to rows, columns or fixed rows first
 * calls writeRowNumbers to store them as texts. Inserting, removing or moving rows changes the
 * cell store and then passes every row-keyed container through remapRows with the same mapping,
 * dropping entries mapped to -1.
 */
#include "grid/GridSheet.h"

#include "core/CommaText.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace platform {

GridSheet::GridSheet() = default;

void GridSheet::setColCount(int count)
{
    count = std::max(0, count);
    // Only shrinking touches the store; growing just raises the count.
    if (count < colCount_)
        cells_.truncateColumns(count);
    // A numbering column beyond the new count stops being numbered.
    if (numberedCol_ >= count)
        numberedCol_ = -1;
    colCount_ = count;
}

void GridSheet::setCell(int col, int row, QStringView text)
{
    // An empty text must not bring the made-up number back.
    if (text.isEmpty() && col == numberedCol_ && row >= fixedRows_ && row < numberedEnd_)
        writeRowNumbers();
    // By now writeRowNumbers has stored every number and ended the numbering, so the empty text
    // clears only this cell.
    cells_.setCell(col, row, text);
}

void GridSheet::writeRowNumbers()
{
    if (numberedCol_ < 0)
        return;
    const int col = numberedCol_;
    // Cleared first, so later calls return at once and the column reads only its stored texts.
    numberedCol_ = -1;
    for (int r = fixedRows_; r < numberedEnd_; ++r)
        if (cells_.cellView(col, r).isEmpty())
            cells_.setCell(col, r, QString::number(r - fixedRows_ + 1));
}

void GridSheet::setRowCount(int count)
{
    count = std::max(0, count);
    // The store follows the row count, so that rows set one after the other
    // find their place ready.
    cells_.setRowCount(count);
    properties_.reserveRows(count);
    // The numbering never reaches past the rows that exist.
    numberedEnd_ = std::min(numberedEnd_, count);
    // The line counts of removed rows go with them.
    rowLines_.erase(rowLines_.lower_bound(count), rowLines_.end());
    rowCount_ = count;
}

void GridSheet::setDefaultColWidth(int width)
{
    defaultColWidth_ = width;
    colWidths_.clear();
}

void GridSheet::setDefaultRowHeight(int height)
{
    defaultRowHeight_ = height;
    rowHeights_.clear();
}

int GridSheet::colWidth(int col) const
{
    auto it = colWidths_.find(col);
    return it == colWidths_.end() ? defaultColWidth_ : it->second;
}

int GridSheet::rowHeight(int row) const
{
    auto it = rowHeights_.find(row);
    return it == rowHeights_.end() ? defaultRowHeight_ : it->second;
}

void GridSheet::setColWidth(int col, int width)
{
    if (col >= 0)
        colWidths_[col] = std::max(0, width);
}

void GridSheet::setRowHeight(int row, int height)
{
    if (row >= 0)
        rowHeights_[row] = std::max(0, height);
}

void GridSheet::setFixedColWidth(int width)
{
    // With no fixed column, column 0 still gets the width.
    for (int c = 0; c < qMax(1, fixedCols_); ++c)
        setColWidth(c, width);
}

void GridSheet::setRowLines(int row, int lines)
{
    if (row < 0)
        return;
    // Only counts above one are stored, since rowLines returns one for any row without an entry.
    if (lines > 1)
        rowLines_[row] = lines;
    else
        rowLines_.erase(row);
}

void GridSheet::setColHidden(int col, bool hidden)
{
    if (hidden)
        hiddenCols_.insert(col);
    else
        hiddenCols_.remove(col);
}

QStringList GridSheet::rowTexts(int row) const
{
    QStringList texts;
    texts.reserve(colCount_);
    for (int c = 0; c < colCount_; ++c)
        texts << cells_.cell(c, row);
    return texts;
}

QString GridSheet::rowCommaText(int row) const { return toCommaText(rowTexts(row)); }

void GridSheet::setProperties(int col, int row, const TCellProperties& properties)
{
    // The set is held only across the set call, which links the cell to it.
    const CellPropertyStore::Handle handle = properties_.hold(properties);
    properties_.set(col, row, handle);
    properties_.release(handle);
}

void GridSheet::setRowColor(int row, const QColor& color)
{
    if (color.isValid())
        rowColors_.insert(row, color);
    else
        rowColors_.remove(row);
}

void GridSheet::setRowFontColor(int row, const QColor& color)
{
    if (color.isValid())
        rowFontColors_.insert(row, color);
    else
        rowFontColors_.remove(row);
}

void GridSheet::mergeCells(int col, int row, int colSpan, int rowSpan)
{
    // A span of 1 by 1 is no merge and is ignored.
    if (col < 0 || row < 0 || colSpan < 1 || rowSpan < 1 || (colSpan == 1 && rowSpan == 1))
        return;
    // Spans past the last column or row a rectangle can hold end there.
    const int width = int(std::min<qint64>(colSpan, qint64(INT_MAX) - col + 1));
    const int height = int(std::min<qint64>(rowSpan, qint64(INT_MAX) - row + 1));
    merged_.add(QRect(col, row, width, height));
}

void GridSheet::splitCells(int col, int row) { merged_.remove(col, row); }

QRect GridSheet::mergedBlock(int col, int row) const { return merged_.find(col, row); }

QList<QRect> GridSheet::mergedBlocks() const { return merged_.blocks(); }

void GridSheet::addNode(int row, int span)
{
    if (row >= 0 && span >= 1)
        nodes_[row] = TOutlineNode{span, true};
}

bool GridSheet::setNodeExpanded(int row, bool expanded)
{
    auto it = nodes_.find(row);
    if (it == nodes_.end())
        return false;
    it->second.expanded = expanded;
    return true;
}

bool GridSheet::rowFolded(int row) const
{
    // nodes_ is ordered by row, so the scan stops at the first node at or below the row. A node on
    // row 3 with span 4 folds rows 4 to 6 while collapsed.
    for (const auto& [nodeRow, node] : nodes_) {
        if (nodeRow >= row)
            break;
        if (!node.expanded && row < nodeRow + node.span)
            return true;
    }
    return false;
}

void GridSheet::autoNumberCol(int col)
{
    if (col < 0 || col >= colCount_)
        return;
    // Any earlier numbering column is stored as texts first.
    writeRowNumbers();
    // Texts that stand in the column give way to the numbers.
    for (int r = fixedRows_; r < std::min(rowCount_, cells_.rowCount()); ++r)
        if (!cells_.cellView(col, r).isEmpty())
            cells_.setCell(col, r, QStringView());
    numberedCol_ = col;
    // Rows added later fall outside numberedEnd_, so they stay empty.
    numberedEnd_ = rowCount_;
}

TCellPicture& GridSheet::createPicture(
    int col, int row, bool transparent, bool stretch, int margin, TAlignment hAlign, TVAlignment vAlign)
{
    auto picture = std::make_shared<TCellPicture>();
    picture->Transparent = transparent;
    picture->Stretch = stretch;
    picture->Margin = margin;
    picture->HAlign = hAlign;
    picture->VAlign = vAlign;
    // changeProperties starts from the cell's current properties, or the defaults, so only the
    // picture changes.
    changeProperties(col, row, [&](TCellProperties& p) { p.picture = picture; });
    return *picture;
}

void GridSheet::removePicture(int col, int row)
{
    // A cell without its own properties gets no new entry.
    if (hasProperties(col, row))
        changeProperties(col, row, [](TCellProperties& p) { p.picture.reset(); });
}

void GridSheet::clearAll()
{
    // Column widths, row heights, hidden columns, counts and fixed counts are kept.
    numberedCol_ = -1;
    cells_.clearAll();
    rowLines_.clear();
    properties_.clear();
    cellDefaults_ = TCellProperties{};
    rowColors_.clear();
    rowFontColors_.clear();
    merged_.clear();
    nodes_.clear();
}

void GridSheet::remapRows(const std::function<int(int)>& newRowOf)
{
    properties_.remapRows(newRowOf);
    auto remapRowHash = [&](QHash<int, QColor>& hash) {
        QHash<int, QColor> moved;
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it)
            if (int r = newRowOf(it.key()); r >= 0)
                moved.insert(r, it.value());
        hash = std::move(moved);
    };
    remapRowHash(rowColors_);
    remapRowHash(rowFontColors_);
    auto remapRowMap = [&](auto& map) {
        // moved has the map's own type, so one lambda serves the size maps and the node map.
        std::remove_reference_t<decltype(map)> moved;
        for (const auto& [row, value] : map)
            if (int r = newRowOf(row); r >= 0)
                moved[r] = value;
        map = std::move(moved);
    };
    remapRowMap(rowHeights_);
    remapRowMap(rowLines_);
    remapRowMap(nodes_);
    // Merged blocks move with their anchor row and keep their spans.
    const QList<QRect> blocks = mergedBlocks();
    merged_.clear();
    for (const QRect& b : blocks)
        if (int r = newRowOf(b.y()); r >= 0)
            mergeCells(b.x(), r, b.width(), b.height());
}

void GridSheet::insertRows(int at, int count)
{
    if (count <= 0 || at < 0)
        return;
    writeRowNumbers();
    cells_.insertRows(at, count);
    // For example, inserting 2 rows at row 5 moves row 7 to 9, while rows above 5 stay put.
    remapRows([=](int r) { return r >= at ? r + count : r; });
    rowCount_ += count;
}

void GridSheet::removeRows(int at, int count)
{
    if (count <= 0 || at < 0 || at >= rowCount_)
        return;
    // The count is clipped to rows that exist: removing 10 rows at row 8 of 12 removes 4.
    count = std::min(count, rowCount_ - at);
    writeRowNumbers();
    cells_.removeRows(at, count);
    // Removed rows map to -1, so their entries are dropped.
    remapRows([=](int r) { return r < at ? r : (r < at + count ? -1 : r - count); });
    rowCount_ -= count;
}

void GridSheet::moveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= rowCount_ || to >= rowCount_)
        return;
    writeRowNumbers();
    cells_.moveRow(from, to);
    // Moving row 2 to 5 puts row 2 at 5 and shifts rows 3 to 5 up to 2 to 4.
    remapRows([=](int r) {
        if (r == from)
            return to;
        if (from < to && r > from && r <= to)
            return r - 1;
        if (to < from && r >= to && r < from)
            return r + 1;
        return r;
    });
}

void GridSheet::moveColumn(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= colCount_ || to >= colCount_)
        return;
    writeRowNumbers();
    cells_.moveColumn(from, to);
    auto newCol = [=](int c) {
        if (c == from)
            return to;
        if (from < to && c > from && c <= to)
            return c - 1;
        if (to < from && c >= to && c < from)
            return c + 1;
        return c;
    };
    properties_.moveColumn(from, to);
    std::map<int, int> widths;
    // Widths and hidden flags are rebuilt through the same mapping the cells and properties use.
    for (int c = 0; c < colCount_; ++c)
        if (auto it = colWidths_.find(c); it != colWidths_.end())
            widths[newCol(c)] = it->second;
    colWidths_ = std::move(widths);
    QSet<int> hidden;
    for (int c : hiddenCols_)
        hidden.insert(newCol(c));
    hiddenCols_ = std::move(hidden);
}

} // namespace platform
