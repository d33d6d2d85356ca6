#pragma once

#include "ClientSettings.h"
#include "ReceivedFiles.h"
#include "ReportNaming.h"
#include "StyleManager.h"
#include "panels/Panel.h"
#include "panels/PanelTable.h"
#include "session/ClientSession.h"

#include "tethering/TetheringInfo.h"

#include <QDateTime>
#include <QMainWindow>
#include <QStringList>
#include <QList>
#include <memory>

class QComboBox;
class QDockWidget;
class QMenu;
class QAction;
class QTimer;
class QToolButton;
class TAlarmsPanel;
class TClientStatusBar;
class TDockSite;
class TEventLogPanel;
class TPanelMenus;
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
    // The panels of the panel table, in design order.
    const QList<TDockedPanel>& panels() const { return panels_; }
    // The dock panels in design order.
    QList<QDockWidget*> dockPanels() const;
    // The panel of a kind (the first, for a kind made twice).
    template <class Panel> Panel* panelOf() const
    {
        for (const TDockedPanel& panel : panels_)
            if (auto* found = qobject_cast<Panel*>(panel.contents))
                return found;
        return nullptr;
    }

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
    // The panels of the panel table, in their dock panels on the dock site.
    void createDockPanels();
    void createTethering();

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

    void connectFirstServerOnce();

    // Dock layout, panel menus and styles.
    void createDockCommands();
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
    // The editor choices of the editable tables, which the panels take at
    // their making.
    const QStringList radopt{QStringLiteral("No"), QStringLiteral("Once"), QStringLiteral("Yes")};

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

    // The panels, made from the panel table; the two the ribbon and the
    // log reach.
    QList<TDockedPanel> panels_;
    TAlarmsPanel* alarms_ = nullptr;
    TEventLogPanel* eventLog_ = nullptr;

    TClientStatusBar* StatusBarPro1 = nullptr;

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
