// The main window's side of the resource exchange with the instrument
// server: what each received resource does, the method countdown, the
// instrument selector and the requests.
#include "d_MainFormUnit.h"

#include "ClockText.h"
#include "Delay.h"
#include "StatusBarPro.h"
#include "StatusImages.h"
#include "SystemColors.h"
#include "charts/ChartLoader.h"
#include "GreaterSplit.h"
#include "MethodTime.h"
#include "ResourceNames.h"
#include "tables/TableText.h"

#include "ui/DefaultHandler.h"

#include "tethering/TetheringAppProfile.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

using tethering::TRemoteResource;

void TfrmMain::registerResourceHandlers()
{
    using enum TResourceForm;
    auto text = [this](void (TfrmMain::*handler)(const QString&)) {
        return [this, handler](const TRemoteResource& r) { (this->*handler)(resourceText(r)); };
    };
    receipt_.on(rn::DateTime, Text, [this](const TRemoteResource& r) { Log(resourceText(r)); });
    receipt_.on(rn::MthTime, Text, text(&TfrmMain::receiveMethodTime));
    receipt_.on(rn::InstStatus, Text, text(&TfrmMain::receiveInstStatus));
    receipt_.on(rn::GlobalAlarm, Text, text(&TfrmMain::receiveGlobalAlarm));
    receipt_.on(rn::InstrumentType, Text, text(&TfrmMain::receiveInstrumentType));
    receipt_.on(rn::ViewInst, Text, [this](const TRemoteResource& r) { Log(resourceText(r)); });
    // The sequence goes through a string list: a byte-order mark selects the
    // encoding, else it is in the ANSI code page.
    receipt_.on(rn::ReceivedSequence, Stream, [this](const TRemoteResource& r) {
        receiveTable(*sequenceEdit_, rn::ReceivedSequence, decodeTableStream(r.StreamValue));
    });
    receipt_.on(rn::Alarms, Stream, [this](const TRemoteResource& r) { LoadGridFromText(sgCurrentAlarms, resourceText(r)); });
    receipt_.on(rn::AlarmsSetup, Stream, text(&TfrmMain::receiveSetupAlarms));
    receipt_.on(rn::ScheduledCal, Stream, [this](const TRemoteResource& r) {
        receiveTable(*scheduledCalEdit_, rn::ScheduledCal, resourceText(r));
    });
    receipt_.on(rn::ScheduledMaint, Stream, [this](const TRemoteResource& r) {
        receiveTable(*scheduledMaintEdit_, rn::ScheduledMaint, resourceText(r));
    });
    receipt_.on(rn::InstrumentTest, Stream, [this](const TRemoteResource& r) { LoadGridFromText(sgInstrumentTest, resourceText(r)); });
    receipt_.on(rn::SignalChart, Stream, [this](const TRemoteResource& r) { receiveChart(chartSignalAnalyser, r.StreamValue); });
    receipt_.on(rn::ResultChart, Stream, [this](const TRemoteResource& r) { receiveChart(chartResultAnalyser, r.StreamValue); });
    for (const QString& file : {rn::ReportDat, rn::ReportDde, rn::ReportPdf, rn::CalibrationLib, rn::CalibrationCal})
        receipt_.on(file, Stream, [this](const TRemoteResource& r) { ReportFileReceived(r.Hint, r.StreamValue); });
    receipt_.on(rn::ServerReset, Text, [this](const TRemoteResource&) { ServerReset = true; });
}

void TfrmMain::tapClientProfileResourceReceived(const TRemoteResource& resource)
{
    Log(resource.Hint);
    receipt_.receive(resource);
}

// ---- status values ------------------------------------------------------

void TfrmMain::receiveMethodTime(const QString& text)
{
    const std::optional<TMethodTime> methodTime = parseMethodTime(text);
    if (!methodTime) {
        Log(QStringLiteral("Method Timeout: Error in number of seconds"));
        return;
    }
    methodCountdown->stop();
    const QDateTime now = QDateTime::currentDateTime();
    MthTimeOut = now.addSecs(methodTime->seconds);
    StatusBarPro1->setPanelText(2, SecondsToTimeStr(int(secondsBetween(MthTimeOut, now))));
    StatusBarPro1->setPanelText(3, methodTime->method);
    if (methodTime->seconds > 0)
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

void TfrmMain::receiveGlobalAlarm(const QString& text)
{
    if (text == QLatin1String("0"))
        StatusBarPro1->setPanelImage(1, siGreenLamp);
    else if (text == QLatin1String("1"))
        StatusBarPro1->setPanelImage(1, siRedLamp);
}

void TfrmMain::receiveInstrumentType(const QString& text)
{
    InstType = splitAtGreater(text);
    Log(QStringLiteral("Intrument Type: ") + InstType.value(0));
    if (InstType.size() == 2) {
        Log(QStringLiteral("Intrument 2 Type: ") + InstType.at(1));
        ShowInstrumentPanels(true);
    }
}

// ---- tables and charts --------------------------------------------------

void TfrmMain::receiveTable(TGridEditCycle& cycle, const QString& name, const QString& text)
{
    if (cycle.TableArrived(text))
        Log(QStringLiteral("%1 held until the edit of its table ends").arg(name));
}

void TfrmMain::receiveSetupAlarms(const QString& text)
{
    // Column 9 holds the help texts; it is shown only while it is filled.
    sgSetupAlarms->UnHideColumn(9);
    try {
        LoadGridFromText(sgSetupAlarms, text);
    } catch (...) {
        sgSetupAlarms->HideColumn(9);
        throw;
    }
    sgSetupAlarms->HideColumn(9);
}

void TfrmMain::receiveChart(QChartView* view, const QByteArray& stream)
{
    loadChartFromStream(view->chart(), stream);
    view->update();
}

// ---- requests -----------------------------------------------------------

void TfrmMain::sendRequest(const QString& name, const QString& value)
{
    tapClientProfile->SendString(ARemoteProfile, name, value);
}

void TfrmMain::btnRequestDataRefreshClick()
{
    sendRequest(rn::Refresh, rn::All);
}

void TfrmMain::ActionClick(QAction* item)
{
    sendRequest(rn::Action, item->data().toString());
}

void TfrmMain::PopupActionMenuPopup()
{
    ResetAlarm1->setEnabled(sgCurrentAlarms->hasFocus());
}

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

void TfrmMain::StatusBarPro1Panels4Click(int panel)
{
    if (!SrvConnected || StatusBarPro1->panel(panel).Text == QString::number(ViewInst))
        return;
    showHourglass();
    ViewInst ^= XORMask;
    sendRequest(rn::ViewInst, QString::number(ViewInst));
    Delay(0, 500);
    sendRequest(rn::Refresh, rn::All);
    StatusBarPro1->setPanelColor(ViewInst + 3, clHighlight());
    StatusBarPro1->setPanelColor(6 - ViewInst, clActiveCaption());
    restoreDefaultCursor();
}
