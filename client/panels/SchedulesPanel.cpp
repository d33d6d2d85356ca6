/*
 * Builds the Schedules panel from two editable tables, calibration and maintenance, stacked in one
 * column, each a grid under its Edit/Apply/Undo bar. A received schedule table goes to the
 * matching TEditableTable, which may hold it during an edit. Apply sends the whole grid back under
 * the same resource name it arrived under. Button clicks reach the handlers through runGuarded,
 * and clearing and connection changes are passed to both tables.
 */
#include "panels/SchedulesPanel.h"

#include "ResourceNames.h"
#include "session/ClientSession.h"
#include "tables/TableText.h"

#include "ui/DefaultHandler.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These are the edit columns given to each TGridEditCycle: column 3 of the calibration grid and
// column 6 of the maintenance grid.
constexpr int ScheduledCalEditColumn = 3;
constexpr int ScheduledMaintEditColumn = 6;

} // namespace

TSchedulesPanel::TSchedulesPanel(const TPanelContext& context)
    : TPanel(context)
{
    // The grids join the panel below their bars.
    sgScheduledCal
        = createInstrumentGrid({"sgScheduledCal", 6, 0, 20, {71, 71, 67, 70, 70, 70}, 2, "MS Sans Serif"}, nullptr);
    sgScheduledMaint = createInstrumentGrid(
        {"sgScheduledMaint", 7, 0, 20, {60, 60, 56, 60, 60, 60, 63}, 2, "MS Sans Serif"}, nullptr);
    // Uses this->context() rather than the parameter: TEditableTable keeps a reference to the
    // context, so it must point at the copy stored in the panel, not at a constructor argument
    // that may not outlive this call.
    scheduledCal_ = std::make_unique<TEditableTable>(sgScheduledCal, ScheduledCalEditColumn, this->context());
    scheduledMaint_ = std::make_unique<TEditableTable>(sgScheduledMaint, ScheduledMaintEditColumn, this->context());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bars are made here, before the buttons are connected below, because the buttons exist
    // only once createBar has run.
    column->addWidget(
        scheduledCal_->createBar({QStringLiteral("Calibration Schedule"), QStringLiteral("Calibration Schedule"),
            QStringLiteral("btnEditCalSch"), QStringLiteral("btnApplyEditCS"), QStringLiteral("btnUndoEditCS")}));
    // Equal stretch makes the two grids share the spare height evenly; the bars keep their own
    // height.
    column->addWidget(sgScheduledCal, 1);
    column->addWidget(
        scheduledMaint_->createBar({QStringLiteral("Maintenance Schedule"), QStringLiteral("Maintenance Schedule"),
            QStringLiteral("btnEditMaintSch"), QStringLiteral("btnApplyEditMS"), QStringLiteral("btnUndoEditMS")}));
    column->addWidget(sgScheduledMaint, 1);

    // Each button calls its handler through runGuarded; the panel is the connection's context
    // object, so the connection ends when the panel is destroyed.
    auto click = [this](QToolButton* button, void (TSchedulesPanel::*handler)()) {
        connect(button, &QToolButton::clicked, this,
            [this, handler] { platform::runGuarded([this, handler] { (this->*handler)(); }); });
    };
    click(scheduledCal_->editButton(), &TSchedulesPanel::btnEditCalSchClick);
    click(scheduledCal_->applyButton(), &TSchedulesPanel::btnApplyEditCSClick);
    click(scheduledCal_->undoButton(), &TSchedulesPanel::btnUndoEditCSClick);
    click(scheduledMaint_->editButton(), &TSchedulesPanel::btnEditMaintSchClick);
    click(scheduledMaint_->applyButton(), &TSchedulesPanel::btnApplyEditMSClick);
    click(scheduledMaint_->undoButton(), &TSchedulesPanel::btnUndoEditMSClick);
}

TSchedulesPanel::~TSchedulesPanel() = default;

bool TSchedulesPanel::showTable(const QString& name, const QString& text)
{
    // The table text goes to TableArrived, not straight into the grid, so a table that arrives
    // during an edit can be held.
    if (name == rn::ScheduledCal)
        scheduledCal_->TableArrived(name, text);
    else if (name == rn::ScheduledMaint)
        scheduledMaint_->TableArrived(name, text);
    else
        return false;
    return true;
}

void TSchedulesPanel::clearInstrumentViews()
{
    scheduledCal_->Clear();
    scheduledMaint_->Clear();
}

void TSchedulesPanel::setOnline(bool online)
{
    scheduledCal_->setOnline(online);
    scheduledMaint_->setOnline(online);
}

void TSchedulesPanel::SendGrid(TInstrumentGrid* grid, const QString& name)
{
    // SaveGridToStream serialises the whole grid, and the session sends it under the given
    // resource name.
    context().session->SendStream(name, SaveGridToStream(grid));
}

void TSchedulesPanel::btnEditCalSchClick() { scheduledCal_->Edit(); }

void TSchedulesPanel::btnApplyEditCSClick()
{
    // The send runs only if the cycle finds a changed cell, and it uses the same name the table
    // arrives under.
    scheduledCal_->Apply([this] { SendGrid(sgScheduledCal, rn::ScheduledCal); });
}

void TSchedulesPanel::btnUndoEditCSClick() { scheduledCal_->Undo(); }

void TSchedulesPanel::btnEditMaintSchClick() { scheduledMaint_->Edit(); }

void TSchedulesPanel::btnApplyEditMSClick()
{
    scheduledMaint_->Apply([this] { SendGrid(sgScheduledMaint, rn::ScheduledMaint); });
}

void TSchedulesPanel::btnUndoEditMSClick() { scheduledMaint_->Undo(); }
