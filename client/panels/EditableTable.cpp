/*
 * Ties one grid to three things: a TGridEditCycle over the grid's sheet, a view of that cycle made
 * by showInGrid, and a bar of Edit, Apply and Undo buttons. Edit asks the cycle to start and, if
 * it does, swaps which buttons are enabled. Apply and Undo end the cycle through endEdit, which
 * puts the viewing buttons back afterwards. Arriving tables go to the cycle first, and it may hold
 * them while an edit runs. createBar must run before Edit, Apply, Undo or setOnline, because the
 * buttons stay null until then.
 */
#include "panels/EditableTable.h"

#include "DesignControls.h"
#include "panels/Panel.h"
#include "session/ClientSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QToolButton>

TEditableTable::TEditableTable(TInstrumentGrid* grid, int editableColumn, const TPanelContext& context)
    : context_(context)
    , grid_(grid)
    , cycle_(std::make_unique<TGridEditCycle>(grid->Sheet(), editableColumn, context.editorChoices))
    , view_(showInGrid(*cycle_, grid))
{
}

TEditableTable::~TEditableTable() = default;

QWidget* TEditableTable::createBar(const Bar& design)
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    edit_ = smallButton(design.editName, QStringLiteral("Edit"), QStyle::SP_FileDialogStart);
    apply_ = smallButton(design.applyName, QStringLiteral("Apply Changes"), QStyle::SP_DialogApplyButton);
    undo_ = smallButton(design.undoName, QStringLiteral("Undo Edit"), QStyle::SP_ArrowBack);
    // Three bars carry the same buttons; the name says whose table they act on.
    edit_->setAccessibleName(QStringLiteral("Edit %1").arg(design.table));
    apply_->setAccessibleName(QStringLiteral("Apply Changes to %1").arg(design.table));
    undo_->setAccessibleName(QStringLiteral("Undo Edit of %1").arg(design.table));
    // Offline at first, and not editing.
    for (QToolButton* button : {edit_, apply_, undo_}) {
        button->setEnabled(false);
        row->addWidget(button);
    }
    // With an empty caption no label is added, and the stretch follows the buttons directly.
    if (!design.caption.isEmpty()) {
        auto* title = new QLabel(design.caption);
        title->setFont(verdana(11, true));
        row->addWidget(title);
    }
    row->addStretch(1);
    return bar;
}

void TEditableTable::Edit()
{
    // When the cycle refuses to start, the buttons stay as they were.
    if (!cycle_->Edit())
        return;
    edit_->setEnabled(false);
    apply_->setEnabled(true);
    undo_->setEnabled(true);
}

void TEditableTable::Apply(const std::function<void()>& send)
{
    // The cycle decides whether send runs; the buttons switch back to viewing either way.
    endEdit([&] { cycle_->Apply(send); });
}

void TEditableTable::Undo()
{
    endEdit([&] { cycle_->Undo(); });
}

void TEditableTable::endEdit(const std::function<void()>& end)
{
    // Outside an edit neither end runs and the buttons are left alone.
    if (!cycle_->isEditing())
        return;
    // The buttons return to viewing also when loading fails.
    const auto viewing = qScopeGuard([&] {
        // Edit comes back only while the session reports a server connection, so a link lost
        // during an edit leaves it disabled.
        edit_->setEnabled(context_.session->isServerConnected());
        apply_->setEnabled(false);
        undo_->setEnabled(false);
    });
    end();
}

void TEditableTable::TableArrived(const QString& name, const QString& text)
{
    // A line is logged only when the cycle reports that it held the table and a log callback is
    // set.
    if (cycle_->TableArrived(text) && context_.log)
        context_.log(QStringLiteral("%1 held until the edit of its table ends").arg(name));
}

void TEditableTable::Clear()
{
    clearGridCells(grid_);
    // The cells are emptied first; then the cycle is told, and it drops any held table.
    cycle_->GridCleared();
}

// Only Edit follows the connection; Apply and Undo keep their state.
void TEditableTable::setOnline(bool online) { edit_->setEnabled(online); }
