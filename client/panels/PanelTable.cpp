/*
 * Defines the one static list of dock panel entries. For each panel it gives the name, caption,
 * image, zone, tab and auto-hide settings, and a factory that makes the contents. Fields left out
 * take TPanelEntry's defaults: no active tab, no auto-hide, header menu on. The list is built on
 * the first call and lives for the whole run, so TDockedPanel may keep pointers to its entries.
 */
#include "panels/PanelTable.h"

#include "panels/AlarmsPanel.h"
#include "panels/AnalyserPanel.h"
#include "panels/EventLogPanel.h"
#include "panels/InstrumentTestPanel.h"
#include "panels/PanelImages.h"
#include "panels/SchedulesPanel.h"
#include "panels/SequencePanel.h"

#include "ResourceNames.h"

namespace {

// The width of the panels that hide automatically.
constexpr int AutoHideWidth = 447;

// Factory for panels whose constructor takes only the context.
template <class Panel> TPanel* make(const TPanelContext& context) { return new Panel(context); }

} // namespace

const QList<TPanelEntry>& PanelTable()
{
    using Z = TDockZone;
    // Each zone has exactly one entry with activeTab set: Documents has the sequence, Bottom the
    // event log, Beside the instrument test, and Side the schedules. Only the alarms entry turns
    // the header menu off. Only the instrument test and the schedules hide automatically, both at
    // 447. The two analyser entries use lambdas because that constructor also needs the chart
    // name.
    static const QList<TPanelEntry> table = {
        {.name = QStringLiteral("pnlAlarms"),
            .caption = QStringLiteral("Current Alarms"),
            .imageIndex = piAlarms,
            .zone = Z::Documents,
            .headerMenu = false,
            .create = make<TAlarmsPanel>},
        {.name = QStringLiteral("pnlEventLog"),
            .caption = QStringLiteral("Event Log"),
            .imageIndex = piEventLog,
            .zone = Z::Bottom,
            .activeTab = true,
            .create = make<TEventLogPanel>},
        {.name = QStringLiteral("pnlIntrumentTest"),
            .caption = QStringLiteral("Instrument Test"),
            .imageIndex = piTest,
            .zone = Z::Beside,
            .activeTab = true,
            .autoHideWidth = AutoHideWidth,
            .create = make<TInstrumentTestPanel>},
        {.name = QStringLiteral("pnlRecentHistory"),
            .caption = QStringLiteral("Recent History"),
            .imageIndex = piHistory,
            .zone = Z::Bottom,
            .create = [](const TPanelContext& context) { return new TAnalyserPanel(context, rn::SignalChart); }},
        {.name = QStringLiteral("pnlResultTrends"),
            .caption = QStringLiteral("Result Trends"),
            .imageIndex = piTrends,
            .zone = Z::Bottom,
            .create = [](const TPanelContext& context) { return new TAnalyserPanel(context, rn::ResultChart); }},
        {.name = QStringLiteral("pnlSchedules"),
            .caption = QStringLiteral("Schedules"),
            .imageIndex = piSchedules,
            .zone = Z::Side,
            .activeTab = true,
            .autoHideWidth = AutoHideWidth,
            .create = make<TSchedulesPanel>},
        {.name = QStringLiteral("pnlSequence"),
            .caption = QStringLiteral("Instrument Sequence"),
            .imageIndex = piSequence,
            .zone = Z::Documents,
            .activeTab = true,
            .create = make<TSequencePanel>},
    };
    return table;
}
