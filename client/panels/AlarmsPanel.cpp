/*
 * Builds the "Current Alarms" panel from two grids: a visible grid of current alarms, and a hidden
 * grid of alarm setup whose help column stays hidden except while a table loads into it. showTable
 * sends each of the two alarm resources, by name, into its own grid. The current grid's hint
 * callback reads the setup grid through alarmRowHint. ResetAlarm turns the current grid's
 * selection into a reset request through the session.
 */
#include "panels/AlarmsPanel.h"

#include "ResourceNames.h"
#include "session/ClientSession.h"
#include "tables/AlarmHelp.h"
#include "tables/TableText.h"

#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The column of the setup table that holds the help texts.
constexpr int HelpColumn = 9;

} // namespace

TAlarmsPanel::TAlarmsPanel(const TPanelContext& context)
    : TPanel(context)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    sgCurrentAlarms
        = createInstrumentGrid({"sgCurrentAlarms", 11, 0, 50, {64, 64, 64, 64, 64, 64, 64, 270}, 7, "Verdana"}, this);
    // Stretch 1 gives the current alarms all the spare height; the setup grid is invisible and
    // takes none.
    column->addWidget(sgCurrentAlarms, 1);
    sgSetupAlarms
        = createInstrumentGrid({"sgSetupAlarms", 10, 0, 50, {60, 64, 64, 64, 64, 64, 64, 338}, 0, "Verdana"}, this);
    sgSetupAlarms->setVisible(false);
    // The column stays hidden between loads; receiveSetupAlarms shows it only for the length of
    // one load.
    sgSetupAlarms->HideColumn(HelpColumn);
    column->addWidget(sgSetupAlarms);
    sgCurrentAlarms->OnGridHint
        = [this](int row, int col, QString& title, QString& hint) { sgCurrentAlarmsGridHint(row, col, title, hint); };
}

bool TAlarmsPanel::showTable(const QString& name, const QString& text)
{
    // Any other resource name is declined with false.
    if (name == rn::Alarms)
        LoadGridFromText(sgCurrentAlarms, text);
    else if (name == rn::AlarmsSetup)
        receiveSetupAlarms(text);
    else
        return false;
    return true;
}

void TAlarmsPanel::receiveSetupAlarms(const QString& text)
{
    // The help texts are shown only while the table is filled.
    sgSetupAlarms->UnHideColumn(HelpColumn);
    // The guard hides the column again on every exit from this method, also when LoadGridFromText
    // throws.
    const auto hideHelpTexts = qScopeGuard([this] { sgSetupAlarms->HideColumn(HelpColumn); });
    LoadGridFromText(sgSetupAlarms, text);
}

// The setup table keeps its contents.
void TAlarmsPanel::clearInstrumentViews() { clearGridCells(sgCurrentAlarms); }

bool TAlarmsPanel::alarmsFocused() const { return sgCurrentAlarms->hasFocus(); }

void TAlarmsPanel::ResetAlarm(bool all)
{
    // An empty cell in column 0 of row 1 means the list holds no alarm, so neither kind of reset
    // is sent.
    if (sgCurrentAlarms->Cells(0, 1).isEmpty())
        return;
    if (all) {
        context().session->SendRequest(rn::ResetAlarm, rn::All);
        return;
    }
    const int row = sgCurrentAlarms->Row();
    if (sgCurrentAlarms->Cells(0, row).isEmpty())
        return;
    // The selected grid row number is the request's argument: with row 3 selected, the request
    // carries "3".
    context().session->SendRequest(rn::ResetAlarm, QString::number(row));
}

void TAlarmsPanel::sgCurrentAlarmsGridHint(int row, int, QString& title, QString& hint) const
{
    alarmRowHint(sgCurrentAlarms, sgSetupAlarms, row, title, hint);
}
