#pragma once

#include "grid/GridBook.h"

#include <QWidget>
#include <functional>
#include <memory>

class QTabBar;

namespace platform {

class TDataGrid;

// A workbook of grid sheets: one TDataGrid shows the active sheet of its book
// (GridBook), and a tab bar below it picks the sheet. Each sheet keeps its
// own cells, sizes and properties. It starts with one sheet, "Sheet 1".
// What changes the book, here or directly, shows once the change is over.
class TGridWorkbook : public QWidget {
    Q_OBJECT
public:
    explicit TGridWorkbook(QWidget* parent = nullptr);
    ~TGridWorkbook() override;

    TDataGrid* Grid() const { return grid_; }

    // The sheets and settings shown.
    GridBook& Book() const { return *book_; }

    int SheetCount() const { return book_->SheetCount(); }
    QString SheetName(int index) const { return book_->SheetName(index); }
    void SetSheetName(int index, const QString& name) { book_->SetSheetName(index, name); }
    int ActiveSheet() const { return book_->ActiveSheet(); }
    // Shows another sheet (no sheet-change event: that is for the user's pick).
    void SetActiveSheet(int index) { book_->SetActiveSheet(index); }
    // Adds a cleared sheet at the end with the workbook's default counts and
    // the grid's layout; returns its index.
    int AddSheet(const QString& name) { return book_->AddSheet(name); }
    // Removes a sheet unless it is the last one; the first sheet becomes
    // active when the active one goes.
    void RemoveSheet(int index) { book_->RemoveSheet(index); }
    std::shared_ptr<GridSheet> Sheet(int index) const { return book_->Sheet(index); }

    int DefaultColCount() const { return book_->DefaultColCount(); }
    int DefaultRowCount() const { return book_->DefaultRowCount(); }
    void SetDefaultColCount(int count) { book_->SetDefaultColCount(count); }
    void SetDefaultRowCount(int count) { book_->SetDefaultRowCount(count); }

    QTabBar* tabBar() const { return tabs_; }

    // Raised when the user picks another sheet tab, before the grid shows
    // that sheet (the grid still shows the sheet being left).
    std::function<void(int newIndex)> OnSheetChange;

private:
    void onTabPicked(int index);
    // Tabs and grid as the book is now.
    void showBook();

    TDataGrid* grid_ = nullptr;
    QTabBar* tabs_ = nullptr;
    std::unique_ptr<GridBook> book_;
    bool switching_ = false;
};

} // namespace platform
