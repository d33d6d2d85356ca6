// The main window's side of the resource exchange with the instrument
// server: what each received resource does, the method countdown, the
// instrument selector and the requests.
#include "d_MainFormUnit.h"

#include "ClockText.h"
#include "StatusBarPro.h"
#include "StatusImages.h"
#include "SystemColors.h"
#include "charts/ChartLoader.h"
#include "MethodTime.h"
#include "ResourceNames.h"
#include "tables/TableText.h"

#include "ui/DefaultHandler.h"

#include "core/Exception.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

void TfrmMain::observeReceipt()
{
    connect(session_, &TClientSession::methodTimeReceived, this, &TfrmMain::receiveMethodTime);
    connect(session_, &TClientSession::instrumentStatusReceived, this, &TfrmMain::receiveInstStatus);
    connect(session_, &TClientSession::globalAlarmReceived, this, &TfrmMain::receiveGlobalAlarm);
    connect(session_, &TClientSession::tableReceived, this, [this](const QString& name, const QString& text) {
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
    methodCountdown->stop();
    const QDateTime now = QDateTime::currentDateTime();
    MthTimeOut = now.addSecs(methodTime.seconds);
    StatusBarPro1->setPanelText(2, SecondsToTimeStr(int(secondsBetween(MthTimeOut, now))));
    StatusBarPro1->setPanelText(3, methodTime.method);
    if (methodTime.seconds > 0)
        methodCountdown->start();
}

void TfrmMain::methodCountdownTimer()
{
    const QDateTime now = QDateTime::currentDateTime();
    StatusBarPro1->setPanelText(2, SecondsToTimeStr(int(secondsBetween(MthTimeOut, now))));
    if (now > MthTimeOut)
        methodCountdown->stop();
}

void TfrmMain::receiveInstStatus(const QString& text)
{
    StatusBarPro1->setPanelText(3, text);
    if (text == QLatin1String("Sequence Stopped") || text == QLatin1String("Sequence Aborted")
        || text == QLatin1String("Sequence Paused")) {
        methodCountdown->stop();
        StatusBarPro1->setPanelText(2, QStringLiteral("00:00:00"));
    }
}

void TfrmMain::receiveGlobalAlarm(bool raised) { StatusBarPro1->setPanelImage(1, raised ? siRedLamp : siGreenLamp); }

// ---- tables and charts --------------------------------------------------

void TfrmMain::receiveTableText(const QString& name, const QString& text)
{
    if (name == rn::ReceivedSequence)
        receiveTable(*sequenceEdit_, name, text);
    else if (name == rn::ScheduledCal)
        receiveTable(*scheduledCalEdit_, name, text);
    else if (name == rn::ScheduledMaint)
        receiveTable(*scheduledMaintEdit_, name, text);
    else if (name == rn::Alarms)
        LoadGridFromText(sgCurrentAlarms, text);
    else if (name == rn::AlarmsSetup)
        receiveSetupAlarms(text);
    else if (name == rn::InstrumentTest)
        LoadGridFromText(sgInstrumentTest, text);
}

void TfrmMain::receiveTable(TGridEditCycle& cycle, const QString& name, const QString& text)
{
    if (cycle.TableArrived(text))
        Log(QStringLiteral("%1 held until the edit of its table ends").arg(name));
}

void TfrmMain::receiveSetupAlarms(const QString& text)
{
    // Column 9 holds the help texts; it is shown only while it is filled.
    sgSetupAlarms->UnHideColumn(9);
    const auto hideHelpTexts = qScopeGuard([this] { sgSetupAlarms->HideColumn(9); });
    LoadGridFromText(sgSetupAlarms, text);
}

void TfrmMain::receiveChart(const QString& name, const charts::ChartDocument& chart)
{
    QChartView* view = name == rn::SignalChart ? chartSignalAnalyser : chartResultAnalyser;
    loadChart(view->chart(), chart);
    view->update();
}

// ---- requests -----------------------------------------------------------

void TfrmMain::sendRequest(const QString& name, const QString& value) { session_->SendRequest(name, value); }

void TfrmMain::btnRequestDataRefreshClick() { sendRequest(rn::Refresh, rn::All); }

void TfrmMain::ActionClick(QAction* item) { sendRequest(rn::Action, item->data().toString()); }

void TfrmMain::PopupActionMenuPopup() { ResetAlarm1->setEnabled(sgCurrentAlarms->hasFocus()); }

void TfrmMain::ResetAlarm1Click(bool all)
{
    if (sgCurrentAlarms->Cells(0, 1).isEmpty())
        return;
    if (all) {
        sendRequest(rn::ResetAlarm, rn::All);
        return;
    }
    const int row = sgCurrentAlarms->Row();
    if (sgCurrentAlarms->Cells(0, row).isEmpty())
        return;
    sendRequest(rn::ResetAlarm, QString::number(row));
}

void TfrmMain::StatusBarPro1Panels4Click(int panel) { session_->SwitchInstrument(StatusBarPro1->panel(panel).Text); }
