#pragma once

#include "ClientSettings.h"
#include "InstrumentGrid.h"
#include "resources/ResourceReceipt.h"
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
    bool isServerConnected() const { return SrvConnected; }
    QString serverIdentifier() const { return SrvIdentifier; }
    int viewedInstrument() const { return ViewInst; }
    const QString& appPath() const { return AppPath; }
    const QString& reportFolder() const { return ReportFolder; }
    QStringList eventLogLines() const;
    // The dock panels in design order.
    const QList<QDockWidget*>& dockPanels() const { return dockPanels_; }

    bool isWatchdogRunning() const;
    int watchdogTicks() const { return WatchdogTicks; }
    tethering::TTetheringManager* clientManager() const { return tmClientManager; }
    tethering::TTetheringAppProfile* clientProfile() const { return tapClientProfile; }

    // Shows or hides the status bar's two instrument selectors.
    void ShowInstrumentPanels(bool show);
    // The instrument types last received (one or two).
    const QStringList& instrumentTypes() const { return InstType; }
    // The edit cycles of the three editable tables.
    const TGridEditCycle& scheduledCalEdit() const { return *scheduledCalEdit_; }
    const TGridEditCycle& scheduledMaintEdit() const { return *scheduledMaintEdit_; }
    const TGridEditCycle& sequenceEdit() const { return *sequenceEdit_; }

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

    // Server discovery, pairing and connection.
    void DiscoverServers();
    void UpdateServerList();
    void UnpairServer();
    // Unpairs and remembers that the coming unpair event is our own.
    void unpairManager(const tethering::TTetheringManagerInfo& manager);
    void btConnectClick();
    void btnRefreshSrvListClick();
    void Timer1Timer();
    void postServerConnected();
    void WMServerConnected();
    void tmClientManagerEndManagersDiscovery(const QList<tethering::TTetheringManagerInfo>& remoteManagers);
    void tmClientManagerPairedToRemote(const tethering::TTetheringManagerInfo& managerInfo);
    void tmClientManagerRequestManagerPassword(const QString& remoteIdentifier, QString& password);
    void tmClientManagerAuthenticationError(const tethering::TTetheringManagerInfo& managerInfo);
    void tmClientManagerEndProfilesDiscovery(const QList<tethering::TTetheringProfileInfo>& remoteProfiles);
    void tmClientManagerUnPairManager(const tethering::TTetheringManagerInfo& managerInfo);
    void tmClientManagerRemoteManagerShutdown(const QString& managerIdentifier);
    void tmClientManagerPairingNotAnswered(const tethering::TTetheringManagerInfo& managerInfo);
    // The chosen server does not answer: the box, the normal cursor, the list.
    void serverNotResponding(const QString& chosen);
    void tapClientProfileBeforeConnectProfile(const tethering::TTetheringProfileInfo& profileInfo, bool& allowConnect);
    void tapClientProfileDisconnect(const tethering::TTetheringProfileInfo& profileInfo);
    void tapClientProfileResourceReceived(const tethering::TRemoteResource& resource);

    // The resource exchange: what each received name does, and the requests.
    void registerResourceHandlers();
    void receiveMethodTime(const QString& text);
    void receiveInstStatus(const QString& text);
    void receiveGlobalAlarm(const QString& text);
    void receiveInstrumentType(const QString& text);
    void receiveTable(TGridEditCycle& cycle, const QString& name, const QString& text);
    void receiveSetupAlarms(const QString& text);
    void receiveChart(QChartView* view, const QByteArray& stream);
    // A report or calibration file arrived: stored and opened by the report
    // handling.
    void ReportFileReceived(const QString& name, const QByteArray& content);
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

    void setOfflineSetEnabled(bool enabled);
    void clearInstrumentViews();
    static void showHourglass();
    static void restoreDefaultCursor();
    void Log(const QString& line);

    // Fields shared by the window's parts.
    bool FLoaded = false;
    QString SrvIdentifier;
    bool SrvConnected = false;
    QString RptFilename;
    QDateTime MthTimeOut;
    QString AppPath;
    QStringList InstType;
    tethering::TTetheringManagerInfo ARemoteManager;
    tethering::TTetheringProfileInfo ARemoteProfile;
    QStringList radopt;
    // Each holds its grid's undo snapshot and changed flag.
    std::unique_ptr<TGridEditCycle> scheduledCalEdit_;
    std::unique_ptr<TGridEditCycle> scheduledMaintEdit_;
    std::unique_ptr<TGridEditCycle> sequenceEdit_;
    int ViewInst = 1;
    int XORMask = 3;
    bool ServerReset = false;

    // Per window rather than per program: only one window exists.
    QString ReportFolder;
    QString ClosingMarker;
    int WatchdogTicks = 0;

    TClientSettings settings_;
    TResourceReceipt receipt_;
    // The manager this window unpaired itself; its unpair event is no
    // rejection by the server.
    QString unpairedByUs_;
    bool demoConnectDone_ = false;
    // Connect was pressed and the connection is not made yet.
    bool awaitingConnection_ = false;

    tethering::TTetheringManager* tmClientManager = nullptr;
    tethering::TTetheringAppProfile* tapClientProfile = nullptr;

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
    QTimer* Timer1 = nullptr;
    QTimer* methodCountdown = nullptr;
};
