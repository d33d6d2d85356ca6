#pragma once

#include "InstrumentGrid.h"

#include "grid/GridSheet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// The options of a grid while its editable column is edited: the view
// options with cell editing in place of row selection.
constexpr platform::TGridOptions EditOptions = (ViewOptions & ~platform::goRowSelect) | platform::goEditing;

// What the edit cycle needs of the table's view.
class TEditCycleView {
public:
    virtual ~TEditCycleView() = default;
    // Closes a cell editor that is open (its value may be committed).
    virtual void closeCellEditor() = 0;
    // Row selection while viewing, cell editing while editing.
    virtual void showEditing(bool editing) = 0;
    // The table's cells were replaced.
    virtual void showContents() = 0;
    virtual void selectFirstRow() = 0;
};

// The Edit / Apply / Undo cycle of one editable instrument table, over the
// table's cells (a grid sheet: plain data). The table is either viewed or
// edited (only its editable column, and only in data rows, with a
// "No / Once / Yes" list). Edit takes a snapshot of the table; Undo puts it
// back; Apply hands the table to the sender when a cell was changed. A view,
// when there is one, is told what to show.
//
// A table that arrives from the server while the user edits is held, not
// loaded over the user's unsaved cells; it is loaded when the edit ends (after
// Undo, or after Apply has sent the user's table).
class TGridEditCycle {
public:
    TGridEditCycle(platform::GridSheet& sheet, int editableColumn, QStringList choices);

    void setView(TEditCycleView* view) { view_ = view; }
    const platform::GridSheet& sheet() const { return sheet_; }
    int editableColumn() const { return editableColumn_; }
    bool isEditing() const { return snapshot_.has_value(); }
    // A cell was edited since the last load, Edit or Apply.
    bool cellsChanged() const { return cellsChanged_; }
    bool hasHeldTable() const { return held_.has_value(); }

    // Enters editing; false (nothing changes) when the table has no data row.
    bool Edit();
    // Leaves editing; calls `send` when a cell was changed, then loads a held
    // table. Does nothing while not editing.
    void Apply(const std::function<void()>& send);
    // Leaves editing with the snapshot back in the table, then loads a held
    // table. The snapshot is released also when loading it fails.
    void Undo();

    // A table arrived. Loaded at once while viewing (the changed flag is
    // cleared); held while editing. True when it was held.
    bool TableArrived(const QString& text);
    // The table was emptied (the connection ended): a held table is dropped.
    void GridCleared();

    // The view's questions while this cycle runs it.
    void CanEditCell(int row, int col, bool& canEdit) const;
    void GetEditorType(int col, int row, platform::TEditorType& editor, QStringList& items) const;
    void CellsChanged();

private:
    void leaveEditing();
    void loadHeldTable();

    platform::GridSheet& sheet_;
    TEditCycleView* view_ = nullptr;
    int editableColumn_;
    QStringList choices_;
    bool cellsChanged_ = false;
    std::optional<QByteArray> snapshot_;
    std::optional<QString> held_;
};

// Shows an edit cycle in a grid of the table: the grid's options, editor and
// columns follow the cycle, and the grid's questions go to it. The cycle
// must show the grid's own sheet.
std::unique_ptr<TEditCycleView> showInGrid(TGridEditCycle& cycle, TInstrumentGrid* grid);
