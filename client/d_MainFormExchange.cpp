// The main window's side of the resource exchange with the instrument
// server: what each received resource does, the method countdown, the
// instrument selector and the requests.
#include "d_MainFormUnit.h"

#include "ClientStatusBar.h"
#include "ClockText.h"
#include "MethodTime.h"
#include "ResourceNames.h"
#include "StatusImages.h"
#include "panels/AlarmsPanel.h"

#include "ui/DefaultHandler.h"

#include "core/Exception.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

// Method time, instrument status and the global alarm are shown directly. Tables, charts and files
// go through showReceived, so a platform::Exception while showing one is logged under its name and
// dropped.
void TfrmMain::observeReceipt()
{
    connect(session_, &TClientSession::methodTimeReceived, this, &TfrmMain::receiveMethodTime);
    connect(session_, &TClientSession::instrumentStatusReceived, this, &TfrmMain::receiveInstStatus);
    connect(session_, &TClientSession::globalAlarmReceived, this, &TfrmMain::receiveGlobalAlarm);
    connect(session_, &TClientSession::tableReceived, this, [this](const QString& name, const QString& text) {
        // Capturing by reference is fine because showReceived runs the lambda before the slot
        // returns.
        showReceived(name, [&] { receiveTableText(name, text); });
    });
    connect(session_, &TClientSession::chartReceived, this,
        [this](const QString& name, const charts::ChartDocument& chart) {
            showReceived(name, [&] { receiveChart(name, chart); });
        });
    connect(session_, &TClientSession::fileReceived, this, [this](const QString& name, const QByteArray& content) {
        showReceived(name, [&] { reportFileReceived(name, content); });
    });
}

// Only platform::Exception is caught here; the resource is lost and the log line names it.
void TfrmMain::showReceived(const QString& name, const std::function<void()>& show)
{
    try {
        show();
    } catch (const platform::Exception& e) {
        Log(QStringLiteral("%1 dropped: %2").arg(name, e.message()));
    }
}

// ---- status values ------------------------------------------------------

void TfrmMain::receiveMethodTime(const TMethodTime& methodTime)
{
    // The timer stops first, so a new method time restarts the countdown from the new deadline
    // instead of running on against the old one.
    methodCountdown->stop();
    const QDateTime now = QDateTime::currentDateTime();
    // The deadline is kept as a wall-clock time: 90 seconds received at 10:00:00 gives a deadline
    // of 10:01:30.
    MthTimeOut = now.addSecs(methodTime.seconds);
    StatusBarPro1->setPanelText(TClientStatusBar::Countdown, SecondsToTimeStr(int(secondsBetween(MthTimeOut, now))));
    StatusBarPro1->setPanelText(TClientStatusBar::Status, methodTime.method);
    // Zero or negative seconds leave the timer stopped, with only the first value shown.
    if (methodTime.seconds > 0)
        methodCountdown->start();
}

// Each tick recomputes the remaining time from the clock instead of counting down, so late or
// missed ticks do not make it drift.
void TfrmMain::methodCountdownTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    StatusBarPro1->setPanelText(TClientStatusBar::Countdown, SecondsToTimeStr(int(secondsBetween(MthTimeOut, now))));
    // The timer stops on the first tick after the deadline has passed.
    if (now > MthTimeOut)
        methodCountdown->stop();
}

// Only the three sequence texts below stop the countdown and reset it to zeros; any other status
// text is only shown.
void TfrmMain::receiveInstStatus(const QString& text)
{
    StatusBarPro1->setPanelText(TClientStatusBar::Status, text);
    if (text == QLatin1String("Sequence Stopped") || text == QLatin1String("Sequence Aborted")
        || text == QLatin1String("Sequence Paused")) {
        methodCountdown->stop();
        StatusBarPro1->setPanelText(TClientStatusBar::Countdown, QStringLiteral("00:00:00"));
    }
}

void TfrmMain::receiveGlobalAlarm(bool raised)
{
    StatusBarPro1->setPanelImage(TClientStatusBar::GlobalAlarm, raised ? siRedLamp : siGreenLamp);
}

// ---- tables and charts --------------------------------------------------

// Each goes to the panel that shows it.
void TfrmMain::receiveTableText(const QString& name, const QString& text)
{
    // The first panel whose showTable returns true takes the table and the rest are not asked; a
    // table no panel accepts is dropped without notice.
    for (const TDockedPanel& panel : panels_)
        if (panel.contents->showTable(name, text))
            return;
}

void TfrmMain::receiveChart(const QString& name, const charts::ChartDocument& chart)
{
    for (const TDockedPanel& panel : panels_)
        if (panel.contents->showChart(name, chart))
            return;
}

// ---- requests -----------------------------------------------------------

void TfrmMain::sendRequest(const QString& name, const QString& value) { session_->SendRequest(name, value); }

void TfrmMain::btnRequestDataRefreshClick() { sendRequest(rn::Refresh, rn::All); }

// The action's data is the request value set for it in createActionMenu.
void TfrmMain::ActionClick(QAction* item) { sendRequest(rn::Action, item->data().toString()); }

// Reset Alarm is checked each time the action menu is about to show, and enabled only while the
// alarms panel has focus.
void TfrmMain::PopupActionMenuPopup() { ResetAlarm1->setEnabled(alarms_->alarmsFocused()); }

void TfrmMain::ResetAlarm1Click(bool all) { alarms_->ResetAlarm(all); }

// The clicked panel's text is what is passed to SwitchInstrument.
void TfrmMain::StatusBarPro1Panels4Click(int panel) { session_->SwitchInstrument(StatusBarPro1->panel(panel).Text); }
