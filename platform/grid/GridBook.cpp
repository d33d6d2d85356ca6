/*
 * Keeps a workbook's sheets, its active index and its default counts. Each mutating method checks
 * its index before opening a Change, so a call with an out-of-range index returns without any
 * notification. Change counts nesting in changeDepth_, so nested brackets stay silent and only the
 * outermost one fires OnBeginChange on entry and OnChanged on exit.
 */
#include "grid/GridBook.h"

namespace platform {

GridBook::GridBook()
    : GridBook(std::make_shared<GridSheet>(), std::make_shared<GridSettings>())
{
}

GridBook::GridBook(std::shared_ptr<GridSheet> first, std::shared_ptr<GridSettings> settings)
    : settings_(std::move(settings))
{
    first->name = QStringLiteral("Sheet 1");
    sheets_.push_back(std::move(first));
}

GridBook::Change::Change(GridBook& book)
    : book_(book)
{
    // The post-increment tests the depth before entry, so the hook fires only when no other
    // bracket is open.
    if (book_.changeDepth_++ == 0 && book_.OnBeginChange)
        book_.OnBeginChange();
}

GridBook::Change::~Change()
{
    if (--book_.changeDepth_ == 0 && book_.OnChanged)
        book_.OnChanged();
}

QString GridBook::SheetName(int index) const
{
    return index >= 0 && index < SheetCount() ? sheets_[std::size_t(index)]->name : QString();
}

void GridBook::SetSheetName(int index, const QString& name)
{
    if (index < 0 || index >= SheetCount())
        return;
    Change change(*this);
    sheets_[std::size_t(index)]->name = name;
}

void GridBook::SetActiveSheet(int index)
{
    if (index < 0 || index >= SheetCount())
        return;
    Change change(*this);
    active_ = index;
}

std::shared_ptr<GridSheet> GridBook::Sheet(int index) const
{
    return index >= 0 && index < SheetCount() ? sheets_[std::size_t(index)] : nullptr;
}

int GridBook::AddSheet(const QString& name)
{
    Change change(*this);
    // The new sheet copies the active sheet's fixed counts and default sizes, and copies the size
    // of column 0 or row 0 only when that line is fixed.
    const GridSheet& current = Current();
    auto sheet = std::make_shared<GridSheet>();
    sheet->name = name;
    sheet->setFixedCols(current.fixedCols());
    sheet->setFixedRows(current.fixedRows());
    sheet->setDefaultColWidth(current.defaultColWidth());
    sheet->setDefaultRowHeight(current.defaultRowHeight());
    if (current.fixedCols() > 0)
        sheet->setColWidth(0, current.colWidth(0));
    if (current.fixedRows() > 0)
        sheet->setRowHeight(0, current.rowHeight(0));
    sheet->setColCount(defaultColCount_);
    sheet->setRowCount(defaultRowCount_);
    sheets_.push_back(sheet);
    return SheetCount() - 1;
}

void GridBook::RemoveSheet(int index)
{
    if (SheetCount() <= 1 || index < 0 || index >= SheetCount())
        return;
    Change change(*this);
    // Example: with sheet 3 active, removing 1 makes 2 active, removing 3 makes 0 active, and
    // removing 5 leaves 3 active.
    const bool wasActive = index == active_;
    sheets_.erase(sheets_.begin() + index);
    if (wasActive)
        active_ = 0;
    else if (index < active_)
        --active_;
}

} // namespace platform
