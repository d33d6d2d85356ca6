// Both charts are emptied the same way whichever way the connection ends:
// back to how they look before any server filled them.
#include "ClientWindowDriver.h"

#include "charts/ChartPanel.h"

#include "sim/InstrumentServer.h"

#include <QChart>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A chart's title, series count and axis count compared as one value, so a failing check prints
// all three through PrintTo.
struct ChartState {
    QString title;
    qsizetype series;
    qsizetype axes;
    friend bool operator==(const ChartState&, const ChartState&) = default;
    friend void PrintTo(const ChartState& s, std::ostream* out)
    {
        *out << '"' << s.title.toStdString() << "\", " << s.series << " series, " << s.axes << " axes";
    }
};

ChartState stateOf(ClientWindowDriver& client, const char* chart)
{
    // The panel is found by its object name, and the snapshot is taken from the chart it holds.
    const QChart* c = client.window().findChild<TChartPanel*>(QString::fromLatin1(chart))->chart();
    return {c->title(), c->series().size(), c->axes().size()};
}

} // namespace

TEST(FarlinkChartClearing, AResetAndAnUnpairingLeaveBothChartsAsBeforeTheyWereFilled)
{
    const int slot = exchangeTestSlot(9);
    platform::ScopedScriptedDialogs dialogs;
    sim::ServerOptions options;
    options.tethering = loopbackSettings(slot);
    options.managerText = QStringLiteral("Instrument Simulator");
    options.tickSeconds = 0;
    sim::InstrumentServer server(options);
    server.start();
    ClientWindowDriver client(slot, slowDiscovery);
    ASSERT_TRUE(client.showAndWaitForServers());
    const char* charts[] = {"chartSignalAnalyser", "chartResultAnalyser"};
    // The state before any server filled the charts serves as the reference for both charts.
    const ChartState unfilled = stateOf(client, charts[0]);
    EXPECT_EQ(unfilled, (ChartState{QStringLiteral("TChart"), 0, 0}));

    struct Ending {
        const char* what;
        std::function<void()> end;
    };
    // Both endings run in turn on the same client and server, so the second one starts from charts
    // that the first ending has already emptied.
    const Ending endings[] = {
        {"reset", [&] { server.resetClients(); }},
        {"unpairing", [&] { server.unpairClients(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        ASSERT_TRUE(client.connectTo(0)) << client.window().eventLogLines().join("\n").toStdString();
        // Filled means both charts have at least one series, which proves server data reached each
        // of them before the ending.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return stateOf(client, charts[0]).series > 0 && stateOf(client, charts[1]).series > 0; },
            kEventWaitCeilingMs));
        ending.end();
        // The panel reading Offline marks the end of the connection; comparing earlier could see
        // charts that are not yet cleared.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Offline"); }, kEventWaitCeilingMs));
        // Each chart is compared with the first chart's unfilled state, so both must come back to
        // exactly that title and count.
        for (const char* chart : charts)
            EXPECT_EQ(stateOf(client, chart), unfilled) << chart;
    }
}
