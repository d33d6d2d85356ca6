#include "tables/GridEditCycle.h"

#include "tables/TableText.h"

TGridEditCycle::TGridEditCycle(TInstrumentGrid* grid, int editableColumn, QStringList choices)
    : grid_(grid), editableColumn_(editableColumn), choices_(std::move(choices))
{
    grid_->OnCanEditCell = [this](int row, int col, bool& canEdit) { CanEditCell(row, col, canEdit); };
    grid_->OnGetEditorType = [this](int col, int row, platform::TEditorType& editor, QStringList& items) {
        GetEditorType(col, row, editor, items);
    };
    grid_->OnCellsChanged = [this](int, int) { CellsChanged(); };
}

bool TGridEditCycle::rowSelection() const
{
    return grid_->Options() & platform::goRowSelect;
}

bool TGridEditCycle::Edit()
{
    if (isEditing() || !isDataRow(grid_, 1))
        return false;
    cellsChanged_ = false;
    snapshot_ = SaveGridToStream(grid_, TTableEncoding::Utf8WithMark);
    grid_->SetOptions(EditOptions);
    return true;
}

void TGridEditCycle::leaveEditing()
{
    grid_->HideCellEdit();
    grid_->SetOptions(ViewOptions);
}

void TGridEditCycle::Apply(const std::function<void()>& send)
{
    if (!isEditing())
        return;
    leaveEditing();
    grid_->SetRow(1);
    snapshot_.reset();
    if (cellsChanged_) {
        cellsChanged_ = false;
        send();
    }
    if (hasHeldTable()) {
        loadHeldTable();
        grid_->SetRow(1);
    }
}

void TGridEditCycle::Undo()
{
    if (!isEditing())
        return;
    leaveEditing();
    grid_->Clear();
    grid_->SetRow(1);
    const QByteArray snapshot = *snapshot_;
    snapshot_.reset();
    cellsChanged_ = false;
    LoadGridFromStream(grid_, snapshot);
    loadHeldTable();
    // Loading renews the view, which forgets its current row.
    grid_->SetRow(1);
}

bool TGridEditCycle::TableArrived(const QString& text)
{
    if (isEditing()) {
        held_ = text;
        return true;
    }
    LoadGridFromText(grid_, text);
    cellsChanged_ = false;
    return false;
}

void TGridEditCycle::GridCleared()
{
    held_.reset();
}

void TGridEditCycle::loadHeldTable()
{
    if (!held_)
        return;
    const QString text = *held_;
    held_.reset();
    TableArrived(text);
}

void TGridEditCycle::CanEditCell(int row, int col, bool& canEdit) const
{
    if (rowSelection())
        return;
    canEdit = col == editableColumn_ && isDataRow(grid_, row);
}

void TGridEditCycle::GetEditorType(int col, int row, platform::TEditorType& editor, QStringList& items) const
{
    if (rowSelection() || col != editableColumn_ || !isDataRow(grid_, row))
        return;
    editor = platform::TEditorType::edComboList;
    items = choices_;
}

void TGridEditCycle::CellsChanged()
{
    if (!rowSelection())
        cellsChanged_ = true;
}
