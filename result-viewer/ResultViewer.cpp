#include "ResultViewer.h"

#include "OpenedSheet.h"
#include "SaveRules.h"
#include "TabrixLogic.h"

#include "base/XlsMessages.h"
#include "import/GridExcelIO.h"

#include "core/Exception.h"
#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"
#include "ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace tabrix {

namespace {

// When SUITE_TRACE_FILE names a file, the viewer notes there what it opened
// and received, one line each, so that a test or a demonstration driving the
// program from outside can follow it.
void trace(const QString& line)
{
    const QString path = qEnvironmentVariable("SUITE_TRACE_FILE");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + u'\n').toUtf8());
}

} // namespace

ResultViewer::ResultViewer(platform::TGridWorkbook& workbook)
    : workbook_(workbook)
    , import_(std::make_unique<xls::TGridExcelIO>())
    , openKind_(&FileKinds().front())
{
    import_->Options().ImportCellProperties = true;
}

ResultViewer::~ResultViewer() = default;

platform::TDataGrid& ResultViewer::grid() const { return *workbook_.Grid(); }

void ResultViewer::FormCreate(const QStringList& arguments, const QString& programFolder)
{
    exePath = programFolder;
    if (!exePath.isEmpty() && !exePath.endsWith(u'/'))
        exePath += u'/';
    const QString results = exePath + QStringLiteral("Results/DDE");
    const bool haveResults = QFileInfo(results).isDir();
    openInitialDir = haveResults ? results : QString();
    fileListFolder = haveResults ? results : QDir::currentPath();

    const CommandLine line = ParseCommandLine(arguments);
    for (int i = 0; i < line.beeps; ++i)
        platform::DialogService::current().beep();
    exitRequested_ = line.exit;
    fileToOpen = line.fileToOpen;
}

void ResultViewer::FormShow()
{
    grid().CsvOptions().SaveFixedCells = false;
    grid().SetFixedColWidth(25);
    SetColumnHeaders();
}

bool ResultViewer::sheetHoldsData(bool orEqual) const { return SheetHoldsData(grid(), orEqual); }

void ResultViewer::OpenResultFile(const QString& FileName)
{
    if (loading_ || !pendingFiles_.isEmpty())
        pendingFiles_ << FileName;
    else
        openNow(FileName);
}

void ResultViewer::openNow(const QString& FileName)
{
    if (sheetHoldsData(false))
        InsertWorksheet();
    // The grid's view is brought up to date once, after the sheet is loaded
    // and shaped (spans and sizes of a large sheet cost as much as the load).
    platform::TDataGrid& shown = grid();
    shown.BeginUpdate();
    const auto refreshed = qScopeGuard([&shown] { shown.EndUpdate(); });
    const FileKind& kind = FileKindOfExtension(FileName);
    try {
        load(kind, FileName);
    } catch (const xls::EExcelException& e) {
        // The box names the file; the trace keeps where in it the reader stopped.
        trace(QStringLiteral("failed %1: %2").arg(FileName, e.details()));
        throw platform::Exception(OpenFailureMessage(e.message(), FileName));
    } catch (const platform::Exception& e) {
        throw platform::Exception(OpenFailureMessage(e.message(), FileName));
    } catch (const std::exception& e) {
        throw platform::Exception(OpenFailureMessage(QString::fromLocal8Bit(e.what()), FileName));
    }
    workbook_.SetSheetName(workbook_.ActiveSheet(), SheetNameOfFile(FileName));
    ShapeOpenedSheet(grid(), openKind_->header);
    trace(QStringLiteral("opened %1 into sheet %2").arg(FileName).arg(workbook_.ActiveSheet() + 1));
}

void ResultViewer::load(const FileKind& kind, const QString& fileName)
{
    loading_ = true;
    if (onLoadBegin)
        onLoadBegin(fileName);
    grid().OnLoadProgress = [this](qint64 done, qint64 total) {
        if (onLoadProgress)
            onLoadProgress(done, total);
    };
    const auto loaded = qScopeGuard([this] {
        grid().OnLoadProgress = nullptr;
        loading_ = false;
        if (onLoadEnd)
            onLoadEnd();
    });
    kind.loader(SheetLoad{grid(), *import_}, fileName);
}

void ResultViewer::OpenPendingFiles()
{
    if (loading_)
        return;
    while (!pendingFiles_.isEmpty()) {
        const QString file = pendingFiles_.takeFirst();
        try {
            openNow(file);
        } catch (...) {
            pendingFiles_.clear();
            throw;
        }
    }
}

void ResultViewer::OpenHandedOverFiles(const QString& text)
{
    trace(QStringLiteral("received \"%1\"").arg(text));
    for (const QString& path : HandedOverPaths(text))
        OpenResultFile(path);
}

void ResultViewer::SetColumnHeaders() { tabrix::SetColumnHeaders(grid()); }

void ResultViewer::InsertWorksheet()
{
    workbook_.SetActiveSheet(workbook_.AddSheet(NewSheetName(workbook_.SheetCount())));
}

void ResultViewer::CloseSheet()
{
    if (workbook_.SheetCount() > 1)
        workbook_.RemoveSheet(workbook_.ActiveSheet());
}

void ResultViewer::setOpenFilter(const QString& filter)
{
    if (const FileKind* kind = KindOfOpenFilter(filter))
        openKind_ = kind;
}

void ResultViewer::SetFontName(const QString& name)
{
    // The font is the grid's, for every sheet: each sheet that holds data
    // gets its columns sized again, as after its load.
    grid().SetFontName(name);
    const int active = workbook_.ActiveSheet();
    for (int i = 0; i < workbook_.SheetCount(); ++i) {
        workbook_.SetActiveSheet(i);
        if (sheetHoldsData(false))
            grid().AutoSizeColumns(true, 0);
    }
    workbook_.SetActiveSheet(active);
}

void ResultViewer::SaveAs(const QString& fileName)
{
    SaveSheetAs(
        grid(), fileName, exePath, [](const QString& text) { platform::DialogService::current().information(text); });
}

} // namespace tabrix
