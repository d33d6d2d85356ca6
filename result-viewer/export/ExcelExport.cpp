#include "ExcelExport.h"

#include "ExcelTransfer.h"
#include "OfficeAutomation.h"
#include "OfficeProcess.h"

#include "core/Exception.h"
#include "core/FormatSettings.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <optional>

namespace tabrix {

const QString kExcelServerNotFound = QStringLiteral("Excel OLE server not found");

namespace {

// The hourglass while the office works, the previous cursor back on every
// path out.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            active_ = true;
        }
    }
    ~WaitCursor()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_ = false;
};

// Waits for a started office to answer on its pipe, at most the start
// timeout (and a few seconds once the started program has ended: it may
// have handed its request to an office already running on the profile).
std::unique_ptr<OfficeAutomation> connectToStarted(OfficeProcess& process, const OfficeSettings& settings)
{
    QDeadlineTimer deadline(settings.startTimeoutMs);
    std::optional<QDeadlineTimer> afterExit;
    for (;;) {
        if (auto office = OfficeAutomation::connect(settings.pipeName))
            return office;
        if (!process.running() && !afterExit)
            afterExit = QDeadlineTimer(5000);
        if (deadline.hasExpired() || (afterExit && afterExit->hasExpired()))
            return nullptr;
        QThread::msleep(200);
    }
}

// Ends an office started for the save, by force when it does not end in time.
void quitStarted(std::unique_ptr<OfficeAutomation>& office, OfficeProcess& process, const OfficeSettings& settings)
{
    if (office)
        office->Quit();
    office.reset();
    if (!process.waitForExit(settings.quitTimeoutMs)) {
        process.kill();
        process.waitForExit(5000);
    }
}

} // namespace

void ExportToExcel(platform::TDataGrid& grid, const QString& Filename, const OfficeSettings& settings)
{
    // Nothing is started for a sheet the format cannot hold.
    const TransferArray array = TransferArrayFromGrid(grid);
    CheckFitsExcel97(array);
    // The office would make a missing folder; a spreadsheet application's
    // save fails there, and so does this one.
    const QFileInfo target(Filename);
    if (!target.absoluteDir().exists())
        throw platform::Exception(QStringLiteral("Cannot save \"%1\": the folder \"%2\" does not exist.")
                                      .arg(QDir::toNativeSeparators(target.absoluteFilePath()),
                                           QDir::toNativeSeparators(target.absolutePath())));

    WaitCursor cursor;
    if (OfficePipeOwnedByOtherUser(settings.pipeName))
        throw platform::Exception(
            QStringLiteral("The automation pipe \"%1\" was made by another user; it is not used.").arg(settings.pipeName));

    std::unique_ptr<OfficeAutomation> office = OfficeAutomation::connect(settings.pipeName);
    std::unique_ptr<OfficeProcess> started;
    if (!office) {
        started = OfficeProcess::start(settings);
        if (!started)
            throw platform::Exception(kExcelServerNotFound);
        office = connectToStarted(*started, settings);
        if (!office) {
            started->kill();
            started->waitForExit(5000);
            throw platform::Exception(kExcelServerNotFound);
        }
    }

    // An office started here is ended on every path out, a failed one too.
    try {
        const std::unique_ptr<OfficeWorkbook> workbook = office->AddWorkbook();
        if (!array.isEmpty())
            workbook->PutRange(RangeAddress(array.cols, array.rows), array, platform::FormatSettings::system());
        workbook->SaveAs(Filename);
    } catch (...) {
        if (started)
            quitStarted(office, *started, settings);
        throw;
    }
    if (started)
        quitStarted(office, *started, settings);
}

} // namespace tabrix
