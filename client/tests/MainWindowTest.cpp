/*
 * Checks the main window as built from settings in a temporary folder, before any server is met:
 * which folders construction makes, how a failure to make Logs is reported, the caption, the
 * offline state of each command, the status bar, the panels and ribbon pages, and the exit orb.
 * Each test builds its own window through nextWindowSettings from slot 40 on, keeping its ports
 * apart from those of other tests. Where dialogs matter, ScopedScriptedDialogs records them, and
 * the test reads back their texts and kinds.
 */
#include "ClientTestSupport.h"
#include "d_MainFormUnit.h"
#include "StatusBarPro.h"
#include "SystemColors.h"

#include "ui/DialogService.h"

#include "tethering/TetheringManager.h"

#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each window of these tests takes ports of its own.
TClientSettings settingsIn(const QString& folder) { return nextWindowSettings(folder, 40); }

// A missing widget fails here, since the caller's EXPECT_FALSE alone would pass on it.
bool enabled(const TfrmMain& window, const char* name)
{
    auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget && widget->isEnabled();
}

} // namespace

TEST(FarlinkWindow, CreationMakesOnlyTheLogsFolderBesideTheProgram)
{
    QTemporaryDir folder;
    platform::ScopedScriptedDialogs dialogs;
    TfrmMain window(settingsIn(folder.path()));
    const QDir appFolder(folder.path());
    // Construction makes Logs only, yet the report folder path is already set, ending in a slash.
    EXPECT_TRUE(appFolder.exists(QStringLiteral("Logs")));
    EXPECT_FALSE(appFolder.exists(QStringLiteral("Reports")));
    EXPECT_FALSE(appFolder.exists(QStringLiteral("Calibration")));
    EXPECT_EQ(window.reportFolder(), folder.path() + QStringLiteral("/Reports/"));
    // No dialog at all on a sound start.
    EXPECT_TRUE(dialogs->texts().isEmpty());
}

TEST(FarlinkWindow, ALogsFolderThatCannotBeMadeIsReportedAndTheWindowGoesOn)
{
    QTemporaryDir folder;
    platform::ScopedScriptedDialogs dialogs;
    // Two missing levels under the temporary folder, so Logs cannot be made there.
    TfrmMain window(settingsIn(folder.path() + QStringLiteral("/missing/deeper")));
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Cannot create Logs")});
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown().front().kind, platform::DialogKind::Error);
    // The window goes on after the error, still offline with Connect disabled.
    EXPECT_FALSE(enabled(window, "btConnect"));
}

TEST(FarlinkWindow, TheCaptionCarriesTheClientIdentifier)
{
    QTemporaryDir folder;
    TfrmMain window(settingsIn(folder.path()));
    const QString id = window.clientManager()->Identifier();
    // The identifier's length is fixed at 38 characters.
    EXPECT_EQ(id.size(), 38);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Farlink - Client ID : ") + id);
}

TEST(FarlinkWindow, StartsOfflineWithConnectionAndOnlineCommandsDisabled)
{
    QTemporaryDir folder;
    TfrmMain window(settingsIn(folder.path()));
    for (const char* name : {"btConnect", "cbxServerTarget", "btnRequestDataRefresh", "btnRptRequest", "btnAction",
             "btnCalibration", "btnEditCalSch", "btnEditMaintSch", "btnEditSequence", "btnApplyEditCS", "btnUndoEditCS",
             "btnApplyEditMS", "btnUndoEditMS", "btnApplyEditSQ", "btnUndoEditSQ"})
        EXPECT_FALSE(enabled(window, name)) << name;
    for (const char* name : {"btnRefreshSrvList", "GlowButton14", "GlowButton15", "GlowButton13", "btnAbout", "btnView",
             "cbStyle", "btnFont", "GlowButton10", "btnScrollDocTabs", "ShapeButton1"})
        EXPECT_TRUE(enabled(window, name)) << name;
    EXPECT_FALSE(window.isServerConnected());
    EXPECT_TRUE(window.serverIdentifier().isEmpty());
    // Instrument 1 is the one viewed at start.
    EXPECT_EQ(window.viewedInstrument(), 1);
}

TEST(FarlinkWindow, StatusBarShowsFourPanelsAndHidesTheInstrumentSelectors)
{
    QTemporaryDir folder;
    TfrmMain window(settingsIn(folder.path()));
    auto* bar = window.findChild<TStatusBarPro*>(QStringLiteral("StatusBarPro1"));
    ASSERT_NE(bar, nullptr);
    // Six panels exist; the last two, the instrument selectors, have no text and no width until
    // ShowInstrumentPanels(true).
    ASSERT_EQ(bar->panelCount(), 6);
    const QStringList texts = {QStringLiteral("Offline"), QStringLiteral("Global Alarm"), QStringLiteral("00:00:00"),
        QStringLiteral("Status"), QString(), QString()};
    const int widths[] = {101, 151, 101, 531, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bar->panel(i).Text, texts[i]) << i;
        EXPECT_EQ(bar->panel(i).Width, widths[i]) << i;
    }
    EXPECT_EQ(bar->panel(0).ImageIndex, 0);
    EXPECT_EQ(bar->panel(1).ImageIndex, 1);
    EXPECT_EQ(bar->panel(4).Color, clHighlight());
    EXPECT_EQ(bar->panel(5).Color, clActiveCaption());
    EXPECT_EQ(bar->panel(4).Hint, QStringLiteral("Status Bar, View instrument 1"));
    EXPECT_EQ(bar->panel(5).Hint, QStringLiteral("Status Bar, View instrument 2"));
    EXPECT_EQ(bar->height(), 31);

    // Shown, the selectors become square: their width equals the bar's height of 31.
    window.ShowInstrumentPanels(true);
    EXPECT_EQ(bar->panel(4).Text, QStringLiteral("1"));
    EXPECT_EQ(bar->panel(5).Text, QStringLiteral("2"));
    EXPECT_EQ(bar->panel(4).Width, bar->height());
    EXPECT_EQ(bar->panel(5).Width, bar->height());
}

TEST(FarlinkWindow, HoldsTheSevenPanelsInDesignOrderAndTheTwoRibbonPages)
{
    QTemporaryDir folder;
    TfrmMain window(settingsIn(folder.path()));
    QStringList captions;
    // dockPanels gives the panels in design order, which the captions check.
    for (QDockWidget* panel : window.dockPanels())
        captions << panel->windowTitle();
    EXPECT_EQ(captions,
        (QStringList{"Current Alarms", "Event Log", "Instrument Test", "Recent History", "Result Trends", "Schedules",
            "Instrument Sequence"}));

    auto* ribbon = window.findChild<QTabWidget*>(QStringLiteral("ToolBarPager1"));
    ASSERT_NE(ribbon, nullptr);
    ASSERT_EQ(ribbon->count(), 2);
    EXPECT_EQ(ribbon->tabText(0), QStringLiteral("File"));
    EXPECT_EQ(ribbon->tabText(1), QStringLiteral("Help"));
    ribbon->setCurrentIndex(1);
    window.show();
    // Showing the window brings the ribbon back to File, whatever page was current before.
    EXPECT_EQ(ribbon->currentIndex(), 0);
}

TEST(FarlinkWindow, TheExitOrbClosesTheWindow)
{
    QTemporaryDir folder;
    TfrmMain window(settingsIn(folder.path()));
    window.show();
    ASSERT_TRUE(window.isVisible());
    // ShapeButton1 is the exit orb; its click hides the window.
    window.findChild<QToolButton*>(QStringLiteral("ShapeButton1"))->click();
    EXPECT_FALSE(window.isVisible());
}
