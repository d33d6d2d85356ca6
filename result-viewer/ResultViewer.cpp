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
#include <optional>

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

const QString kNotEnoughMemoryToLoad = QStringLiteral("Not enough memory to load the file");
const QString kFileNotRead = QStringLiteral("The file could not be read");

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
    bool newSheet = false;
    bool loadBegan = false;
    // The grid's view is brought up to date once, after the sheet is loaded
    // and shaped (spans and sizes of a large sheet cost as much as the load).
    std::optional<platform::GridBook::Change> change;
    try {
        RefuseIfNotRegularFile(FileName);
        newSheet = sheetHoldsData(false);
        if (newSheet)
            InsertWorksheet();
        change.emplace(book_);
        loadBegan = true;
        load(FileKindOfExtension(FileName), FileName);
    } catch (...) {
        const QString message = failureMessage(std::current_exception(), FileName);
        if (loadBegan)
            settleFailedSheet(FileName, newSheet);
        change.reset();
        throw platform::Exception(OpenFailureMessage(message, FileName));
    }
    book_.SetSheetName(book_.ActiveSheet(), SheetNameOfFile(FileName));
    ShapeOpenedSheet(sheet(), book_.Settings(), openKind_->header);
    change.reset();
    trace(QStringLiteral("opened %1 into sheet %2").arg(FileName).arg(book_.ActiveSheet() + 1));
}

QString ResultViewer::failureMessage(const std::exception_ptr& failure, const QString& fileName)
{
    QString message;
    QString details; // for the trace, where it says more than the message
    try {
        std::rethrow_exception(failure);
    } catch (const xls::EExcelException& e) {
        // The box names the file; the trace keeps where in it the reader stopped.
        message = e.message();
        details = e.details();
    } catch (const platform::Exception& e) {
        message = e.message();
    } catch (const std::exception& e) {
        // A library's own text is for the log; the user is told in words.
        qWarning("Loading %s: %s", qUtf8Printable(fileName), e.what());
        message = dynamic_cast<const std::bad_alloc*>(&e) ? kNotEnoughMemoryToLoad : kFileNotRead;
    }
    trace(QStringLiteral("failed %1: %2").arg(fileName, details.isEmpty() ? message : details));
    return message;
}

void ResultViewer::settleFailedSheet(const QString& fileName, bool newSheet)
{
    // What the reader got in before it failed stays, under the file's name;
    // a sheet added for the file that holds nothing of it goes again.
    if (sheetHoldsData(false))
        book_.SetSheetName(book_.ActiveSheet(), SheetNameOfFile(fileName));
    else if (newSheet)
        book_.RemoveSheet(book_.ActiveSheet());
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
