#pragma once

#include "grid/GridSheet.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QTabBar;

namespace platform {

class TDataGrid;

// A workbook of grid sheets: one TDataGrid shows the active sheet, and a tab
// bar below it picks the sheet. Each sheet keeps its own cells, sizes and
// properties. It starts with one sheet, "Sheet 1".
class TGridWorkbook : public QWidget {
    Q_OBJECT
public:
    explicit TGridWorkbook(QWidget* parent = nullptr);
    ~TGridWorkbook() override;

    TDataGrid* Grid() const { return grid_; }

    int SheetCount() const { return int(sheets_.size()); }
    QString SheetName(int index) const;
    void SetSheetName(int index, const QString& name);
    int ActiveSheet() const { return active_; }
    // Shows another sheet (no sheet-change event: that is for the user's pick).
    void SetActiveSheet(int index);
    // Adds a cleared sheet at the end with the workbook's default counts and
    // the grid's layout; returns its index.
    int AddSheet(const QString& name);
    // Removes a sheet unless it is the last one; the first sheet becomes
    // active when the active one goes.
    void RemoveSheet(int index);
    std::shared_ptr<GridSheet> Sheet(int index) const;

    int DefaultColCount() const { return defaultColCount_; }
    int DefaultRowCount() const { return defaultRowCount_; }
    void SetDefaultColCount(int count) { defaultColCount_ = count; }
    void SetDefaultRowCount(int count) { defaultRowCount_ = count; }

    QTabBar* tabBar() const { return tabs_; }

    // Raised when the user picks another sheet tab, before the grid shows
    // that sheet (the grid still shows the sheet being left).
    std::function<void(int newIndex)> OnSheetChange;

private:
    void onTabPicked(int index);
    void show(int index);

    TDataGrid* grid_ = nullptr;
    QTabBar* tabs_ = nullptr;
    std::vector<std::shared_ptr<GridSheet>> sheets_;
    int active_ = 0;
    int defaultColCount_ = 5;
    int defaultRowCount_ = 5;
    bool switching_ = false;
};

} // namespace platform
