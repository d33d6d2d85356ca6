/*
 * Runs the edit cycle over a grid sheet and its grid-backed view. Edit saves the sheet as a byte
 * snapshot, and the presence of that snapshot is the editing state. CellsChanged marks changes
 * only while editing. Apply or Undo end the state, then load any table that TableArrived held
 * meanwhile by passing it through TableArrived again. showInGrid routes the grid's callbacks to
 * the cycle and returns the view, which must stay alive as long as the cycle uses it.
 */
#include "tables/GridEditCycle.h"

#include "tables/TableText.h"

#include <QScopeGuard>

TGridEditCycle::TGridEditCycle(platform::GridSheet& sheet, int editableColumn, QStringList choices)
    : sheet_(sheet)
    , editableColumn_(editableColumn)
    , choices_(std::move(choices))
{
}

bool TGridEditCycle::Edit()
{
    // Already editing, or no data in row 1, refuses without touching the flag or the view.
    if (isEditing() || !isDataRow(sheet_, 1))
        return false;
    cellsChanged_ = false;
    // From here isEditing is true, so the grid callbacks start allowing edits in the editable
    // column.
    snapshot_ = saveSheetToStream(sheet_, TTableEncoding::Utf8WithMark);
    if (view_)
        view_->showEditing(true);
    return true;
}

void TGridEditCycle::leaveEditing()
{
    // An editor still open is closed while the table is edited, so that what
    // it commits counts as a change.
    if (view_) {
        view_->closeCellEditor();
        view_->showEditing(false);
    }
}

void TGridEditCycle::Apply(const std::function<void()>& send)
{
    if (!isEditing())
        return;
    leaveEditing();
    if (view_)
        view_->selectFirstRow();
    // Editing must end before a held table is loaded, or TableArrived would hold it again instead
    // of loading it.
    snapshot_.reset();
    if (cellsChanged_) {
        cellsChanged_ = false;
        // The changed flag is cleared before sending, so a table that arrives during send starts
        // clean.
        send();
    }
    if (hasHeldTable()) {
        loadHeldTable();
        if (view_)
            view_->selectFirstRow();
    }
}

void TGridEditCycle::Undo()
{
    if (!isEditing())
        return;
    leaveEditing();
    // Copied out because reset destroys the stored array.
    const QByteArray snapshot = *snapshot_;
    snapshot_.reset();
    cellsChanged_ = false;
    // The view shows what the table holds, also when loading failed;
    // showing renews it, which forgets its current row.
    const auto shown = qScopeGuard([this] {
        if (view_) {
            view_->showContents();
            view_->selectFirstRow();
        }
    });
    // Loading starts from an empty sheet.
    sheet_.clearCells();
    loadSheetFromStream(sheet_, snapshot);
    // A table that arrived during the edit is loaded over the restored snapshot.
    loadHeldTable();
}

bool TGridEditCycle::TableArrived(const QString& text)
{
    if (isEditing()) {
        // A later arrival replaces an earlier held one, so only the latest table is kept.
        held_ = text;
        return true;
    }
    if (view_)
        view_->closeCellEditor();
    // The guard resizes the columns even if loading throws.
    const auto shown = qScopeGuard([this] {
        if (view_)
            view_->showContents();
    });
    loadSheetFromText(sheet_, text);
    cellsChanged_ = false;
    return false;
}

void TGridEditCycle::GridCleared() { held_.reset(); }

void TGridEditCycle::loadHeldTable()
{
    if (!held_)
        return;
    const QString text = *held_;
    held_.reset();
    // Editing has already ended here, so TableArrived loads the text.
    TableArrived(text);
}

void TGridEditCycle::CanEditCell(int row, int col, bool& canEdit) const
{
    if (!isEditing())
        return;
    // While viewing, canEdit is left as the grid gave it.
    canEdit = col == editableColumn_ && isDataRow(sheet_, row);
}

void TGridEditCycle::GetEditorType(int col, int row, platform::TEditorType& editor, QStringList& items) const
{
    if (!isEditing() || col != editableColumn_ || !isDataRow(sheet_, row))
        return;
    editor = platform::TEditorType::edComboList;
    items = choices_;
}

void TGridEditCycle::CellsChanged()
{
    if (isEditing())
        cellsChanged_ = true;
}

namespace {

class TGridCycleView : public TEditCycleView {
public:
    explicit TGridCycleView(TInstrumentGrid* grid)
        : grid_(grid)
    {
    }
    void closeCellEditor() override { grid_->HideCellEdit(); }
    void showEditing(bool editing) override { grid_->SetOptions(editing ? EditOptions : ViewOptions); }
    void showContents() override { sizeGridColumns(grid_); }
    void selectFirstRow() override { grid_->SetRow(1); }

private:
    TInstrumentGrid* grid_;
};

} // namespace

std::unique_ptr<TEditCycleView> showInGrid(TGridEditCycle& cycle, TInstrumentGrid* grid)
{
    auto view = std::make_unique<TGridCycleView>(grid);
    cycle.setView(view.get());
    // The lambdas keep a reference to the cycle, so the cycle must outlive the grid's use of these
    // callbacks.
    grid->OnCanEditCell = [&cycle](int row, int col, bool& canEdit) { cycle.CanEditCell(row, col, canEdit); };
    grid->OnGetEditorType = [&cycle](int col, int row, platform::TEditorType& editor, QStringList& items) {
        cycle.GetEditorType(col, row, editor, items);
    };
    grid->OnCellsChanged = [&cycle](int, int) { cycle.CellsChanged(); };
    return view;
}
