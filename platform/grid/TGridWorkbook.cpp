#include "grid/TGridWorkbook.h"

#include "grid/TDataGrid.h"

#include <QTabBar>
#include <QVBoxLayout>

namespace platform {

TGridWorkbook::TGridWorkbook(QWidget* parent)
    : QWidget(parent)
{
    grid_ = new TDataGrid(this);
    tabs_ = new QTabBar(this);
    tabs_->setShape(QTabBar::RoundedSouth);
    tabs_->setExpanding(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_, 1);
    layout->addWidget(tabs_);
    sheets_.push_back(grid_->SheetPtr());
    sheets_.front()->name = QStringLiteral("Sheet 1");
    tabs_->addTab(sheets_.front()->name);
    connect(tabs_, &QTabBar::currentChanged, this, &TGridWorkbook::onTabPicked);
}

TGridWorkbook::~TGridWorkbook() = default;

QString TGridWorkbook::SheetName(int index) const
{
    return index >= 0 && index < SheetCount() ? sheets_[std::size_t(index)]->name : QString();
}

void TGridWorkbook::SetSheetName(int index, const QString& name)
{
    if (index < 0 || index >= SheetCount())
        return;
    sheets_[std::size_t(index)]->name = name;
    tabs_->setTabText(index, name);
}

std::shared_ptr<GridSheet> TGridWorkbook::Sheet(int index) const
{
    return index >= 0 && index < SheetCount() ? sheets_[std::size_t(index)] : nullptr;
}

void TGridWorkbook::show(int index)
{
    active_ = index;
    grid_->ShowSheet(sheets_[std::size_t(index)]);
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
}

void TGridWorkbook::SetActiveSheet(int index)
{
    if (index < 0 || index >= SheetCount())
        return;
    show(index);
}

void TGridWorkbook::onTabPicked(int index)
{
    if (switching_ || index < 0 || index >= SheetCount() || index == active_)
        return;
    if (OnSheetChange)
        OnSheetChange(index);
    show(index);
}

int TGridWorkbook::AddSheet(const QString& name)
{
    const GridSheet& current = grid_->Sheet();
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
    switching_ = true;
    tabs_->addTab(name);
    switching_ = false;
    return SheetCount() - 1;
}

void TGridWorkbook::RemoveSheet(int index)
{
    if (SheetCount() <= 1 || index < 0 || index >= SheetCount())
        return;
    const bool wasActive = index == active_;
    sheets_.erase(sheets_.begin() + index);
    switching_ = true;
    tabs_->removeTab(index);
    switching_ = false;
    if (wasActive)
        show(0);
    else if (index < active_)
        show(active_ - 1);
}

} // namespace platform
