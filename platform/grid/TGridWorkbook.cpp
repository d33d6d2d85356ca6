/*
 * Builds a widget with the grid above a tab bar along its bottom edge, and a GridBook built over
 * the grid's own sheet and settings. Each book change opens with OnBeginChange, which closes any
 * cell editor and starts a grid update. It closes with OnChanged, which brings tabs and grid in
 * line with the book and ends the update, so the two calls pair up. The user's tab picks come in
 * through onTabPicked. The switching_ flag tells those picks apart from the tab changes that
 * showBook makes itself.
 */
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
    // The book works on what the grid's SheetPtr and SettingsPtr return, so the book's first sheet
    // is the one the grid already shows.
    book_ = std::make_unique<GridBook>(grid_->SheetPtr(), grid_->SettingsPtr());
    book_->OnBeginChange = [this] {
        grid_->HideCellEdit();
        grid_->BeginUpdate();
    };
    book_->OnChanged = [this] {
        showBook();
        grid_->EndUpdate();
    };
    // The signal is connected only afterwards, so the currentChanged that this first tab raises
    // never reaches onTabPicked.
    tabs_->addTab(book_->SheetName(0));
    connect(tabs_, &QTabBar::currentChanged, this, &TGridWorkbook::onTabPicked);
}

TGridWorkbook::~TGridWorkbook() = default;

void TGridWorkbook::showBook()
{
    // removeTab, addTab and setCurrentIndex all raise currentChanged. While switching_ is set,
    // onTabPicked ignores them instead of taking them for user picks.
    switching_ = true;
    // Extra tabs go from the end; then tab i is added or renamed to show sheet i's name.
    while (tabs_->count() > SheetCount())
        tabs_->removeTab(tabs_->count() - 1);
    for (int i = 0; i < SheetCount(); ++i) {
        if (i >= tabs_->count())
            tabs_->addTab(SheetName(i));
        else if (tabs_->tabText(i) != SheetName(i))
            tabs_->setTabText(i, SheetName(i));
    }
    tabs_->setCurrentIndex(ActiveSheet());
    switching_ = false;
    // The flag is already cleared here, so the grid takes the sheet only after the tabs are
    // settled.
    grid_->ShowSheet(book_->Sheet(ActiveSheet()));
}

void TGridWorkbook::onTabPicked(int index)
{
    if (switching_ || index < 0 || index >= SheetCount() || index == ActiveSheet())
        return;
    if (OnSheetChange)
        OnSheetChange(index);
    // The event comes first, while the grid still shows the sheet being left.
    SetActiveSheet(index);
}

} // namespace platform
