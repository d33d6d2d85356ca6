// The main window's report and calibration requests and the received files.
#include "d_MainFormUnit.h"

#include "DatePickerDlg.h"

#include "ResourceNames.h"

#include "core/FormatSettings.h"
#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"

#include <QMenu>
#include <QToolButton>

// Current and History on the calibration menu differ only in the flag given to CalibrationClick.
// That flag picks the calibration or the library request.
void TfrmMain::createReportCommands()
{
    connect(
        btnRptRequest, &QToolButton::clicked, this, [this] { platform::runGuarded([this] { btnRptRequestClick(); }); });
    QAction* current = PopupCalMenu->addAction(QStringLiteral("Current"));
    current->setObjectName(QStringLiteral("Current1"));
    connect(current, &QAction::triggered, this, [this] { platform::runGuarded([this] { CalibrationClick(true); }); });
    QAction* history = PopupCalMenu->addAction(QStringLiteral("History"));
    history->setObjectName(QStringLiteral("History1"));
    connect(history, &QAction::triggered, this, [this] { platform::runGuarded([this] { CalibrationClick(false); }); });
}

// Nothing is sent when the dialog is cancelled.
void TfrmMain::btnRptRequestClick()
{
    TfrmDatePicker dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        requestReport(dialog.period(), dialog.formatExtension());
}

// The report's file name is taken from fileTargets_ before the request goes out; extension "dde"
// picks the DDE report request and every other extension the DAT one.
void TfrmMain::requestReport(const TReportPeriod& period, const QString& extension)
{
    const QString dates = ReportDates(period, platform::FormatSettings::system());
    RptFilename = fileTargets_.requestReport(ReportBaseName(period), extension);
    sendRequest(extension == QLatin1String("dde") ? rn::ReportDde : rn::ReportDat, dates);
}

void TfrmMain::CalibrationClick(bool current)
{
    sendRequest(current ? rn::CalibrationCal : rn::CalibrationLib, QString());
}

// Only TFileNotStored is shown here as an error box; any other platform::Exception goes on to
// showReceived, which logs and drops the file.
void TfrmMain::reportFileReceived(const QString& name, const QByteArray& content)
{
    try {
        ReceiveFileResource(
            name, content, fileTargets_, session_->instrumentTypes(), [this](const QString& line) { Log(line); });
    } catch (const TFileNotStored& failure) {
        // A report that could not be stored (a full disk, a missing folder)
        // is told to the user: nothing was kept and no viewer starts.
        platform::DialogService::current().error(failure.message());
    }
}
