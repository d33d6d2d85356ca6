#include "UnitTabrix.h"

#include "FileKinds.h"
#include "TabrixDialogs.h"
#include "ToolPanelTab.h"
#include "UnitPrintSetup.h"
#include "LoadProgress.h"
#include "asprev.h"

#include "core/IniFile.h"
#include "core/PumpingWait.h"
#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"
#include "instance/SingleInstance.h"
#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

namespace tabrix {

using platform::runGuarded;

namespace {

const QString kSidePanelSettings = QStringLiteral("Config.ini");

// How long the file of the command line waits at most for the window to
// come on the screen.
constexpr int kStartFileLatestMs = 1000;

} // namespace

TfrmTabrix::TfrmTabrix(const TabrixStart& start, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmTabrix"));
    setWindowTitle(QStringLiteral("DDE, CSV and XLS File Viewer"));
    resize(863, 630);
    buildWidgets();
    viewer_ = std::make_unique<ResultViewer>(GridWorkbook1->Book());
    viewer_->onLoadBegin = [this](const QString& fileName) { loadBegins(fileName); };
    viewer_->onLoadProgress = [this](qint64 done, qint64 total) { LoadProgress->Step(done, total); };
    viewer_->onLoadEnd = [this] { loadEnds(); };
    buildMenus();
    openDialog = [this](QString& fileName, QString& filter) {
        return showOpenDialog(this, viewer_->openInitialDir, fileName, filter);
    };
    saveDialog = [this](QString& fileName) { return showSaveDialog(this, fileName); };
    printDialog = [this](QPrinter& p, int& fromPage, int& toPage, int maxPage) {
        return showPrintDialog(this, p, fromPage, toPage, maxPage);
    };
    FormCreate(start);
}

TfrmTabrix::~TfrmTabrix() = default;

void TfrmTabrix::FormCreate(const TabrixStart& start)
{
    viewer_->Start(start.arguments, start.exePath);
    // With a file to open, the program ends once that file is in.
    if (viewer_->exitRequested() && viewer_->fileToOpen.isEmpty())
        QTimer::singleShot(0, this, &TfrmTabrix::Terminate);
    setUpSidePanel();
    if (!start.handOverSocketPath.isEmpty())
        handOver_ = std::make_unique<platform::HandOverServer>(
            start.handOverSocketPath, [this](const QString& text) { ReceiveHandedOverFiles(text); });
}

QPrinter& TfrmTabrix::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TfrmTabrix::buildWidgets()
{
    GridWorkbook1 = new platform::TGridWorkbook(this);
    GridWorkbook1->setObjectName(QStringLiteral("GridWorkbook1"));
    GridWorkbook1->SetDefaultColCount(11);
    GridWorkbook1->SetDefaultRowCount(37);
    WorkBookGrid8 = GridWorkbook1->Grid();
    WorkBookGrid8->setObjectName(QStringLiteral("WorkBookGrid8"));
    WorkBookGrid8->BeginUpdate();
    WorkBookGrid8->SetColCount(11);
    WorkBookGrid8->SetRowCount(37);
    WorkBookGrid8->SetDefaultColWidth(65);
    WorkBookGrid8->SetDefaultRowHeight(20);
    WorkBookGrid8->SetFixedColWidth(25);
    WorkBookGrid8->SetFixedRowHeight(20);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    WorkBookGrid8->SetFont(font);
    WorkBookGrid8->SetFixedFont(font);
    WorkBookGrid8->SetOptions(platform::goFixedVertLine | platform::goFixedHorzLine | platform::goVertLine
        | platform::goHorzLine | platform::goRangeSelect | platform::goColSizing | platform::goColMoving
        | platform::goEditing);
    WorkBookGrid8->EndUpdate();
    SetDesignPrintSettings(WorkBookGrid8->PrintSettings());
    WorkBookGrid8->OnPrintStart = [this](int& fromPage, int& toPage) { GridPrintStart(fromPage, toPage); };
    WorkBookGrid8->OnPrintPage = [this](platform::TGridPrintCanvas& canvas, const platform::TPrintPageInfo& page) {
        if (page.FirstCol == 0)
            GridPrintPage(canvas, page.FirstCol, page.ColumnOffset(0), page.PageWidth, page.HeaderSize);
    };
    GridWorkbook1->OnSheetChange = [this](int) { runGuarded([this] { SetColumnHeaders(); }); };

    SidePanelTab = new TToolPanelTab(QStringLiteral("SidePanelTab"), this);
    FileListBox1 = new QListView;
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    // The list's model (and the thread that reads the folder for it) is made
    // when the list is first drawn (showFileList).
    FileListBox1->viewport()->installEventFilter(this);
    SidePanelTab->AddPanel(QStringLiteral("Files"), FileListBox1, 107);
    SidePanelTab->OnPanelResize = [this](int index) {
        if (index == 0)
            w = FileListBox1->width();
    };
    connect(FileListBox1, &QListView::doubleClicked, this, &TfrmTabrix::FileListDblClick);

    splitter_ = new QSplitter(this);
    splitter_->addWidget(SidePanelTab);
    splitter_->addWidget(GridWorkbook1);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({107, 756});
    setCentralWidget(splitter_);
}

void TfrmTabrix::buildMenus()
{
    auto guarded = [this](void (TfrmTabrix::*handler)()) {
        return [this, handler] { runGuarded([this, handler] { (this->*handler)(); }); };
    };
    LoadProgress = std::make_unique<TLoadProgress>(*this);
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("&Open..."), this, guarded(&TfrmTabrix::FileOpen1Accept));
    open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    QAction* saveAs = file->addAction(QStringLiteral("Save &As..."), this, guarded(&TfrmTabrix::FileSaveAs1Accept));
    QAction* close = file->addAction(QStringLiteral("&Close"), this, guarded(&TfrmTabrix::FileClose));
    file->addSeparator();
    QAction* setup = file->addAction(QStringLiteral("Print Setup"), this, guarded(&TfrmTabrix::PrintSetupClick));
    QAction* preview = file->addAction(QStringLiteral("Print Preview"), this, guarded(&TfrmTabrix::PrintPreviewClick));
    QAction* print = file->addAction(QStringLiteral("&Print..."), this, guarded(&TfrmTabrix::PrintClick));
    file->addSeparator();
    file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);

    QMenu* insert = menuBar()->addMenu(QStringLiteral("&Insert"));
    QAction* worksheet
        = insert->addAction(QStringLiteral("&Worksheet"), this, guarded(&TfrmTabrix::InsertWorksheetClick));
    loadLockedActions_ = {open, saveAs, close, setup, preview, print, worksheet};

    ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    SidePanelAction = ViewMenu->addAction(QStringLiteral("Side Panel"));
    SidePanelAction->setCheckable(true);
    connect(SidePanelAction, &QAction::triggered, this, guarded(&TfrmTabrix::SidePanelClick));
    connect(
        ViewMenu, &QMenu::aboutToShow, this, [this] { SidePanelAction->setChecked(!SidePanelTab->PanelHidden(0)); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Help ..."));
    help->addAction(QStringLiteral("Web Site"));
    help->addSeparator();
    help->addAction(QStringLiteral("&About"), this, &TfrmTabrix::AboutClick);

    QToolBar* fileBar = addToolBar(QStringLiteral("File && Edit"));
    fileBar->setObjectName(QStringLiteral("FileEditBar"));
    fileBar->addAction(open);
    fileBar->addAction(print);
    fileBar->addAction(preview);
    fileBar->addAction(setup);

    QToolBar* fontBar = addToolBar(QStringLiteral("Font"));
    fontBar->setObjectName(QStringLiteral("FontBar"));
    FontPopupMenu1 = new QMenu(this);
    for (const char* name : {"Arial", "Courier", "System", "Tahoma", "Times New Roman", "Verdana"}) {
        const QString caption = QString::fromLatin1(name);
        FontPopupMenu1->addAction(caption, this, [this, caption] { FontItemClick(caption); });
    }
    ToolBarButton15 = new QToolButton(this);
    ToolBarButton15->setObjectName(QStringLiteral("ToolBarButton15"));
    ToolBarButton15->setText(QStringLiteral("Arial"));
    ToolBarButton15->setMenu(FontPopupMenu1);
    ToolBarButton15->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ToolBarButton15, &QToolButton::clicked, this, &TfrmTabrix::FontButtonClick);
    fontBar->addWidget(ToolBarButton15);
}

// ---- creation and first show ---------------------------------------------------

void TfrmTabrix::setUpSidePanel()
{
    const QString settings = viewer_->exePath + kSidePanelSettings;
    if (!QFileInfo::exists(settings) || !platform::IniFile::load(settings).hasSection(SidePanelTab->panelsSection())) {
        SidePanelTab->SetPanelHidden(0, false);
        SidePanelTab->SetLocked(true);
        SidePanelTab->SetAutoLoad(false);
    }
    SidePanelTab->SetSettingsFile(settings);
    SidePanelTab->Loaded();
    // The side panel opens as wide as it was saved.
    const int open = SidePanelTab->OpenWidth(0);
    splitter_->setSizes({open, qMax(0, width() - open)});
}

void TfrmTabrix::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    runGuarded([this] { FormShow(); });
}

bool TfrmTabrix::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        // On the screen: the file of the command line opens once this
        // first picture is drawn.
        windowHandle()->removeEventFilter(this);
        QTimer::singleShot(0, this, &TfrmTabrix::openStartFile);
    }
    if (event->type() == QEvent::Paint && FileListBox1 && watched == FileListBox1->viewport()) {
        FileListBox1->viewport()->removeEventFilter(this);
        QTimer::singleShot(0, this, &TfrmTabrix::showFileList);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmTabrix::showFileList()
{
    // The folder is read, and its files' details gathered, once the list is
    // on the screen: it fills from a thread of its own anyway, so nobody sees
    // the difference, and the window does not wait for it.
    if (fileListModel)
        return;
    fileListModel = new QFileSystemModel(this);
    fileListModel->setFilter(QDir::Files);
    fileListModel->setNameFilters(FileListPatterns());
    fileListModel->setNameFilterDisables(false);
    FileListBox1->setModel(fileListModel);
    fileListModel->setRootPath(viewer_->fileListFolder);
    FileListBox1->setRootIndex(fileListModel->index(viewer_->fileListFolder));
}

void TfrmTabrix::Terminate()
{
    // A box open on the way (the error of a file that failed at the first
    // show) ends, as it would on the quit message. The request stands until
    // the program's own event loop takes it: a loop of a box ignores it.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isModal())
            widget->close();
    QCoreApplication::quit();
    QTimer::singleShot(10, this, &TfrmTabrix::Terminate);
}

void TfrmTabrix::FormShow()
{
    viewer_->SetUpGrid();
    // The width is taken before the file opens, so a failing open keeps it.
    w = SidePanelTab->OpenWidth(0);
    if (viewer_->fileToOpen.isEmpty())
        return;
    // The window comes first: the file opens, with the progress bar, once
    // the window is on the screen; files handed over meanwhile wait for it.
    // A window that does not come on the screen (started minimised) opens it
    // all the same, a little later.
    viewer_->QueueFile(viewer_->fileToOpen);
    if (QWindow* window = windowHandle())
        window->installEventFilter(this);
    QTimer::singleShot(kStartFileLatestMs, this, &TfrmTabrix::openStartFile);
}

void TfrmTabrix::openStartFile()
{
    if (startFileOpened_)
        return;
    startFileOpened_ = true;
    if (QWindow* window = windowHandle())
        window->removeEventFilter(this);
    // "exit" ends the program after the file, or with its error box open.
    if (viewer_->exitRequested())
        QTimer::singleShot(0, this, &TfrmTabrix::Terminate);
    runGuarded([this] { viewer_->OpenPendingFiles(); });
}

void TfrmTabrix::closeEvent(QCloseEvent* event)
{
    if (viewer_->loading()) {
        // The window closes once the file is in.
        closeAfterLoad_ = true;
        event->ignore();
        return;
    }
    if (SidePanelTab->Locked() && w > 0)
        SidePanelTab->SetOpenWidth(0, w);
    SidePanelTab->SaveState();
    QMainWindow::closeEvent(event);
}

// ---- opening files ---------------------------------------------------------------

void TfrmTabrix::OpenResultFile(const QString& FileName) { viewer_->OpenResultFile(FileName); }

void TfrmTabrix::loadBegins(const QString& fileName)
{
    // The window stays alive during the load; what would change the
    // workbook under it waits.
    LoadProgress->Begin(fileName);
    for (QAction* action : loadLockedActions_)
        action->setEnabled(false);
    GridWorkbook1->setEnabled(false);
    FileListBox1->setEnabled(false);
}

void TfrmTabrix::loadEnds()
{
    LoadProgress->End();
    for (QAction* action : loadLockedActions_)
        action->setEnabled(true);
    GridWorkbook1->setEnabled(true);
    FileListBox1->setEnabled(true);
    if (closeAfterLoad_) {
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // A file handed over or chosen while another loaded opens after it.
    if (viewer_->hasPendingFiles())
        QTimer::singleShot(0, this, [this] { runGuarded([this] { viewer_->OpenPendingFiles(); }); });
}

void TfrmTabrix::SetColumnHeaders() { viewer_->SetColumnHeaders(); }

void TfrmTabrix::ReceiveHandedOverFiles(const QString& text)
{
    // The later start is answered once the text is here, and the files open
    // after that: the start ends whatever becomes of them, and the box of a
    // file that fails waits for the user, not for it. A failing file ends
    // the hand-over: the later paths are not opened.
    QTimer::singleShot(0, this, [this, text] { runGuarded([&] { viewer_->OpenHandedOverFiles(text); }); });
    bringToFront();
}

void TfrmTabrix::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfrmTabrix::FileListDblClick(const QModelIndex& index)
{
    if (!index.isValid() || !fileListModel)
        return;
    const QString path = fileListModel->filePath(index);
    runGuarded([&] { OpenResultFile(path); });
}

// ---- menu commands -------------------------------------------------------------------

void TfrmTabrix::FileOpen1Accept()
{
    QString fileName;
    QString filter = viewer_->openFilter();
    if (!openDialog || !openDialog(fileName, filter))
        return;
    viewer_->setOpenFilter(filter);
    OpenResultFile(fileName);
}

void TfrmTabrix::FileSaveAs1Accept()
{
    QString fileName;
    if (!saveDialog || !saveDialog(fileName))
        return;
    viewer_->SaveAs(fileName);
}

void TfrmTabrix::FileClose() { viewer_->CloseSheet(); }

void TfrmTabrix::InsertWorksheetClick() { viewer_->InsertWorksheet(); }

void TfrmTabrix::SidePanelClick()
{
    if (SidePanelAction->isChecked()) {
        SidePanelTab->SetPanelHidden(0, false);
    } else {
        SidePanelTab->SetLocked(false);
        WaitProcessingMessages(0, 500);
        SidePanelTab->SetPanelHidden(0, true);
    }
}

void TfrmTabrix::WaitProcessingMessages(int Seconds, int Milliseconds)
{
    platform::pumpingWait(Seconds * 1000 + Milliseconds);
}

void TfrmTabrix::AboutClick()
{
    // The standard about box: not modal, so nothing waits on it.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Tabrix"),
        QStringLiteral("Tabrix Version 1.00"), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("StShellAbout1"));
    box->setIconPixmap(windowIcon().pixmap(48, 48));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TfrmTabrix::FontItemClick(const QString& caption)
{
    const QString name = QString(caption).remove(u'&');
    viewer_->SetFontName(name);
    ToolBarButton15->setText(name);
}

void TfrmTabrix::FontButtonClick() { viewer_->SetFontName(ToolBarButton15->text().remove(u'&')); }

// ---- printing ----------------------------------------------------------------------

void TfrmTabrix::ApplyPrintOptions()
{
    tabrix::ApplyPrintOptions(
        PrintOptions, GridWorkbook1->SheetName(GridWorkbook1->ActiveSheet()), WorkBookGrid8->PrintSettings());
}

void TfrmTabrix::PrintSetupClick() { TfrmPrintSetup::Execute(this, PrintOptions); }

void TfrmTabrix::PrintClick()
{
    ApplyPrintOptions();
    WorkBookGrid8->Print(printer());
}

void TfrmTabrix::PrintPreviewClick()
{
    ApplyPrintOptions();
    WorkBookGrid8->SetPrinterPageLayout(printer().pageLayout());
    WorkBookGrid8->SetPreviewPage(1);
    std::unique_ptr<TPagePreview> preview(TPagePreview::CreatePreview(this, *WorkBookGrid8));
    preview->exec();
}

void TfrmTabrix::GridPrintStart(int& fromPage, int& toPage)
{
    const int last = toPage;
    fromPage = 1;
    if (!printDialog || !printDialog(printer(), fromPage, toPage, last)) {
        fromPage = 0;
        toPage = 0;
    }
}

void TfrmTabrix::GridPrintPage(platform::TGridPrintCanvas& canvas, int, int colOffset, int pageWidth, int headerSize)
{
    const QFont saved = canvas.Font();
    const QColor savedColor = canvas.PenColor();
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(12);
    canvas.SetFont(font);
    canvas.SetPenColor(Qt::red);
    const int x0 = colOffset;
    canvas.MoveTo(x0, -5);
    canvas.LineTo(x0 + pageWidth, -5);
    canvas.LineTo(x0 + pageWidth, 5 - headerSize);
    canvas.LineTo(x0, 5 - headerSize);
    canvas.LineTo(x0, -5);
    canvas.TextOut(x0 + (pageWidth - canvas.TextWidth(PrintOptions.myowntitle)) / 2, -10, PrintOptions.myowntitle);
    canvas.SetFont(saved);
    canvas.SetPenColor(savedColor);
}

} // namespace tabrix
