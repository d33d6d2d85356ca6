#pragma once

#include "grid/CellPropertyStore.h"
#include "grid/GridCellStore.h"
#include "grid/GridTypes.h"
#include "grid/MergedBlockIndex.h"

#include <QColor>
#include <QHash>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace platform {

// A collapsible group of rows: the node sits on `row`, and the rows after it
// up to row + span - 1 fold under it.
struct TOutlineNode {
    int span = 1;
    bool expanded = true;
};

// The contents of one grid sheet: sizes, texts and cell properties. Plain data
// with no widget, so that readers and tests work on it directly; the grid
// widget shows one sheet at a time.
class GridSheet {
public:
    GridSheet();

    QString name;

    int colCount() const { return colCount_; }
    int rowCount() const { return rowCount_; }
    // Shrinking drops the cells beyond the new count.
    void setColCount(int count);
    void setRowCount(int count);
    int fixedCols() const { return fixedCols_; }
    int fixedRows() const { return fixedRows_; }
    void setFixedCols(int count) { fixedCols_ = qMax(0, count); }
    void setFixedRows(int count)
    {
        writeRowNumbers();
        fixedRows_ = qMax(0, count);
    }

    int defaultColWidth() const { return defaultColWidth_; }
    int defaultRowHeight() const { return defaultRowHeight_; }
    // Setting a default drops the individual sizes, as the classic grid does.
    void setDefaultColWidth(int width);
    void setDefaultRowHeight(int height);
    int colWidth(int col) const;
    int rowHeight(int row) const;
    void setColWidth(int col, int width);
    void setRowHeight(int row, int height);
    // Width of the fixed columns (of column 0 when there is none).
    void setFixedColWidth(int width);
    const std::map<int, int>& individualRowHeights() const { return rowHeights_; }
    // Rows holding a cell of several lines, with the most lines of a cell
    // (a reader notes them as it fills the rows); every other row has one.
    // They move with their rows and go with the texts.
    int rowLines(int row) const
    {
        auto it = rowLines_.find(row);
        return it == rowLines_.end() ? 1 : it->second;
    }
    void setRowLines(int row, int lines);
    const std::map<int, int>& multiLineRows() const { return rowLines_; }
    bool colHidden(int col) const { return hiddenCols_.contains(col); }
    void setColHidden(int col, bool hidden);
    int hiddenColCount() const { return int(hiddenCols_.size()); }

    QString cell(int col, int row) const { return cellView(col, row).toString(); }
    CellView cellView(int col, int row) const
    {
        CellView stored = cells_.cellView(col, row);
        if (stored.isEmpty() && col == numberedCol_ && row >= fixedRows_ && row < numberedEnd_)
            return CellView::number(row - fixedRows_ + 1);
        return stored;
    }
    void setCell(int col, int row, QStringView text);
    void setRowCells(int row, int firstCol, const std::vector<QString>& texts)
    {
        cells_.setCells(row, firstCol, texts);
    }
    // The same from a reader's buffer: cell i is chars[ends[i-1]..ends[i]).
    void setRowCells(int row, int firstCol, std::u16string_view chars, const std::vector<std::uint32_t>& ends)
    {
        cells_.setCells(row, firstCol, chars, ends);
    }
    // Columns up to which the row may hold text: every cell right of them is empty.
    int cellsInRow(int row) const
    {
        const int stored = cells_.cellsInRow(row);
        return (numberedCol_ >= stored && row >= fixedRows_ && row < numberedEnd_) ? numberedCol_ + 1 : stored;
    }
    // The row's texts, one per column.
    QStringList rowTexts(int row) const;
    // The row as one comma-text line, one value per column.
    QString rowCommaText(int row) const;

    // Valid while the sheet's properties are not changed.
    const TCellProperties& properties(int col, int row) const
    {
        if (const CellPropertyStore::Handle own = properties_.handle(col, row); own != CellPropertyStore::None)
            return properties_.at(own);
        return col >= fixedCols_ && row >= fixedRows_ ? cellDefaults_ : noProperties_;
    }
    // Changes the cell's properties through `change`, which gets them as
    // they read now (the defaults for a cell without properties of its own).
    template <class Change> void changeProperties(int col, int row, Change&& change)
    {
        TCellProperties changed = properties(col, row);
        change(changed);
        setProperties(col, row, changed);
    }
    void setProperties(int col, int row, const TCellProperties& properties);
    // For filling many cells with a few looks: a set held once (until
    // released) and given to each cell by its handle, without comparing
    // the set again for every cell.
    CellPropertyStore::Handle holdProperties(const TCellProperties& properties) { return properties_.hold(properties); }
    void releaseProperties(CellPropertyStore::Handle handle) { properties_.release(handle); }
    void setPropertiesOf(int col, int row, CellPropertyStore::Handle handle) { properties_.set(col, row, handle); }
    // The same for the cells of a row from `firstCol` on; a cell whose
    // handle is None keeps what it has.
    void setRowPropertiesOf(int row, int firstCol, const std::vector<CellPropertyStore::Handle>& handles)
    {
        properties_.setRow(row, firstCol, handles);
    }
    // Number of distinct property sets the cells hold.
    int propertySetCount() const { return properties_.setCount(); }
    // What a non-fixed cell without properties of its own reads as (and
    // starts from when it gets some): an imported sheet's common look, so
    // that only the cells that differ cost an entry. Cleared by clearAll.
    void setCellDefaults(const TCellProperties& defaults) { cellDefaults_ = defaults; }
    const TCellProperties& cellDefaults() const { return cellDefaults_; }
    bool hasProperties(int col, int row) const { return properties_.handle(col, row) != CellPropertyStore::None; }
    // A picture in a cell; the caller fills its image.
    TCellPicture& createPicture(
        int col, int row, bool transparent, bool stretch, int margin, TAlignment hAlign, TVAlignment vAlign);
    void removePicture(int col, int row);
    QColor rowColor(int row) const { return rowColors_.value(row); }
    QColor rowFontColor(int row) const { return rowFontColors_.value(row); }
    void setRowColor(int row, const QColor& color);
    void setRowFontColor(int row, const QColor& color);

    // Merged blocks: the anchor cell spans colSpan x rowSpan cells. A block
    // that overlaps existing ones replaces them. Blocks cost memory and time
    // by their number, not by the cells they cover.
    void mergeCells(int col, int row, int colSpan, int rowSpan);
    void splitCells(int col, int row);
    // The block holding the cell (x, y = anchor; width, height = spans), or
    // an empty rectangle when the cell is not merged.
    QRect mergedBlock(int col, int row) const;
    QList<QRect> mergedBlocks() const;

    void addNode(int row, int span);
    const std::map<int, TOutlineNode>& nodes() const { return nodes_; }
    // Folds or unfolds a node; true when there is a node on that row.
    bool setNodeExpanded(int row, bool expanded);
    // A row folded away under a collapsed node.
    bool rowFolded(int row) const;

    // Numbers `col` 1, 2, 3... in every row below the fixed rows (rows added
    // later stay empty). The numbers
    // are made up when read, so a million rows cost nothing; a text set into
    // the column later shows instead, and changes to the rows (insert, remove,
    // move, clear) first write the numbers in as texts.
    void autoNumberCol(int col);
    // Texts only.
    void clearCells()
    {
        numberedCol_ = -1;
        cells_.clearAll();
        rowLines_.clear();
    }
    // Texts, cell properties, row colours, merges, nodes and pictures.
    void clearAll();

    void insertRows(int at, int count);
    void removeRows(int at, int count);
    void moveRow(int from, int to);
    void moveColumn(int from, int to);

private:
    void remapRows(const std::function<int(int)>& newRowOf);
    // Writes the made-up row numbers in as texts, as the rows are about to change.
    void writeRowNumbers();

    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int defaultColWidth_ = 64;
    int defaultRowHeight_ = 24;
    int numberedCol_ = -1; // the column numbered on reading, rows fixedRows_..numberedEnd_ - 1
    int numberedEnd_ = 0;
    std::map<int, int> colWidths_;
    std::map<int, int> rowHeights_;
    std::map<int, int> rowLines_;
    QSet<int> hiddenCols_;
    GridCellStore cells_;
    CellPropertyStore properties_;
    TCellProperties cellDefaults_;
    TCellProperties noProperties_;
    QHash<int, QColor> rowColors_;
    QHash<int, QColor> rowFontColors_;
    MergedBlockIndex merged_;
    std::map<int, TOutlineNode> nodes_;
};

} // namespace platform
