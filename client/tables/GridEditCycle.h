#pragma once

#include "InstrumentGrid.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The options of a grid while its editable column is edited: the view
// options with cell editing in place of row selection.
constexpr platform::TGridOptions EditOptions = (ViewOptions & ~platform::goRowSelect) | platform::goEditing;

// The Edit / Apply / Undo cycle of one editable instrument table. The grid is
// either viewed (row selection) or edited (only its editable column, and only
// in data rows, with a "No / Once / Yes" list). Edit takes a snapshot of the
// table; Undo puts it back; Apply hands the table to the sender when a cell
// was changed.
//
// A table that arrives from the server while the user edits is held, not
// loaded over the user's unsaved cells; it is loaded when the edit ends (after
// Undo, or after Apply has sent the user's table).
class TGridEditCycle {
public:
    TGridEditCycle(TInstrumentGrid* grid, int editableColumn, QStringList choices);

    TInstrumentGrid* grid() const { return grid_; }
    int editableColumn() const { return editableColumn_; }
    bool isEditing() const { return snapshot_.has_value(); }
    // A cell was edited since the last load, Edit or Apply.
    bool cellsChanged() const { return cellsChanged_; }
    bool hasHeldTable() const { return held_.has_value(); }

    // Enters editing; false (nothing changes) when the grid has no data row.
    bool Edit();
    // Leaves editing; calls `send` when a cell was changed, then loads a held
    // table. Does nothing while not editing.
    void Apply(const std::function<void()>& send);
    // Leaves editing with the snapshot back in the grid, then loads a held
    // table. The snapshot is released also when loading it fails.
    void Undo();

    // A table for the grid arrived. Loaded at once while viewing (the changed
    // flag is cleared); held while editing. True when it was held.
    bool TableArrived(const QString& text);
    // The grid was emptied (the connection ended): a held table is dropped.
    void GridCleared();

    // The grid's events while this cycle runs it.
    void CanEditCell(int row, int col, bool& canEdit) const;
    void GetEditorType(int col, int row, platform::TEditorType& editor, QStringList& items) const;
    void CellsChanged();

private:
    bool rowSelection() const;
    void leaveEditing();
    void loadHeldTable();

    TInstrumentGrid* grid_;
    int editableColumn_;
    QStringList choices_;
    bool cellsChanged_ = false;
    std::optional<QByteArray> snapshot_;
    std::optional<QString> held_;
};
