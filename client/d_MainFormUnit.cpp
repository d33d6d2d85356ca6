/*
 * Builds the client's main window and runs its life. The constructor makes the session first,
 * because createDockPanels hands it to every panel. It then builds the ribbon pages, the dock
 * panels with their site and the status bar, and connects the session's signals, ending with
 * FormCreate. On the first show the saved layout is loaded, and every show starts server
 * discovery. Closing tells the session and saves the layout. Session signals switch the offline
 * command set, the server list, the busy cursor and the status bar panels.
 */
#include "d_MainFormUnit.h"

#include "ClientStatusBar.h"
#include "DesignControls.h"
#include "DockSite.h"
#include "ToolBarPager.h"
#include "PanelMenus.h"
#include "panels/AlarmsPanel.h"
#include "panels/EventLogPanel.h"

#include "core/Exception.h"
#include "core/ProgramFolder.h"
#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"

#include "tethering/TetheringManager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

// The maker's pages behind the three Help buttons.
const char* const HomePage = "https://www.example.com/";
const char* const SupportPage = "https://www.example.com/support";
const char* const FeedbackPage = "https://www.example.com/information-request";

} // namespace

// The window is sized to 972 by 648 and centred on the primary screen's free area; with no primary
// screen it keeps its default position.
TfrmMain::TfrmMain(const TClientSettings& settings, QWidget* parent)
    : QMainWindow(parent)
    , settings_(settings)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(designCaption());
    setFont(verdana(11));
    resize(972, 648);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // The panels take the session at their making; it starts once the
    // window shows what it reports.
    session_ = new TClientSession(settings_, this);
    session_->setObjectName(QStringLiteral("session"));
    createRibbon();
    createDockPanels();
    StatusBarPro1 = new TClientStatusBar(this);
    setStatusBar(StatusBarPro1);

    connect(btConnect, &QToolButton::clicked, this, [this] { platform::runGuarded([this] { btConnectClick(); }); });
    connect(btnRefreshSrvList, &QToolButton::clicked, this,
        [this] { platform::runGuarded([this] { btnRefreshSrvListClick(); }); });

    // Ticks once a second while a method countdown runs; receiveMethodTime starts it and
    // methodCountdownTimer stops it.
    methodCountdown = new QTimer(this);
    methodCountdown->setObjectName(QStringLiteral("methodCountdown"));
    methodCountdown->setInterval(1000);
    connect(
        methodCountdown, &QTimer::timeout, this, [this] { platform::runGuarded([this] { methodCountdownTimer(); }); });
    connect(btnRequestDataRefresh, &QToolButton::clicked, this,
        [this] { platform::runGuarded([this] { btnRequestDataRefreshClick(); }); });
    // Only the two instrument panels react to clicks; clicks on other panels are ignored.
    connect(StatusBarPro1, &TStatusBarPro::panelClick, this, [this](int panel) {
        if (panel == TClientStatusBar::Instrument1 || panel == TClientStatusBar::Instrument2)
            platform::runGuarded([this, panel] { StatusBarPro1Panels4Click(panel); });
    });
    createReportCommands();
    createTethering();
    observeReceipt();
    // FormCreate runs last, once every widget and panel it touches exists, and inside
    // platform::runGuarded like the click handlers.
    platform::runGuarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain() = default;

// The base title; FormCreate appends the client identifier to it.
QString TfrmMain::designCaption() { return QStringLiteral("Farlink"); }

// eventLog_ is found among the panels in createDockPanels, so this and Log need the panels to have
// been made.
QStringList TfrmMain::eventLogLines() const { return eventLog_->lines(); }

// The docks come in the order of panels_, which is the panel table's order.
QList<QDockWidget*> TfrmMain::dockPanels() const
{
    QList<QDockWidget*> docks;
    for (const TDockedPanel& panel : panels_)
        docks << panel.dock;
    return docks;
}

// ---- design -------------------------------------------------------------

void TfrmMain::createRibbon()
{
    // The orb button of the pager, labelled Exit, closes the window.
    ToolBarPager1 = new TToolBarPager(this);
    ToolBarPager1->setObjectName(QStringLiteral("ToolBarPager1"));
    QToolButton* orb = ToolBarPager1->orbButton();
    orb->setObjectName(QStringLiteral("ShapeButton1"));
    orb->setText(QStringLiteral("Exit"));
    connect(orb, &QToolButton::clicked, this, [this] { platform::runGuarded([this] { ShapeButton1Click(); }); });
    createFilePage();
    createHelpPage();
    setMenuWidget(ToolBarPager1);
}

void TfrmMain::createFilePage()
{
    // The File page holds three toolbars: Connection, Quick Steps and Appearance. Their buttons
    // are made here and connected elsewhere in the constructor and in createDockCommands.
    atbpFile = ToolBarPager1->addPage(QStringLiteral("atbpFile"), QStringLiteral("File"));

    TRibbonToolBar* connection
        = ToolBarPager1->addToolBar(atbpFile, QStringLiteral("atbConnection"), QStringLiteral("Connection"));
    QWidget* serverColumn = connection->addColumn();
    serverColumn->layout()->addWidget(new QLabel(QStringLiteral("Servers List")));
    // The server list stays disabled until showServerList receives a non-empty list.
    cbxServerTarget = new QComboBox;
    cbxServerTarget->setObjectName(QStringLiteral("cbxServerTarget"));
    cbxServerTarget->setMinimumWidth(180);
    serverColumn->layout()->addWidget(cbxServerTarget);
    btConnect = largeButton(QStringLiteral("btConnect"), QStringLiteral("Connect"), QStyle::SP_DialogOkButton);
    connection->addWidget(btConnect);
    btnRefreshSrvList
        = largeButton(QStringLiteral("btnRefreshSrvList"), QStringLiteral("Reload"), QStyle::SP_BrowserReload);
    connection->addWidget(btnRefreshSrvList);

    TRibbonToolBar* quickSteps
        = ToolBarPager1->addToolBar(atbpFile, QStringLiteral("tbView"), QStringLiteral("Quick Steps"));
    btnRequestDataRefresh
        = largeButton(QStringLiteral("btnRequestDataRefresh"), QStringLiteral("Refresh"), QStyle::SP_BrowserReload);
    quickSteps->addWidget(btnRequestDataRefresh);
    btnRptRequest
        = largeButton(QStringLiteral("btnRptRequest"), QStringLiteral("Report"), QStyle::SP_FileDialogDetailedView);
    quickSteps->addWidget(btnRptRequest);
    btnAction = largeButton(QStringLiteral("btnAction"), QStringLiteral("Action"), QStyle::SP_MediaPlay);
    // The menu must exist before createActionMenu fills it.
    PopupActionMenu = new QMenu(this);
    PopupActionMenu->setObjectName(QStringLiteral("PopupActionMenu"));
    createActionMenu();
    btnAction->setMenu(PopupActionMenu);
    btnAction->setPopupMode(QToolButton::InstantPopup);
    quickSteps->addWidget(btnAction);
    btnCalibration = largeButton(
        QStringLiteral("btnCalibration"), QStringLiteral("Calibration"), QStyle::SP_FileDialogContentsView);
    // The calibration menu is filled later by createReportCommands.
    PopupCalMenu = new QMenu(this);
    PopupCalMenu->setObjectName(QStringLiteral("PopupCalMenu"));
    btnCalibration->setMenu(PopupCalMenu);
    btnCalibration->setPopupMode(QToolButton::InstantPopup);
    quickSteps->addWidget(btnCalibration);

    TRibbonToolBar* appearance
        = ToolBarPager1->addToolBar(atbpFile, QStringLiteral("atbAppearance"), QStringLiteral("Appearance"));
    QWidget* styleColumn = appearance->addColumn();
    styleColumn->layout()->addWidget(new QLabel(QStringLiteral("Style")));
    cbStyle = new QComboBox;
    cbStyle->setObjectName(QStringLiteral("cbStyle"));
    cbStyle->setMinimumWidth(140);
    styleColumn->layout()->addWidget(cbStyle);
    QWidget* smallColumn = appearance->addColumn();
    btnFont = smallButton(QStringLiteral("btnFont"), QStringLiteral("Pick a new font"), QStyle::SP_FileDialogInfoView);
    smallColumn->layout()->addWidget(btnFont);
    loadDefaultViewButton = smallButton(
        QStringLiteral("GlowButton10"), QStringLiteral("Load Default View"), QStyle::SP_DialogResetButton);
    smallColumn->layout()->addWidget(loadDefaultViewButton);
    btnScrollDocTabs = smallButton(
        QStringLiteral("btnScrollDocTabs"), QStringLiteral("View/Hide Scroll Doc Tabs"), QStyle::SP_ArrowRight);
    smallColumn->layout()->addWidget(btnScrollDocTabs);
    btnView = largeButton(QStringLiteral("btnView"), QStringLiteral("View"), QStyle::SP_TitleBarMaxButton);
    // The panel menu is handed to TPanelMenus in createDockPanels, which is why the ribbon is
    // built before the panels.
    PopupPanelMenu = new QMenu(this);
    PopupPanelMenu->setObjectName(QStringLiteral("PopupPanelMenu"));
    btnView->setMenu(PopupPanelMenu);
    btnView->setPopupMode(QToolButton::InstantPopup);
    appearance->addWidget(btnView);
}

void TfrmMain::createActionMenu()
{
    // Each item gives an action's object name, its caption and the request value it sends.
    struct Item {
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The third string of each item is shown as the tool tip and kept as the action's data, which
    // ActionClick sends as the Action request's value.
    static const Item items[] = {{"actionStart", "Start", "1"}, {"actionPause", "Pause", "2"},
        {"actionStop", "Stop", "0"}, {"actionAbort", "Abort", "3"}, {"actionCalibrate", "Calibrate", "5"}};
    for (const Item& item : items) {
        QAction* action = PopupActionMenu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        // The hint is what the item sends (a status tip would show in the status bar).
        action->setToolTip(QString::fromLatin1(item.hint));
        action->setData(QString::fromLatin1(item.hint));
        connect(action, &QAction::triggered, this,
            [this, action] { platform::runGuarded([this, action] { ActionClick(action); }); });
    }
    // Selected and All both call ResetAlarm1Click, with false and true.
    ResetAlarm1 = PopupActionMenu->addMenu(QStringLiteral("Reset Alarm"));
    ResetAlarm1->setObjectName(QStringLiteral("ResetAlarm1"));
    ResetAlarm1->menuAction()->setObjectName(QStringLiteral("ResetAlarm1Item"));
    QAction* selected = ResetAlarm1->addAction(QStringLiteral("Selected"));
    selected->setObjectName(QStringLiteral("resetAlarmSelected"));
    connect(selected, &QAction::triggered, this, [this] { platform::runGuarded([this] { ResetAlarm1Click(false); }); });
    QAction* all = ResetAlarm1->addAction(QStringLiteral("All"));
    all->setObjectName(QStringLiteral("resetAlarmAll"));
    connect(all, &QAction::triggered, this, [this] { platform::runGuarded([this] { ResetAlarm1Click(true); }); });
    // The Reset Alarm submenu is enabled or disabled just before the action menu opens.
    connect(PopupActionMenu, &QMenu::aboutToShow, this,
        [this] { platform::runGuarded([this] { PopupActionMenuPopup(); }); });
}

// The first three Help buttons open fixed pages; About opens the about box through
// createDockCommands.
void TfrmMain::createHelpPage()
{
    atbpHelp = ToolBarPager1->addPage(QStringLiteral("atbpHelp"), QStringLiteral("Help"));
    TRibbonToolBar* help = ToolBarPager1->addToolBar(atbpHelp, QStringLiteral("atbHelp"), QStringLiteral("Help"));

    QToolButton* visit = largeButton(QStringLiteral("GlowButton14"), QStringLiteral("Visit"), QStyle::SP_DirHomeIcon);
    connect(visit, &QToolButton::clicked, this, [this] { platform::runGuarded([this] { GlowButton14Click(); }); });
    help->addWidget(visit);
    QToolButton* support
        = largeButton(QStringLiteral("GlowButton15"), QStringLiteral("Support"), QStyle::SP_MessageBoxQuestion);
    connect(support, &QToolButton::clicked, this, [this] { platform::runGuarded([this] { GlowButton15Click(); }); });
    help->addWidget(support);
    QToolButton* feedback
        = largeButton(QStringLiteral("GlowButton13"), QStringLiteral("Feedback"), QStyle::SP_FileDialogListView);
    connect(feedback, &QToolButton::clicked, this, [this] { platform::runGuarded([this] { GlowButton13Click(); }); });
    help->addWidget(feedback);
    btnAbout = largeButton(QStringLiteral("btnAbout"), QStringLiteral("About"), QStyle::SP_MessageBoxInformation);
    help->addWidget(btnAbout);
}

// Each entry of the panel table becomes a dock with the entry's caption and name, holding the
// contents its create function makes from the shared context. panels_ keeps the entry, dock and
// contents together for every loop over panels in the window.
void TfrmMain::createDockPanels()
{
    const TPanelContext context{session_, [this](const QString& line) { Log(line); }, radopt};
    for (const TPanelEntry& entry : PanelTable()) {
        auto* dock = new QDockWidget(entry.caption, this);
        dock->setObjectName(entry.name);
        TPanel* contents = entry.create(context);
        dock->setWidget(contents);
        panels_.append({&entry, dock, contents});
    }
    // The alarm and event log panels are looked up once; Log and the Reset Alarm items use them.
    alarms_ = panelOf<TAlarmsPanel>();
    eventLog_ = panelOf<TEventLogPanel>();
    // The dock site is made only after every dock exists, and the panel menus need both the site
    // and PopupPanelMenu.
    Site = new TDockSite(this, panels_);
    panelMenus_ = new TPanelMenus(Site, PopupPanelMenu);
    // createDockCommands connects buttons made in createRibbon and uses Site, so it comes after
    // both.
    createDockCommands();
}

// Every session signal is connected before start, so nothing the session reports at start is
// missed.
void TfrmMain::createTethering()
{
    connect(session_, &TClientSession::logLine, this, &TfrmMain::Log);
    connect(session_, &TClientSession::busyChanged, this, &TfrmMain::showBusy);
    connect(session_, &TClientSession::serverListChanged, this, &TfrmMain::showServerList);
    connect(session_, &TClientSession::discoveryFinished, this, &TfrmMain::connectFirstServerOnce);
    connect(session_, &TClientSession::connectionTextChanged, this,
        [this](const QString& text) { StatusBarPro1->setPanelText(TClientStatusBar::Connection, text); });
    connect(session_, &TClientSession::commandsEnabled, this, &TfrmMain::setOfflineSetEnabled);
    connect(session_, &TClientSession::instrumentViewsCleared, this, &TfrmMain::clearInstrumentViews);
    connect(session_, &TClientSession::instrumentPanelsShown, this, &TfrmMain::ShowInstrumentPanels);
    connect(session_, &TClientSession::viewedInstrumentChanged, this, &TfrmMain::showViewedInstrument);
    connect(session_, &TClientSession::errorBox, this,
        [](const QString& text) { platform::DialogService::current().error(text); });
    connect(session_, &TClientSession::warningBox, this,
        [](const QString& text) { platform::DialogService::current().warning(text); });
    platform::runGuarded([this] { session_->start(); });
}

// ---- the window's life --------------------------------------------------

void TfrmMain::FormCreate()
{
    // An empty AppPath setting means the program's folder; the trailing slash lets the Reports and
    // Logs paths be appended directly.
    AppPath = settings_.AppPath.isEmpty() ? platform::programFolder() : settings_.AppPath;
    if (!AppPath.endsWith(QLatin1Char('/')))
        AppPath += QLatin1Char('/');
    // Received files are placed under AppPath.
    fileTargets_ = TReceivedFileTargets(AppPath);
    for (const TDockedPanel& panel : panels_)
        panelMenus_->AddPanelMenuItem(panel.dock);
    FillStyleList();
    setWindowTitle(designCaption() + QStringLiteral(" - ")
        + QStringLiteral("Client ID : %1").arg(session_->manager()->Identifier()));
    ReportFolder = AppPath + QStringLiteral("Reports/");
    StatusBarPro1->setDesignWidths();
    // The instrument panels of the status bar stay hidden until the session shows them.
    ShowInstrumentPanels(false);
    // The offline set; the tables' Apply and Undo buttons are disabled as
    // their panels are made.
    setOfflineSetEnabled(false);
    btConnect->setEnabled(false);
    cbxServerTarget->setEnabled(false);

    const QDir appFolder(AppPath);
    // A Logs folder under AppPath is made when missing; a failed mkdir throws, which ends
    // FormCreate before anything after it.
    if (!appFolder.exists(QStringLiteral("Logs")) && !appFolder.mkdir(QStringLiteral("Logs")))
        throw platform::Exception(QStringLiteral("Cannot create Logs"));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window restored from the task bar is not shown afresh.
    if (!event->spontaneous())
        platform::runGuarded([this] { FormShow(); });
}

void TfrmMain::FormShow()
{
    // FLoaded limits the layout load to the first show, while discovery runs on every show that is
    // not spontaneous.
    if (!FLoaded) {
        // Creates the native window before a layout is loaded or applied.
        winId();
        // A layout that cannot be applied or written is reported; the
        // start-up goes on to discovery all the same.
        platform::runGuarded([this] { loadLayoutAtFirstShow(); });
        FLoaded = true;
    }
    DiscoverServers();
    // The File page is brought to the front on every such show.
    ToolBarPager1->setCurrentWidget(atbpFile);
}

// FormCloseQuery always leaves canClose true after telling the session it is closing, so the close
// goes on. The layout is then saved before the base class handles the event.
void TfrmMain::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    platform::runGuarded([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

void TfrmMain::FormCloseQuery(bool& canClose)
{
    session_->Closing();
    canClose = true;
}

void TfrmMain::FormClose() { saveLayoutAtClose(); }

// ---- commands -----------------------------------------------------------

void TfrmMain::ShapeButton1Click() { close(); }

// Each Help button hands its fixed page to QDesktopServices, which opens it with the system's
// default handler.
void TfrmMain::GlowButton14Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(HomePage))); }

void TfrmMain::GlowButton15Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(SupportPage))); }

void TfrmMain::GlowButton13Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(FeedbackPage))); }

// The four request buttons and each panel's online state switch together; FormCreate starts them
// disabled, and the session's commandsEnabled signal switches them later.
void TfrmMain::setOfflineSetEnabled(bool enabled)
{
    for (QToolButton* button : {btnRequestDataRefresh, btnRptRequest, btnAction, btnCalibration})
        button->setEnabled(enabled);
    // The tables' Edit buttons.
    for (const TDockedPanel& panel : panels_)
        panel.contents->setOnline(enabled);
}

void TfrmMain::ShowInstrumentPanels(bool show) { StatusBarPro1->ShowInstrumentPanels(show); }

void TfrmMain::Log(const QString& line) { eventLog_->Log(line); }

// Each panel empties its instrument views, and the status bar's instrument panels are hidden
// again.
void TfrmMain::clearInstrumentViews()
{
    for (const TDockedPanel& panel : panels_)
        panel.contents->clearInstrumentViews();
    ShowInstrumentPanels(false);
}

void TfrmMain::showBusy(bool busy)
{
    if (busy)
        showHourglass();
    else
        restoreDefaultCursor();
}

// An override is set only when none is active, so repeated busy signals do not stack overrides.
void TfrmMain::showHourglass()
{
    if (!QGuiApplication::overrideCursor())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

// Loops until no override is left, so every stacked override is undone, including ones set
// elsewhere.
void TfrmMain::restoreDefaultCursor()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// ---- server discovery, pairing and connection ---------------------------

void TfrmMain::DiscoverServers() { session_->DiscoverServers(); }

// Connects at most once per window, only when ConnectFirstServer is set and the list has a server.
// The zero-delay timer runs the connect after the discoveryFinished slot has returned.
void TfrmMain::connectFirstServerOnce()
{
    if (!settings_.ConnectFirstServer || demoConnectDone_ || cbxServerTarget->count() == 0)
        return;
    demoConnectDone_ = true;
    cbxServerTarget->setCurrentIndex(0);
    QTimer::singleShot(0, this, [this] { platform::runGuarded([this] { btConnectClick(); }); });
}

// Connect and the list are enabled only when the list is not empty. With "B" chosen and a new list
// of "A" and "B" the choice stays at index 1; a new list without "B" falls back to index 0.
void TfrmMain::showServerList(const QStringList& entries)
{
    const QString chosen = cbxServerTarget->currentText();
    cbxServerTarget->clear();
    cbxServerTarget->addItems(entries);
    btConnect->setEnabled(cbxServerTarget->count() > 0);
    cbxServerTarget->setEnabled(btConnect->isEnabled());
    // The server chosen before stays chosen; otherwise the first one is, so
    // that Connect always has a server.
    const int kept = cbxServerTarget->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cbxServerTarget->setCurrentIndex(kept >= 0 ? kept : 0);
}

void TfrmMain::btnRefreshSrvListClick() { session_->ReloadServerList(); }

// Connects to whatever server text the list shows.
void TfrmMain::btConnectClick() { session_->Connect(cbxServerTarget->currentText()); }

void TfrmMain::showViewedInstrument(int instrument) { StatusBarPro1->showViewedInstrument(instrument); }
