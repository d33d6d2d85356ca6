// What a user sees at the first start: every panel of the design layout with
// legible content, at the design size and on a 1280 x 1024 screen.
#include "ClientTestSupport.h"
#include "InstrumentGrid.h"
#include "charts/ChartLoader.h"
#include "charts/ChartPanel.h"
#include "d_MainFormUnit.h"
#include "tables/TableText.h"

#include "sim/InstrumentCharts.h"
#include "sim/InstrumentTables.h"

#include "ui/DialogService.h"

#include <QApplication>
#include <QChart>
#include <QDockWidget>
#include <QFontMetrics>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each window of these tests takes ports of its own: slots 30 to 39.
TClientSettings settingsIn(const QString& folder) { return nextWindowSettings(folder, 30); }

TInstrumentGrid* grid(TfrmMain& window, const char* name)
{
    return window.findChild<TInstrumentGrid*>(QString::fromLatin1(name));
}

// The window as the instrument simulator fills it.
void fillFromSimulator(TfrmMain& window)
{
    LoadGridFromText(grid(window, "sgSequence"), sim::sequenceTable(1).toText());
    LoadGridFromText(grid(window, "sgCurrentAlarms"), sim::currentAlarmsTable(1).toText());
    LoadGridFromText(grid(window, "sgInstrumentTest"), sim::instrumentTestTable(1).toText());
    LoadGridFromText(grid(window, "sgScheduledCal"), sim::scheduledCalTable(1).toText());
    LoadGridFromText(grid(window, "sgScheduledMaint"), sim::scheduledMaintTable(1).toText());
    loadChartFromStream(window.findChild<TChartPanel*>(QStringLiteral("chartSignalAnalyser"))->chart(),
        charts::writeChartStream(sim::signalChart(1, 1)));
    loadChartFromStream(window.findChild<TChartPanel*>(QStringLiteral("chartResultAnalyser"))->chart(),
        charts::writeChartStream(sim::resultChart(1)));
}

// The widest text of a grid column plus the room the column sizing adds.
int textWidth(const TInstrumentGrid* grid, int col)
{
    int widest = 0;
    for (int row = 0; row < grid->RowCount(); ++row) {
        const QFontMetrics metrics(row < grid->FixedRows() ? grid->FixedFont() : grid->Font());
        widest = std::max(widest, metrics.horizontalAdvance(grid->Cells(col, row)));
    }
    return widest + 10;
}

struct ScreenCase {
    const char* what;
    QSize atFirstShow;
    QSize afterwards;
    // The rows of the sequence in view at least.
    int sequenceRows;
};

// The tab bar of the main window that holds a tab with this caption.
const QTabBar* tabBarOf(const TfrmMain& window, const QString& caption)
{
    for (const QTabBar* bar : window.findChildren<QTabBar*>(Qt::FindDirectChildrenOnly))
        for (int i = 0; bar->isVisible() && i < bar->count(); ++i)
            if (bar->tabText(i) == caption)
                return bar;
    return nullptr;
}

QRect inWindow(const QWidget* widget, const TfrmMain& window)
{
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

} // namespace

TEST(FarlinkFirstScreen, EveryPanelShowsItsContentLegibly)
{
    const QSize design(972, 648);
    const QSize large(1280, 1024);
    const QSize least(800, 560);
    const ScreenCase cases[] = {
        {"design size", design, design, 4},
        {"first shown on a 1280 x 1024 screen", large, large, 4},
        {"design size, then enlarged", design, large, 4},
        {"800 x 560", least, least, 2},
        {"design size, then made 800 x 560", design, least, 2},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        platform::ScopedScriptedDialogs dialogs;
        TfrmMain window(settingsIn(folder.path()));
        EXPECT_EQ(window.size(), design);
        window.resize(c.atFirstShow);
        window.show();
        fillFromSimulator(window);
        window.resize(c.afterwards);
        QApplication::processEvents();
        EXPECT_EQ(window.size(), c.afterwards);

        // The sequence shows its header and rows; the bottom zone its tabs.
        const TInstrumentGrid* sequence = grid(window, "sgSequence");
        EXPECT_GE(sequence->viewport()->height(), c.sequenceRows * sequence->DefaultRowHeight());
        for (const char* name : {"pnlRecentHistory", "pnlResultTrends"}) {
            auto* panel = window.findChild<QDockWidget*>(QString::fromLatin1(name));
            panel->raise();
            QApplication::processEvents();
            const TChartPanel* view = panel->findChild<TChartPanel*>();
            const QChart* chart = view->chart();
            EXPECT_GE(chart->plotArea().height(), TChartPanel::MinPlotHeight) << name;
            EXPECT_GE(chart->plotArea().width(), 2 * TChartPanel::MinPlotHeight) << name;
            // Whole inside its panel, above the tab bar of its zone.
            const QRect shown = inWindow(view, window);
            EXPECT_TRUE(inWindow(panel, window).contains(shown)) << name;
            const QTabBar* tabs = tabBarOf(window, panel->windowTitle());
            ASSERT_NE(tabs, nullptr) << name;
            EXPECT_LT(shown.bottom(), tabs->geometry().top()) << name;
        }
        // Shown where there is room, the top zone takes its larger, design
        // share.
        if (c.atFirstShow == large) {
            const int top = window.findChild<QDockWidget*>(QStringLiteral("pnlSequence"))->height();
            const int bottom = window.findChild<QDockWidget*>(QStringLiteral("pnlEventLog"))->height();
            EXPECT_GT(top, bottom * 3 / 2) << top << " / " << bottom;
        }

        struct Stretch {
            const char* grid;
            int col;
        };
        for (const Stretch s : {Stretch{"sgSequence", 7}, Stretch{"sgCurrentAlarms", 7},
                 Stretch{"sgInstrumentTest", 10}, Stretch{"sgScheduledCal", 2}, Stretch{"sgScheduledMaint", 2}}) {
            const TInstrumentGrid* g = grid(window, s.grid);
            EXPECT_GE(g->ColWidths(s.col), textWidth(g, s.col)) << s.grid;
        }
        window.close();
    }
}
