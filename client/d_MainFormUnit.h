#pragma once

#include "ClientSettings.h"
#include "InstrumentGrid.h"
#include "ReceivedFiles.h"
#include "ReportNaming.h"
#include "StyleManager.h"
#include "session/ClientSession.h"
#include "tables/GridEditCycle.h"

#include "tethering/TetheringInfo.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <QList>
#include <memory>

class QChartView;
class QComboBox;
class QDockWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class TDockSite;
class TPanelMenus;
class TRibbonToolBar;
class TStatusBarPro;
class TToolBarPager;

namespace tethering {
class TTetheringAppProfile;
class TTetheringManager;
} // namespace tethering

// The main window of the remote instrument client.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(const TClientSettings& settings = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The design caption, before the client identifier is added.
    static QString designCaption();

    // Read-only views of the window's state, for the program's own checks.
    bool isServerConnected() const { return session_->isServerConnected(); }
    QString serverIdentifier() const { return session_->serverIdentifier(); }
    int viewedInstrument() const { return session_->viewedInstrument(); }
    const QString& appPath() const { return AppPath; }
    const QString& reportFolder() const { return ReportFolder; }
    QStringList eventLogLines() const;
    // The dock panels in design order.
    const QList<QDockWidget*>& dockPanels() const { return dockPanels_; }

    // The connection with the server, which the window shows.
    TClientSession* session() const { return session_; }
    bool isWatchdogRunning() const { return session_->isWatchdogRunning(); }
    int watchdogTicks() const { return session_->watchdogTicks(); }
    tethering::TTetheringManager* clientManager() const { return session_->manager(); }
    tethering::TTetheringAppProfile* clientProfile() const { return session_->profile(); }

    // Shows or hides the status bar's two instrument selectors.
    void ShowInstrumentPanels(bool show);
    // The instrument types last received (one or two).
    const QStringList& instrumentTypes() const { return session_->instrumentTypes(); }
    // The edit cycles of the three editable tables.
    const TGridEditCycle& scheduledCalEdit() const { return *scheduledCalEdit_; }
    const TGridEditCycle& scheduledMaintEdit() const { return *scheduledMaintEdit_; }
    const TGridEditCycle& sequenceEdit() const { return *sequenceEdit_; }

    // Docking, layout files and styles.
    TDockSite* site() const { return Site; }
    TPanelMenus* panelMenus() const { return panelMenus_; }
    const TStyleManager& styleManager() const { return styles_; }
    // The folder of "current.xml" and "default.xml".
    QString layoutFolder() const;
    void ApplyStyle(const QString& Name);
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);

    // Reports and calibrations: the report request with the dialog's choice,
    // and the calibration request ("Current" or "History").
    void requestReport(const TReportPeriod& period, const QString& extension);
    void CalibrationClick(bool current);
    // The target that the next received report or calibration goes to.
    const QString& reportTarget() const { return RptFilename; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Window construction (the design).
    void createRibbon();
    void createFilePage();
    void createHelpPage();
    void createActionMenu();
    void createDockPanels();
    QDockWidget* addDockPanel(const QString& objectName, const QString& caption, QWidget* contents);
    QWidget* createSchedulesPanel();
    QWidget* createSequencePanel();
    QWidget* createAlarmsPanel();
    QWidget* createEditBar(const QString& caption, const QString& editName, const QString& applyName,
        const QString& undoName, QToolButton** edit, QToolButton** apply, QToolButton** undo);
    QChartView* createChart(const QString& objectName);
    void createStatusBar();
    void createTethering();
    QToolButton* largeButton(const QString& objectName, const QString& caption, int standardIcon);
    QToolButton* smallButton(const QString& objectName, const QString& hint, int standardIcon);

    // The window's life.
    void FormCreate();
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormClose();

    // Ribbon commands always available.
    void ShapeButton1Click();
    void GlowButton14Click();
    void GlowButton15Click();
    void GlowButton13Click();

    // Server discovery, pairing and connection: the session does them, the
    // window shows them.
    void DiscoverServers();
    void UpdateServerList();
    void btConnectClick();
    void btnRefreshSrvListClick();
    void showServerList(const QStringList& entries);
    void showViewedInstrument(int instrument);
    void showBusy(bool busy);

    // The resource exchange: what each received value does, and the requests.
    void observeReceipt();
    void receiveMethodTime(const TMethodTime& methodTime);
    void receiveInstStatus(const QString& text);
    void receiveGlobalAlarm(bool raised);
    void receiveTableText(const QString& name, const QString& text);
    void receiveTable(TGridEditCycle& cycle, const QString& name, const QString& text);
    void receiveSetupAlarms(const QString& text);
    void receiveChart(const QString& name, const charts::ChartDocument& chart);
    // A value the window cannot show is dropped with a log line.
    void showReceived(const QString& name, const std::function<void()>& show);
    // A report or calibration file arrived: stored and opened by the report
    // handling.
    void reportFileReceived(const QString& name, const QByteArray& content);
    void methodCountdownTimer();
    void btnRequestDataRefreshClick();
    void ActionClick(QAction* item);
    void ResetAlarm1Click(bool all);
    void PopupActionMenuPopup();
    void StatusBarPro1Panels4Click(int panel);
    void sendRequest(const QString& name, const QString& value);

    // The three editable tables.
    struct TEditBar {
        QToolButton* edit;
        QToolButton* apply;
        QToolButton* undo;
    };
    void createEditCycles();
    void SendGrid(TInstrumentGrid* grid, const QString& name);
    void SendGridColumn(TInstrumentGrid* grid, const QString& name, int col);
    void editTable(TGridEditCycle& cycle, const TEditBar& bar);
    void endEdit(TGridEditCycle& cycle, const TEditBar& bar, const std::function<void()>& end);
    void btnEditCalSchClick();
    void btnEditMaintSchClick();
    void btnEditSequenceClick();
    void btnApplyEditCSClick();
    void btnApplyEditMSClick();
    void btnApplyEditSQClick();
    void btnUndoEditCSClick();
    void btnUndoEditMSClick();
    void btnUndoEditSQClick();
    void sgSequenceGetCellColor(int row, int col, platform::TCellDrawStyle& style) const;
    void sgCurrentAlarmsGridHint(int row, int col, QString& title, QString& hint) const;
    void connectFirstServerOnce();

    // Dock layout, panel menus and styles.
    void createDockSite(QDockWidget* alarms, QDockWidget* eventLog, QDockWidget* instrumentTest,
        QDockWidget* recentHistory, QDockWidget* resultTrends, QDockWidget* schedules, QDockWidget* sequence);
    void loadLayoutAtFirstShow();
    void saveLayoutAtClose();
    void FillStyleList();
    void cbStyleChange();
    void GlowButton10Click();
    void btnFontClick();
    void btnScrollDocTabsClick();
    void btnAboutClick();

    // Reports, calibrations and the viewers.
    void createReportCommands();
    void btnRptRequestClick();

    void setOfflineSetEnabled(bool enabled);
    void clearInstrumentViews();
    static void showHourglass();
    static void restoreDefaultCursor();
    void Log(const QString& line);

    // Fields shared by the window's parts.
    bool FLoaded = false;
    QString RptFilename;
    QDateTime MthTimeOut;
    QString AppPath;
    QStringList radopt;
    // Each holds its grid's undo snapshot and changed flag.
    std::unique_ptr<TGridEditCycle> scheduledCalEdit_;
    std::unique_ptr<TGridEditCycle> scheduledMaintEdit_;
    std::unique_ptr<TGridEditCycle> sequenceEdit_;
    // How each cycle shows in its grid.
    std::unique_ptr<TEditCycleView> scheduledCalView_;
    std::unique_ptr<TEditCycleView> scheduledMaintView_;
    std::unique_ptr<TEditCycleView> sequenceView_;

    // Per window rather than per program: only one window exists.
    QString ReportFolder;

    TClientSettings settings_;
    bool demoConnectDone_ = false;

    TClientSession* session_ = nullptr;

    // Controls.
    TToolBarPager* ToolBarPager1 = nullptr;
    QWidget* atbpFile = nullptr;
    QWidget* atbpHelp = nullptr;
    QToolButton* btConnect = nullptr;
    QComboBox* cbxServerTarget = nullptr;
    QToolButton* btnRefreshSrvList = nullptr;
    QToolButton* btnRequestDataRefresh = nullptr;
    QToolButton* btnRptRequest = nullptr;
    QToolButton* btnAction = nullptr;
    QToolButton* btnCalibration = nullptr;
    QComboBox* cbStyle = nullptr;
    QToolButton* btnView = nullptr;
    QMenu* PopupActionMenu = nullptr;
    QMenu* ResetAlarm1 = nullptr;
    QMenu* PopupCalMenu = nullptr;
    QMenu* PopupPanelMenu = nullptr;

    QToolButton* btnEditCalSch = nullptr;
    QToolButton* btnApplyEditCS = nullptr;
    QToolButton* btnUndoEditCS = nullptr;
    QToolButton* btnEditMaintSch = nullptr;
    QToolButton* btnApplyEditMS = nullptr;
    QToolButton* btnUndoEditMS = nullptr;
    QToolButton* btnEditSequence = nullptr;
    QToolButton* btnApplyEditSQ = nullptr;
    QToolButton* btnUndoEditSQ = nullptr;

    TInstrumentGrid* sgSequence = nullptr;
    TInstrumentGrid* sgCurrentAlarms = nullptr;
    TInstrumentGrid* sgSetupAlarms = nullptr;
    TInstrumentGrid* sgInstrumentTest = nullptr;
    TInstrumentGrid* sgScheduledCal = nullptr;
    TInstrumentGrid* sgScheduledMaint = nullptr;
    QChartView* chartSignalAnalyser = nullptr;
    QChartView* chartResultAnalyser = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QList<QDockWidget*> dockPanels_;

    TStatusBarPro* StatusBarPro1 = nullptr;

    TDockSite* Site = nullptr;
    TPanelMenus* panelMenus_ = nullptr;
    TStyleManager styles_;
    TReceivedFileTargets fileTargets_;
    QToolButton* btnFont = nullptr;
    QToolButton* loadDefaultViewButton = nullptr;
    QToolButton* btnScrollDocTabs = nullptr;
    QToolButton* btnAbout = nullptr;
    QTimer* methodCountdown = nullptr;
};
