#include "ResultViewer.h"

#include "OpenedSheet.h"
#include "SaveRules.h"
#include "TabrixLogic.h"

#include "base/XlsMessages.h"
#include "import/GridExcelIO.h"

#include "core/Exception.h"
#include "grid/GridBook.h"
#include "grid/SheetSizing.h"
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

ResultViewer::ResultViewer(platform::GridBook& book)
    : book_(book)
    , import_(std::make_unique<xls::TGridExcelIO>())
    , openKind_(&FileKinds().front())
{
    import_->Options().ImportCellProperties = true;
}

ResultViewer::~ResultViewer() = default;

platform::GridSheet& ResultViewer::sheet() const { return book_.Current(); }

void ResultViewer::Start(const QStringList& arguments, const QString& programFolder)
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

void ResultViewer::SetUpGrid()
{
    platform::GridBook::Change change(book_);
    book_.Settings().csv.SaveFixedCells = false;
    sheet().setFixedColWidth(25);
    SetColumnHeaders();
}

bool ResultViewer::sheetHoldsData(bool orEqual) const { return SheetHoldsData(sheet(), orEqual); }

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
    {
        platform::GridBook::Change change(book_);
        book_.SetSheetName(book_.ActiveSheet(), SheetNameOfFile(FileName));
        ShapeOpenedSheet(sheet(), book_.Settings(), openKind_->header);
    }
    trace(QStringLiteral("opened %1 into sheet %2").arg(FileName).arg(book_.ActiveSheet() + 1));
}

void ResultViewer::load(const FileKind& kind, const QString& fileName)
{
    loading_ = true;
    if (onLoadBegin)
        onLoadBegin(fileName);
    const auto loaded = qScopeGuard([this] {
        loading_ = false;
        if (onLoadEnd)
            onLoadEnd();
    });
    const auto progress = [this](qint64 done, qint64 total) {
        if (onLoadProgress)
            onLoadProgress(done, total);
    };
    platform::GridBook::Change change(book_);
    kind.loader(SheetLoad{sheet(), book_.Settings(), *import_, progress}, fileName);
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

void ResultViewer::SetColumnHeaders()
{
    if (sheetHoldsData(true))
        return; // nothing changes
    platform::GridBook::Change change(book_);
    tabrix::SetColumnHeaders(sheet());
}

void ResultViewer::InsertWorksheet()
{
    platform::GridBook::Change change(book_);
    book_.SetActiveSheet(book_.AddSheet(NewSheetName(book_.SheetCount())));
}

void ResultViewer::CloseSheet()
{
    if (book_.SheetCount() > 1)
        book_.RemoveSheet(book_.ActiveSheet());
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
    platform::GridBook::Change change(book_);
    platform::GridSettings& settings = book_.Settings();
    settings.font.setFamily(name);
    settings.fixedFont.setFamily(name);
    for (int i = 0; i < book_.SheetCount(); ++i) {
        platform::GridSheet& each = *book_.Sheet(i);
        if (SheetHoldsData(each, false))
            platform::SizeColumnsToTexts(each, settings, 0, each.colCount() - 1, 0);
    }
}

void ResultViewer::SaveAs(const QString& fileName)
{
    SaveSheetAs(sheet(), book_.Settings().csv, fileName, exePath,
        [](const QString& text) { platform::DialogService::current().information(text); });
}

} // namespace tabrix
