#pragma once

#include "InstrumentGrid.h"
#include "tables/GridEditCycle.h"

#include <QString>
#include <functional>
#include <memory>

class QToolButton;
class QWidget;
struct TPanelContext;

// One editable instrument table in its panel: the bar with its Edit, Apply
// and Undo buttons, its grid, and the edit cycle between them. Apply and
// Undo are enabled only while editing; Edit while online and not editing.
class TEditableTable {
public:
    // The bar's design: its title (none when empty), the name of the table
    // in the buttons' names, and the buttons' object names.
    struct Bar {
        QString caption;
        QString table;
        QString editName;
        QString applyName;
        QString undoName;
    };

    TEditableTable(TInstrumentGrid* grid, int editableColumn, const TPanelContext& context);
    ~TEditableTable();

    // Makes the bar; the panel places it above the grid.
    QWidget* createBar(const Bar& bar);

    TInstrumentGrid* grid() const { return grid_; }
    const TGridEditCycle& cycle() const { return *cycle_; }
    QToolButton* editButton() const { return edit_; }
    QToolButton* applyButton() const { return apply_; }
    QToolButton* undoButton() const { return undo_; }

    void Edit();
    // Ends the edit; `send` sends the table when a cell was changed.
    void Apply(const std::function<void()>& send);
    void Undo();

    // A table of this grid arrived under `name`.
    void TableArrived(const QString& name, const QString& text);
    // Empties the grid; a held table is dropped.
    void Clear();
    void setOnline(bool online);

private:
    void endEdit(const std::function<void()>& end);

    const TPanelContext& context_;
    TInstrumentGrid* grid_;
    std::unique_ptr<TGridEditCycle> cycle_;
    std::unique_ptr<TEditCycleView> view_;
    QToolButton* edit_ = nullptr;
    QToolButton* apply_ = nullptr;
    QToolButton* undo_ = nullptr;
};
