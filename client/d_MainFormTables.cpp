// The main window's side of the instrument tables: the edit cycles of the
// three editable tables, sending them, the sequence's colours and the alarm
// hints.
#include "d_MainFormUnit.h"

#include "ResourceNames.h"
#include "tables/AlarmHelp.h"
#include "tables/TableText.h"

#include "ui/Contrast.h"
#include "ui/DefaultHandler.h"

#include <QScopeGuard>
#include <QToolButton>

namespace {

// The columns each edit cycle is made with; the sequence's column is also the only one sent back.
constexpr int ScheduledCalEditColumn = 3;
constexpr int ScheduledMaintEditColumn = 6;
constexpr int SequenceEditColumn = 2;

} // namespace

// Each editable grid gets an edit cycle on its sheet and edit column, and a view from showInGrid.
// It also gets Edit, Apply and Undo buttons whose handlers run inside platform::runGuarded.
void TfrmMain::createEditCycles()
{
    scheduledCalEdit_ = std::make_unique<TGridEditCycle>(sgScheduledCal->Sheet(), ScheduledCalEditColumn, radopt);
    scheduledMaintEdit_ = std::make_unique<TGridEditCycle>(sgScheduledMaint->Sheet(), ScheduledMaintEditColumn, radopt);
    sequenceEdit_ = std::make_unique<TGridEditCycle>(sgSequence->Sheet(), SequenceEditColumn, radopt);
    scheduledCalView_ = showInGrid(*scheduledCalEdit_, sgScheduledCal);
    scheduledMaintView_ = showInGrid(*scheduledMaintEdit_, sgScheduledMaint);
    sequenceView_ = showInGrid(*sequenceEdit_, sgSequence);
    // The sequence grid asks for each cell's style through this callback, and the current alarms
    // grid asks for its hints through the next one.
    sgSequence->OnGetCellColor
        = [this](int row, int col, platform::TCellDrawStyle& style) { sgSequenceGetCellColor(row, col, style); };
    sgCurrentAlarms->OnGridHint
        = [this](int row, int col, QString& title, QString& hint) { sgCurrentAlarmsGridHint(row, col, title, hint); };

    auto click = [this](QToolButton* button, void (TfrmMain::*handler)()) {
        connect(button, &QToolButton::clicked, this,
            [this, handler] { platform::runGuarded([this, handler] { (this->*handler)(); }); });
    };
    click(btnEditCalSch, &TfrmMain::btnEditCalSchClick);
    click(btnEditMaintSch, &TfrmMain::btnEditMaintSchClick);
    click(btnEditSequence, &TfrmMain::btnEditSequenceClick);
    click(btnApplyEditCS, &TfrmMain::btnApplyEditCSClick);
    click(btnApplyEditMS, &TfrmMain::btnApplyEditMSClick);
    click(btnApplyEditSQ, &TfrmMain::btnApplyEditSQClick);
    click(btnUndoEditCS, &TfrmMain::btnUndoEditCSClick);
    click(btnUndoEditMS, &TfrmMain::btnUndoEditMSClick);
    click(btnUndoEditSQ, &TfrmMain::btnUndoEditSQClick);
}

// Sends the whole grid as a stream under the resource name.
void TfrmMain::SendGrid(TInstrumentGrid* grid, const QString& name)
{
    session_->SendStream(name, SaveGridToStream(grid));
}

// Sends only one column of the grid, as the sequence's Apply does with its edit column.
void TfrmMain::SendGridColumn(TInstrumentGrid* grid, const QString& name, int col)
{
    session_->SendStream(name, SaveGridColToStream(grid, col));
}

// The buttons switch to editing only when the cycle's Edit returns true; otherwise they stay as
// they were.
void TfrmMain::editTable(TGridEditCycle& cycle, const TEditBar& bar)
{
    if (!cycle.Edit())
        return;
    bar.edit->setEnabled(false);
    bar.apply->setEnabled(true);
    bar.undo->setEnabled(true);
}

// Does nothing unless the cycle is editing, so a second Apply or Undo click has no effect.
void TfrmMain::endEdit(TGridEditCycle& cycle, const TEditBar& bar, const std::function<void()>& end)
{
    if (!cycle.isEditing())
        return;
    // The buttons return to viewing also when loading fails.
    const auto viewing = qScopeGuard([&] {
        // Edit comes back only while a server is connected; Apply and Undo are always disabled
        // again.
        bar.edit->setEnabled(session_->isServerConnected());
        bar.apply->setEnabled(false);
        bar.undo->setEnabled(false);
    });
    // The scope guard runs after end(), even when end() throws, so the bar leaves the editing
    // state either way.
    end();
}

void TfrmMain::btnEditCalSchClick() { editTable(*scheduledCalEdit_, {btnEditCalSch, btnApplyEditCS, btnUndoEditCS}); }

void TfrmMain::btnEditMaintSchClick()
{
    editTable(*scheduledMaintEdit_, {btnEditMaintSch, btnApplyEditMS, btnUndoEditMS});
}

void TfrmMain::btnEditSequenceClick() { editTable(*sequenceEdit_, {btnEditSequence, btnApplyEditSQ, btnUndoEditSQ}); }

void TfrmMain::btnApplyEditCSClick()
{
    // The cycle's Apply is given the send step: the scheduled calibration grid goes out whole.
    endEdit(*scheduledCalEdit_, {btnEditCalSch, btnApplyEditCS, btnUndoEditCS},
        [this] { scheduledCalEdit_->Apply([this] { SendGrid(sgScheduledCal, rn::ScheduledCal); }); });
}

void TfrmMain::btnApplyEditMSClick()
{
    endEdit(*scheduledMaintEdit_, {btnEditMaintSch, btnApplyEditMS, btnUndoEditMS},
        [this] { scheduledMaintEdit_->Apply([this] { SendGrid(sgScheduledMaint, rn::ScheduledMaint); }); });
}

void TfrmMain::btnApplyEditSQClick()
{
    endEdit(*sequenceEdit_, {btnEditSequence, btnApplyEditSQ, btnUndoEditSQ},
        [this] { sequenceEdit_->Apply([this] { SendGridColumn(sgSequence, rn::SentSequence, SequenceEditColumn); }); });
}

void TfrmMain::btnUndoEditCSClick()
{
    endEdit(*scheduledCalEdit_, {btnEditCalSch, btnApplyEditCS, btnUndoEditCS}, [this] { scheduledCalEdit_->Undo(); });
}

void TfrmMain::btnUndoEditMSClick()
{
    endEdit(*scheduledMaintEdit_, {btnEditMaintSch, btnApplyEditMS, btnUndoEditMS},
        [this] { scheduledMaintEdit_->Undo(); });
}

void TfrmMain::btnUndoEditSQClick()
{
    endEdit(*sequenceEdit_, {btnEditSequence, btnApplyEditSQ, btnUndoEditSQ}, [this] { sequenceEdit_->Undo(); });
}

// Row 0 keeps its style, and in every other row columns 5 and 9 are drawn bold.
void TfrmMain::sgSequenceGetCellColor(int row, int col, platform::TCellDrawStyle& style) const
{
    if (row > 0 && (col == 5 || col == 9)) {
        style.font.setBold(true);
        // Blue, made lighter where a dark look would swallow it.
        style.fontColor = platform::legibleOn(Qt::blue, style.background);
    }
}

// The column is ignored: the hint depends only on the row of the current alarms, looked up with
// the setup alarms grid.
void TfrmMain::sgCurrentAlarmsGridHint(int row, int, QString& title, QString& hint) const
{
    alarmRowHint(sgCurrentAlarms, sgSetupAlarms, row, title, hint);
}
