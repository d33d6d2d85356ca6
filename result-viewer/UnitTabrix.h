#pragma once

#include "PrintOptions.h"
#include "ResultViewer.h"

#include <QMainWindow>
#include <QPrinter>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QFileSystemModel;
class QListView;
class QMenu;
class QSplitter;
class QToolButton;

namespace platform {
class HandOverServer;
class TDataGrid;
class TGridWorkbook;
class TGridPrintCanvas;
} // namespace platform

namespace tabrix {

class TLoadProgress;
class TToolPanelTab;

// How the window starts: the command line, the program folder, and whether
// it takes hand-overs from later starts (the program does; tests need not).
struct TabrixStart {
    QStringList arguments;
    QString exePath;            // with a trailing '/'
    QString handOverSocketPath; // empty: no hand-over receiver
};

// The result file viewer's main window: it passes the user's actions to the
// `ResultViewer` and shows what that leaves in the workbook.
class TfrmTabrix : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmTabrix(const TabrixStart& start, QWidget* parent = nullptr);
    ~TfrmTabrix() override;

    ResultViewer& viewer() { return *viewer_; }

    // Opens one file into the workbook: into the active sheet, or into a new
    // one when the active sheet holds data.
    void OpenResultFile(const QString& FileName);
    // Letter headers and row numbers for an empty sheet.
    void SetColumnHeaders();
    // Opens each path of a text handed over by a later start, once the
    // event loop next runs (the later start is answered before).
    void ReceiveHandedOverFiles(const QString& text);
    void ApplyPrintOptions();
    // Ends the program once its event loop runs ("exit" on the command line).
    void Terminate();
    // Waits the given span while the window goes on handling its events.
    static void WaitProcessingMessages(int Seconds, int Milliseconds);

    // Menu commands.
    void FileOpen1Accept();
    // Save As: the active sheet through the spreadsheet application.
    void FileSaveAs1Accept();
    void FileClose();
    void PrintSetupClick();
    void PrintPreviewClick();
    void PrintClick();
    void InsertWorksheetClick();
    void SidePanelClick();
    void AboutClick();
    void FontItemClick(const QString& caption);
    void FontButtonClick();

    platform::TGridWorkbook* GridWorkbook1 = nullptr;
    platform::TDataGrid* WorkBookGrid8 = nullptr;
    TToolPanelTab* SidePanelTab = nullptr;
    QListView* FileListBox1 = nullptr;
    QFileSystemModel* fileListModel = nullptr; // made when the list is first drawn
    QToolButton* ToolBarButton15 = nullptr;
    QMenu* FontPopupMenu1 = nullptr;
    QMenu* ViewMenu = nullptr;
    QAction* SidePanelAction = nullptr;
    std::unique_ptr<TLoadProgress> LoadProgress;

    TPrintOptions PrintOptions;
    int w = 0;
    // The printer, made at the first print or preview: making one loads the
    // system's printing support, which a start without printing need not wait for.
    QPrinter& printer();

    // Dialogs a test replaces: the open dialog, given the filter to start
    // with and returning the one picked (false: cancelled), and the print
    // dialog for the page range (false: cancelled).
    std::function<bool(QString& fileName, QString& filter)> openDialog;
    std::function<bool(QPrinter& printer, int& fromPage, int& toPage, int maxPage)> printDialog;
    // The save dialog (false: cancelled, or an existing file not to be replaced).
    std::function<bool(QString& fileName)> saveDialog;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<QPrinter> printer_;
    void buildWidgets();
    void buildMenus();
    // The window's creation and first show: the start's settings, the side
    // panel and the hand-over receiver; the grid set up and the file of the
    // command line on its way.
    void FormCreate(const TabrixStart& start);
    void setUpSidePanel();
    void FormShow();
    void openStartFile();
    void GridPrintStart(int& fromPage, int& toPage);
    void GridPrintPage(platform::TGridPrintCanvas& canvas, int firstCol, int colOffset, int pageWidth, int headerSize);
    void showFileList();
    void FileListDblClick(const QModelIndex& index);
    void bringToFront();
    void loadBegins(const QString& fileName);
    void loadEnds();

    std::unique_ptr<ResultViewer> viewer_;
    bool shown_ = false;
    bool startFileOpened_ = false;
    QList<QAction*> loadLockedActions_; // what waits while a file loads
    bool closeAfterLoad_ = false;
    QSplitter* splitter_ = nullptr;
    std::unique_ptr<platform::HandOverServer> handOver_;
};

} // namespace tabrix
