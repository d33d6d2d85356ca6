#pragma once

#include "grid/GridSettings.h"
#include "grid/GridSheet.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

// The data of a workbook of grid sheets: the sheets in order with their
// names, the active one, the counts of a new sheet and the settings of the
// grid that shows them. Plain data, so that a program's logic and its tests
// work on it without a widget; the workbook widget (TGridWorkbook) shows it.
// It starts with one sheet, "Sheet 1".
//
// Every change goes inside a change bracket (Change); the outermost one
// tells OnBeginChange first and OnChanged last, on every path out, so that
// a widget showing the book waits with its updates and then shows the book
// as it is.
class GridBook {
public:
    GridBook();
    // A book over a first sheet and settings that a grid shows already.
    GridBook(std::shared_ptr<GridSheet> first, std::shared_ptr<GridSettings> settings);

    int SheetCount() const { return int(sheets_.size()); }
    QString SheetName(int index) const;
    void SetSheetName(int index, const QString& name);
    int ActiveSheet() const { return active_; }
    void SetActiveSheet(int index);
    // Adds a cleared sheet at the end with the book's default counts and the
    // layout of the active sheet (fixed rows and columns, default sizes,
    // fixed sizes); returns its index.
    int AddSheet(const QString& name);
    // Removes a sheet unless it is the last one; the first sheet becomes
    // active when the active one goes.
    void RemoveSheet(int index);
    std::shared_ptr<GridSheet> Sheet(int index) const;
    // The active sheet.
    GridSheet& Current() const { return *sheets_[std::size_t(active_)]; }

    GridSettings& Settings() const { return *settings_; }

    int DefaultColCount() const { return defaultColCount_; }
    int DefaultRowCount() const { return defaultRowCount_; }
    void SetDefaultColCount(int count) { defaultColCount_ = count; }
    void SetDefaultRowCount(int count) { defaultRowCount_ = count; }

    // A change of the book's sheets or settings, from its making to its end.
    class Change {
    public:
        explicit Change(GridBook& book);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        GridBook& book_;
    };
    std::function<void()> OnBeginChange;
    std::function<void()> OnChanged;

private:
    std::vector<std::shared_ptr<GridSheet>> sheets_;
    std::shared_ptr<GridSettings> settings_;
    int active_ = 0;
    int defaultColCount_ = 5;
    int defaultRowCount_ = 5;
    int changeDepth_ = 0;
};

} // namespace platform
