#include "ExcelExport.h"

#include "ExcelTransfer.h"
#include "OfficeAutomation.h"
#include "OfficeLockFile.h"
#include "OfficeModule.h"
#include "OfficeProcess.h"
#include "SaveFailure.h"

#include "core/Exception.h"
#include "core/PumpingWait.h"
#include "core/FormatSettings.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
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
        if (auto office = OfficeAutomation::connect(settings.pipeName, settings.callTimeoutMs))
            return office;
        if (!process.running() && !afterExit)
            afterExit = QDeadlineTimer(5000);
        if (deadline.hasExpired() || (afterExit && afterExit->hasExpired()))
            return nullptr;
        platform::pumpingWait(200, QEventLoop::ExcludeUserInputEvents);
    }
}

// An office started for the save: ended when the save is over, on every
// path out; told to quit when it answers, by force when it does not.
class StartedOffice {
public:
    StartedOffice(std::unique_ptr<OfficeProcess> process, const OfficeSettings& settings)
        : process_(std::move(process))
        , settings_(settings)
    {
    }
    ~StartedOffice()
    {
        if (office_) {
            try {
                office_->Quit();
            } catch (const platform::Exception&) {
                // ended by force below
            }
            office_ = nullptr;
        }
        if (!process_->waitForExit(settings_.quitTimeoutMs))
            kill();
    }
    StartedOffice(const StartedOffice&) = delete;
    StartedOffice& operator=(const StartedOffice&) = delete;

    OfficeProcess& process() { return *process_; }
    // The connection to quit it through at the end.
    void quitThrough(OfficeAutomation* office) { office_ = office; }
    void kill()
    {
        office_ = nullptr;
        process_->kill();
        process_->waitForExit(5000);
    }

private:
    std::unique_ptr<OfficeProcess> process_;
    const OfficeSettings& settings_;
    OfficeAutomation* office_ = nullptr;
};

// Room the workbook needs on the disk, generously: each text in UTF-16 with
// the overhead of a cell, and the workbook's own records.
qint64 bytesNeeded(const TransferArray& array)
{
    qint64 bytes = 64 * 1024;
    for (const QString& text : array.cells)
        bytes += 2 * qint64(text.size()) + 16;
    return bytes;
}

// Removes a lock file that an ended office of this user left beside the
// file; the office would refuse to save over it for ever.
void removeLockOfEndedOffice(const QString& path, const SaveNotice& notice)
{
    const std::optional<OfficeLock> lock = ReadOfficeLock(path);
    if (!lock || !LeftByEndedOfficeOfThisUser(*lock, path) || !QFile::remove(lock->path))
        return;
    if (notice)
        notice(QStringLiteral("\"%1\" was still locked by an office of yours that is no longer running; "
                              "the lock is removed and the save goes ahead.")
                   .arg(QDir::toNativeSeparators(path)));
}

} // namespace

void ExportToExcel(const platform::GridSheet& sheet, const platform::TCsvOptions& options, const QString& Filename,
    const OfficeSettings& settings, bool withHeaderRow, const SaveNotice& notice)
{
    // Nothing is started for a sheet the format cannot hold.
    const TransferArray array = TransferArrayFromGrid(sheet, options, withHeaderRow);
    CheckFitsExcel97(array);
    // The office would make a missing folder; a spreadsheet application's
    // save fails there, and so does this one.
    const QFileInfo target(Filename);
    if (!target.absoluteDir().exists())
        throw platform::Exception(QStringLiteral("Cannot save \"%1\": the folder \"%2\" does not exist.")
                                      .arg(QDir::toNativeSeparators(target.absoluteFilePath()),
                                          QDir::toNativeSeparators(target.absolutePath())));
    const QString path = target.absoluteFilePath();

    // Without the module no office can be reached: none is started.
    if (!OfficeModuleLoads())
        throw platform::Exception(kExcelServerNotFound);
    if (OfficePipeOwnedByOtherUser(settings.pipeName))
        throw platform::Exception(QStringLiteral("The automation pipe \"%1\" was made by another user; it is not used.")
                                      .arg(settings.pipeName));
    removeLockOfEndedOffice(path, notice);
    WaitCursor cursor;

    std::unique_ptr<OfficeAutomation> office;
    std::optional<StartedOffice> started;
    try {
        office = OfficeAutomation::connect(settings.pipeName, settings.callTimeoutMs);
        if (!office) {
            std::unique_ptr<OfficeProcess> process = OfficeProcess::start(settings);
            if (!process)
                throw platform::Exception(kExcelServerNotFound);
            started.emplace(std::move(process), settings);
            office = connectToStarted(started->process(), settings);
            if (!office) {
                started->kill();
                throw platform::Exception(kExcelServerNotFound);
            }
            started->quitThrough(office.get());
        }

        const std::unique_ptr<OfficeWorkbook> workbook = office->AddWorkbook();
        if (!array.isEmpty())
            workbook->PutRange(RangeAddress(array.cols, array.rows), array, platform::FormatSettings::system());
        const bool lockedBefore = QFileInfo::exists(OfficeLockPath(path));
        try {
            workbook->SaveAs(Filename);
        } catch (const OfficeFailure&) {
            // A lock file that the failed store left (the office makes it
            // first, an empty one on a full disk) would stand in the way of
            // the next save.
            if (!lockedBefore && QFileInfo::exists(OfficeLockPath(path)) && !DocumentHeldOpen(path))
                QFile::remove(OfficeLockPath(path));
            // The office's own report is a code; the file system often tells why.
            const QString reason = SaveFailureReason(path, bytesNeeded(array));
            if (reason.isEmpty())
                throw;
            throw platform::Exception(
                QStringLiteral("Cannot save \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason));
        }
        // An office started for the save keeps nothing open: a document left
        // open would leave its lock file beside the workbook.
        if (started)
            workbook->Close();
    } catch (const OfficeDidNotAnswer&) {
        // The connection is dropped; an office started here is ended.
        if (started)
            started->kill();
        throw platform::Exception(
            QStringLiteral("Cannot save \"%1\": the office did not answer").arg(QDir::toNativeSeparators(path)));
    } catch (const OfficeFailure& failure) {
        // The office's own text is for the log; the user is told in words.
        qWarning("Saving %s: %s", qUtf8Printable(path), failure.what());
        throw platform::Exception(QStringLiteral("Cannot save \"%1\": the office could not store the workbook.")
                                      .arg(QDir::toNativeSeparators(path)));
    }
}

} // namespace tabrix
