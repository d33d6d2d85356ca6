#include "d_MainFormUnit.h"

#include "ButtonIcons.h"
#include "StatusBarPro.h"
#include "StatusImages.h"
#include "SystemColors.h"
#include "ToolBarPager.h"
#include "PanelMenus.h"
#include "charts/ChartLoader.h"
#include "charts/ChartPanel.h"

#include "core/Exception.h"
#include "core/ProgramFolder.h"
#include "ui/DefaultHandler.h"
#include "ui/DialogService.h"

#include "tethering/TetheringManager.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The maker's pages behind the three Help buttons.
const char* const HomePage = "https://www.example.com/";
const char* const SupportPage = "https://www.example.com/support";
const char* const FeedbackPage = "https://www.example.com/information-request";

constexpr int StatusBarHeight = 31;

QFont verdana(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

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

    createRibbon();
    createDockPanels();
    createStatusBar();

    connect(btConnect, &QToolButton::clicked, this, [this] { platform::runGuarded([this] { btConnectClick(); }); });
    connect(btnRefreshSrvList, &QToolButton::clicked, this,
        [this] { platform::runGuarded([this] { btnRefreshSrvListClick(); }); });

    methodCountdown = new QTimer(this);
    methodCountdown->setObjectName(QStringLiteral("methodCountdown"));
    methodCountdown->setInterval(1000);
    connect(
        methodCountdown, &QTimer::timeout, this, [this] { platform::runGuarded([this] { methodCountdownTimer(); }); });
    connect(btnRequestDataRefresh, &QToolButton::clicked, this,
        [this] { platform::runGuarded([this] { btnRequestDataRefreshClick(); }); });
    connect(StatusBarPro1, &TStatusBarPro::panelClick, this, [this](int panel) {
        if (panel == 4 || panel == 5)
            platform::runGuarded([this, panel] { StatusBarPro1Panels4Click(panel); });
    });
    createReportCommands();
    createTethering();
    observeReceipt();
    platform::runGuarded([this] { FormCreate(); });
    createEditCycles();
}

TfrmMain::~TfrmMain() = default;

QString TfrmMain::designCaption() { return QStringLiteral("Farlink"); }

QStringList TfrmMain::eventLogLines() const
{
    const QString text = Memo1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// ---- design -------------------------------------------------------------

QToolButton* TfrmMain::largeButton(const QString& objectName, const QString& caption, int standardIcon)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    button->setIcon(withDisabledLook(style()->standardIcon(QStyle::StandardPixmap(standardIcon)), {QSize(32, 32)}));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    return button;
}

QToolButton* TfrmMain::smallButton(const QString& objectName, const QString& hint, int standardIcon)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(hint);
    // An icon without a caption: its role is its name.
    button->setAccessibleName(hint);
    button->setIcon(withDisabledLook(style()->standardIcon(QStyle::StandardPixmap(standardIcon)), {QSize(18, 18)}));
    button->setIconSize(QSize(18, 18));
    button->setAutoRaise(true);
    return button;
}

void TfrmMain::createRibbon()
{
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
    atbpFile = ToolBarPager1->addPage(QStringLiteral("atbpFile"), QStringLiteral("File"));

    TRibbonToolBar* connection
        = ToolBarPager1->addToolBar(atbpFile, QStringLiteral("atbConnection"), QStringLiteral("Connection"));
    QWidget* serverColumn = connection->addColumn();
    serverColumn->layout()->addWidget(new QLabel(QStringLiteral("Servers List")));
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
    PopupActionMenu = new QMenu(this);
    PopupActionMenu->setObjectName(QStringLiteral("PopupActionMenu"));
    createActionMenu();
    btnAction->setMenu(PopupActionMenu);
    btnAction->setPopupMode(QToolButton::InstantPopup);
    quickSteps->addWidget(btnAction);
    btnCalibration = largeButton(
        QStringLiteral("btnCalibration"), QStringLiteral("Calibration"), QStyle::SP_FileDialogContentsView);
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
    PopupPanelMenu = new QMenu(this);
    PopupPanelMenu->setObjectName(QStringLiteral("PopupPanelMenu"));
    btnView->setMenu(PopupPanelMenu);
    btnView->setPopupMode(QToolButton::InstantPopup);
    appearance->addWidget(btnView);
}

void TfrmMain::createActionMenu()
{
    struct Item {
        const char* name;
        const char* caption;
        const char* hint;
    };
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
    ResetAlarm1 = PopupActionMenu->addMenu(QStringLiteral("Reset Alarm"));
    ResetAlarm1->setObjectName(QStringLiteral("ResetAlarm1"));
    ResetAlarm1->menuAction()->setObjectName(QStringLiteral("ResetAlarm1Item"));
    QAction* selected = ResetAlarm1->addAction(QStringLiteral("Selected"));
    selected->setObjectName(QStringLiteral("resetAlarmSelected"));
    connect(selected, &QAction::triggered, this, [this] { platform::runGuarded([this] { ResetAlarm1Click(false); }); });
    QAction* all = ResetAlarm1->addAction(QStringLiteral("All"));
    all->setObjectName(QStringLiteral("resetAlarmAll"));
    connect(all, &QAction::triggered, this, [this] { platform::runGuarded([this] { ResetAlarm1Click(true); }); });
    connect(PopupActionMenu, &QMenu::aboutToShow, this,
        [this] { platform::runGuarded([this] { PopupActionMenuPopup(); }); });
}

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

QWidget* TfrmMain::createEditBar(const QString& caption, const QString& editName, const QString& applyName,
    const QString& undoName, QToolButton** edit, QToolButton** apply, QToolButton** undo)
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    *edit = smallButton(editName, QStringLiteral("Edit"), QStyle::SP_FileDialogStart);
    *apply = smallButton(applyName, QStringLiteral("Apply Changes"), QStyle::SP_DialogApplyButton);
    *undo = smallButton(undoName, QStringLiteral("Undo Edit"), QStyle::SP_ArrowBack);
    // Three bars carry the same buttons; the name says whose table they act on.
    const QString table = caption.isEmpty() ? QStringLiteral("Instrument Sequence") : caption;
    (*edit)->setAccessibleName(QStringLiteral("Edit %1").arg(table));
    (*apply)->setAccessibleName(QStringLiteral("Apply Changes to %1").arg(table));
    (*undo)->setAccessibleName(QStringLiteral("Undo Edit of %1").arg(table));
    row->addWidget(*edit);
    row->addWidget(*apply);
    row->addWidget(*undo);
    if (!caption.isEmpty()) {
        auto* title = new QLabel(caption);
        title->setFont(verdana(11, true));
        row->addWidget(title);
    }
    row->addStretch(1);
    return bar;
}

QChartView* TfrmMain::createChart(const QString& objectName)
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("TChart"));
    chart->setTitleFont(verdana(11));
    auto* view = new TChartPanel(chart);
    view->setObjectName(objectName);
    return view;
}

QWidget* TfrmMain::createAlarmsPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    sgCurrentAlarms
        = createInstrumentGrid({"sgCurrentAlarms", 11, 0, 50, {64, 64, 64, 64, 64, 64, 64, 270}, 7, "Verdana"}, panel);
    column->addWidget(sgCurrentAlarms, 1);
    // Holds the alarm setup table for the alarm hints; never shown.
    sgSetupAlarms
        = createInstrumentGrid({"sgSetupAlarms", 10, 0, 50, {60, 64, 64, 64, 64, 64, 64, 338}, 0, "Verdana"}, panel);
    sgSetupAlarms->setVisible(false);
    sgSetupAlarms->HideColumn(9);
    column->addWidget(sgSetupAlarms);
    return panel;
}

QWidget* TfrmMain::createSchedulesPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(createEditBar(QStringLiteral("Calibration Schedule"), QStringLiteral("btnEditCalSch"),
        QStringLiteral("btnApplyEditCS"), QStringLiteral("btnUndoEditCS"), &btnEditCalSch, &btnApplyEditCS,
        &btnUndoEditCS));
    sgScheduledCal
        = createInstrumentGrid({"sgScheduledCal", 6, 0, 20, {71, 71, 67, 70, 70, 70}, 2, "MS Sans Serif"}, panel);
    column->addWidget(sgScheduledCal, 1);
    column->addWidget(createEditBar(QStringLiteral("Maintenance Schedule"), QStringLiteral("btnEditMaintSch"),
        QStringLiteral("btnApplyEditMS"), QStringLiteral("btnUndoEditMS"), &btnEditMaintSch, &btnApplyEditMS,
        &btnUndoEditMS));
    sgScheduledMaint
        = createInstrumentGrid({"sgScheduledMaint", 7, 0, 20, {60, 60, 56, 60, 60, 60, 63}, 2, "MS Sans Serif"}, panel);
    column->addWidget(sgScheduledMaint, 1);
    return panel;
}

QWidget* TfrmMain::createSequencePanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(createEditBar(QString(), QStringLiteral("btnEditSequence"), QStringLiteral("btnApplyEditSQ"),
        QStringLiteral("btnUndoEditSQ"), &btnEditSequence, &btnApplyEditSQ, &btnUndoEditSQ));
    sgSequence = createInstrumentGrid({"sgSequence", 16, 1, 131, {28}, 7, "MS Sans Serif"}, panel);
    column->addWidget(sgSequence, 1);
    return panel;
}

QDockWidget* TfrmMain::addDockPanel(const QString& objectName, const QString& caption, QWidget* contents)
{
    auto* panel = new QDockWidget(caption, this);
    panel->setObjectName(objectName);
    panel->setWidget(contents);
    dockPanels_.append(panel);
    return panel;
}

void TfrmMain::createDockPanels()
{
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    sgInstrumentTest = createInstrumentGrid({"sgInstrumentTest", 11, 0, 20, {}, 10, "MS Sans Serif"}, nullptr);
    chartSignalAnalyser = createChart(QStringLiteral("chartSignalAnalyser"));
    chartResultAnalyser = createChart(QStringLiteral("chartResultAnalyser"));

    // Design order.
    QDockWidget* alarms
        = addDockPanel(QStringLiteral("pnlAlarms"), QStringLiteral("Current Alarms"), createAlarmsPanel());
    QDockWidget* eventLog = addDockPanel(QStringLiteral("pnlEventLog"), QStringLiteral("Event Log"), Memo1);
    QDockWidget* instrumentTest
        = addDockPanel(QStringLiteral("pnlIntrumentTest"), QStringLiteral("Instrument Test"), sgInstrumentTest);
    QDockWidget* recentHistory
        = addDockPanel(QStringLiteral("pnlRecentHistory"), QStringLiteral("Recent History"), chartSignalAnalyser);
    QDockWidget* resultTrends
        = addDockPanel(QStringLiteral("pnlResultTrends"), QStringLiteral("Result Trends"), chartResultAnalyser);
    QDockWidget* schedules
        = addDockPanel(QStringLiteral("pnlSchedules"), QStringLiteral("Schedules"), createSchedulesPanel());
    QDockWidget* sequence
        = addDockPanel(QStringLiteral("pnlSequence"), QStringLiteral("Instrument Sequence"), createSequencePanel());

    createDockSite(alarms, eventLog, instrumentTest, recentHistory, resultTrends, schedules, sequence);
}

void TfrmMain::createStatusBar()
{
    StatusBarPro1 = new TStatusBarPro(this);
    StatusBarPro1->setObjectName(QStringLiteral("StatusBarPro1"));
    StatusBarPro1->setFixedHeight(StatusBarHeight);
    StatusBarPro1->setFont(verdana(12, true));
    StatusBarPro1->setImages(statusBarImages());

    TStatusPanel connection;
    connection.Text = QStringLiteral("Offline");
    connection.Width = 101;
    connection.ImageIndex = siWindow;
    connection.Indent = 3;
    StatusBarPro1->addPanel(connection);

    TStatusPanel alarm;
    alarm.Text = QStringLiteral("Global Alarm");
    alarm.Width = 151;
    alarm.ImageIndex = siGreenLamp;
    StatusBarPro1->addPanel(alarm);

    TStatusPanel countdown;
    countdown.Text = QStringLiteral("00:00:00");
    countdown.Width = 101;
    countdown.Alignment = Qt::AlignCenter;
    StatusBarPro1->addPanel(countdown);

    TStatusPanel status;
    status.Text = QStringLiteral("Status");
    status.Width = 531;
    status.AutoSize = true;
    StatusBarPro1->addPanel(status);

    TStatusPanel instrument1;
    instrument1.Text = QStringLiteral("1");
    instrument1.Width = 36;
    instrument1.Alignment = Qt::AlignCenter;
    instrument1.Color = clHighlight();
    instrument1.FontColor = Qt::white;
    instrument1.Hint = QStringLiteral("Status Bar, View instrument 1");
    StatusBarPro1->addPanel(instrument1);

    TStatusPanel instrument2 = instrument1;
    instrument2.Text = QStringLiteral("2");
    instrument2.Color = clActiveCaption();
    instrument2.RaisedBevel = true;
    instrument2.Hint = QStringLiteral("Status Bar, View instrument 2");
    StatusBarPro1->addPanel(instrument2);

    setStatusBar(StatusBarPro1);
}

void TfrmMain::createTethering()
{
    session_ = new TClientSession(settings_, this);
    session_->setObjectName(QStringLiteral("session"));
    connect(session_, &TClientSession::logLine, this, &TfrmMain::Log);
    connect(session_, &TClientSession::busyChanged, this, &TfrmMain::showBusy);
    connect(session_, &TClientSession::serverListChanged, this, &TfrmMain::showServerList);
    connect(session_, &TClientSession::discoveryFinished, this, &TfrmMain::connectFirstServerOnce);
    connect(session_, &TClientSession::connectionTextChanged, this,
        [this](const QString& text) { StatusBarPro1->setPanelText(0, text); });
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
    AppPath = settings_.AppPath.isEmpty() ? platform::programFolder() : settings_.AppPath;
    if (!AppPath.endsWith(QLatin1Char('/')))
        AppPath += QLatin1Char('/');
    fileTargets_ = TReceivedFileTargets(AppPath);
    for (QDockWidget* panel : dockPanels_)
        panelMenus_->AddPanelMenuItem(panel);
    FillStyleList();
    setWindowTitle(designCaption() + QStringLiteral(" - ")
        + QStringLiteral("Client ID : %1").arg(session_->manager()->Identifier()));
    ReportFolder = AppPath + QStringLiteral("Reports/");
    StatusBarPro1->setPanelWidth(0, 101);
    StatusBarPro1->setPanelWidth(1, 151);
    StatusBarPro1->setPanelWidth(2, 101);
    ShowInstrumentPanels(false);
    setOfflineSetEnabled(false);
    btConnect->setEnabled(false);
    cbxServerTarget->setEnabled(false);
    for (QToolButton* button :
        {btnApplyEditCS, btnUndoEditCS, btnApplyEditMS, btnUndoEditMS, btnApplyEditSQ, btnUndoEditSQ})
        button->setEnabled(false);
    radopt = {QStringLiteral("No"), QStringLiteral("Once"), QStringLiteral("Yes")};

    const QDir appFolder(AppPath);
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
    if (!FLoaded) {
        winId();
        loadLayoutAtFirstShow();
        FLoaded = true;
    }
    DiscoverServers();
    ToolBarPager1->setCurrentWidget(atbpFile);
}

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

void TfrmMain::GlowButton14Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(HomePage))); }

void TfrmMain::GlowButton15Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(SupportPage))); }

void TfrmMain::GlowButton13Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(FeedbackPage))); }

void TfrmMain::setOfflineSetEnabled(bool enabled)
{
    for (QToolButton* button : {btnRequestDataRefresh, btnRptRequest, btnAction, btnCalibration, btnEditCalSch,
             btnEditMaintSch, btnEditSequence})
        button->setEnabled(enabled);
}

void TfrmMain::ShowInstrumentPanels(bool show)
{
    if (show) {
        const int side = StatusBarPro1->height();
        const int fontPixels = StatusBarPro1->font().pixelSize();
        StatusBarPro1->setPanelText(4, QStringLiteral("1"));
        StatusBarPro1->setPanelText(5, QStringLiteral("2"));
        StatusBarPro1->setPanelWidth(4, side);
        StatusBarPro1->setPanelWidth(5, side);
        StatusBarPro1->setPanelFontPixelSize(4, fontPixels);
        StatusBarPro1->setPanelFontPixelSize(5, fontPixels);
    } else {
        StatusBarPro1->setPanelText(4, QString());
        StatusBarPro1->setPanelText(5, QString());
        StatusBarPro1->setPanelWidth(4, 0);
        StatusBarPro1->setPanelWidth(5, 0);
    }
}

void TfrmMain::Log(const QString& line) { Memo1->appendPlainText(line); }

void TfrmMain::clearInstrumentViews()
{
    for (TInstrumentGrid* grid : {sgSequence, sgCurrentAlarms, sgScheduledCal, sgScheduledMaint, sgInstrumentTest})
        clearGridCells(grid);
    for (TGridEditCycle* cycle : {scheduledCalEdit_.get(), scheduledMaintEdit_.get(), sequenceEdit_.get()})
        cycle->GridCleared();
    for (QChartView* view : {chartSignalAnalyser, chartResultAnalyser})
        clearChart(view->chart());
    ShowInstrumentPanels(false);
}

void TfrmMain::showBusy(bool busy)
{
    if (busy)
        showHourglass();
    else
        restoreDefaultCursor();
}

void TfrmMain::showHourglass()
{
    if (!QGuiApplication::overrideCursor())
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void TfrmMain::restoreDefaultCursor()
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// ---- server discovery, pairing and connection ---------------------------

void TfrmMain::DiscoverServers() { session_->DiscoverServers(); }

void TfrmMain::connectFirstServerOnce()
{
    if (!settings_.ConnectFirstServer || demoConnectDone_ || cbxServerTarget->count() == 0)
        return;
    demoConnectDone_ = true;
    cbxServerTarget->setCurrentIndex(0);
    QTimer::singleShot(0, this, [this] { platform::runGuarded([this] { btConnectClick(); }); });
}

void TfrmMain::UpdateServerList() { session_->UpdateServerList(); }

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

void TfrmMain::btnRefreshSrvListClick() { UpdateServerList(); }

void TfrmMain::btConnectClick() { session_->Connect(cbxServerTarget->currentText()); }

void TfrmMain::showViewedInstrument(int instrument)
{
    StatusBarPro1->setPanelColor(instrument + 3, clHighlight());
    StatusBarPro1->setPanelColor(6 - instrument, clActiveCaption());
}
