// The resource exchange over loopback against a bare server in this process:
// what each received resource does, and what the commands send.
#include "ClientWindowDriver.h"
#include "StatusImages.h"
#include "SystemColors.h"
#include "TestServer.h"

#include "ChartStream.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A client online with a bare test server.
struct OnlinePair {
    // Starts a bare server and a client on the slot's ports, then connects the client to the first
    // discovered server. The pair counts as online only once the server sees a client and has
    // received at least two resources. Tests assert online first, since the helpers assume a live
    // link.
    explicit OnlinePair(int slot)
        : server(loopbackSettings(exchangeTestSlot(slot)), TestServer::Options{})
        , client(exchangeTestSlot(slot), slowDiscovery)
    {
        online = client.showAndWaitForServers() && client.connectTo(0)
            && QTest::qWaitFor(
                [&] { return !server.clients().isEmpty() && server.received().size() >= 2; }, kEventWaitCeilingMs);
    }

    // Sends a resource and waits until the client has logged its arrival.
    bool deliver(const QString& name, const QString& value)
    {
        // Returns true once the client has logged the name one more time, or false after
        // kEventWaitCeilingMs.
        return arrive(name, [&] { server.sendString(name, value); });
    }
    bool deliverStream(const QString& name, const QByteArray& value)
    {
        return arrive(name, [&] { server.sendStream(name, value); });
    }
    bool arrive(const QString& name, const std::function<void()>& send)
    {
        // QStringList::count(name) counts lines exactly equal to the name. Taking the count before
        // sending keeps an earlier delivery of the same name from ending the wait.
        const qsizetype before = client.window().eventLogLines().count(name);
        send();
        return QTest::qWaitFor(
            [&] { return client.window().eventLogLines().count(name) > before; }, kEventWaitCeilingMs);
    }
    // Waits for the server to receive `count` resources more than `before`.
    bool serverGets(qsizetype before, qsizetype count = 1)
    {
        // Compares totals, so it succeeds once at least count resources beyond before have
        // arrived; extra ones do not fail it.
        return QTest::qWaitFor(
            [&] { return server.receivedResources().size() >= before + count; }, kEventWaitCeilingMs);
    }
    // These are the names of the resources received from index before onward, in arrival order.
    QStringList sentSince(qsizetype before) const { return server.receivedNames().mid(before); }
    QString log() { return client.window().eventLogLines().join(QLatin1Char('\n')); }
    QAction* action(const char* name) { return client.window().findChild<QAction*>(QString::fromLatin1(name)); }

    // Members initialize in declaration order, so the scripted dialogs are in place before the
    // server and client exist and are destroyed after them.
    platform::ScopedScriptedDialogs dialogs;
    TestServer server;
    ClientWindowDriver client;
    bool online = false;
};

// This timer drives the method clock shown in status panel 2.
QTimer* countdown(ClientWindowDriver& client)
{
    return client.window().findChild<QTimer*>(QStringLiteral("methodCountdown"));
}

} // namespace

TEST(FarlinkExchange, StatusValuesFillTheStatusBarAndTheCountdown)
{
    OnlinePair pair(0);
    ASSERT_TRUE(pair.online) << pair.log().toStdString();
    ClientWindowDriver& client = pair.client;

    ASSERT_TRUE(pair.deliver("DateTime", "2024-03-10 08:00:00"));
    EXPECT_TRUE(client.logHas("2024-03-10 08:00:00"));

    const struct {
        const char* value;
        const char* clock;
        const char* status;
        bool running;
    } methodTimes[] = {
        {"120>Method A>step 2", " 0:02:00", "Method A", true},
        {"0>Idle", " 0:00:00", "Idle", false},
        {"-30>Idle", " 0:00:30", "Idle", false},
        {"3725>Long run", " 1:02:05", "Long run", true},
    };
    for (const auto& c : methodTimes) {
        ASSERT_TRUE(pair.deliver("MthTime", c.value));
        // Panel 2 shows seconds as H:MM:SS with a leading space. For example, 3725 is 1 h, 2 min
        // and 5 s, giving " 1:02:05". A negative count shows its absolute value, and zero or a
        // negative count leaves the countdown stopped.
        EXPECT_EQ(client.panelText(2), QString::fromLatin1(c.clock)) << c.value;
        EXPECT_EQ(client.panelText(3), QString::fromLatin1(c.status)) << c.value;
        EXPECT_EQ(countdown(client)->isActive(), c.running) << c.value;
    }
    // A value without a '>' part is rejected. An error is logged, and the clock and countdown keep
    // the previous value.
    ASSERT_TRUE(pair.deliver("MthTime", "120"));
    EXPECT_TRUE(client.logHas("Method Timeout: Error in number of seconds"));
    EXPECT_EQ(client.panelText(2), QStringLiteral(" 1:02:05"));
    EXPECT_TRUE(countdown(client)->isActive());
    // The countdown ticks down.
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.panelText(2) != QLatin1String(" 1:02:05"); }, kEventWaitCeilingMs));
    // After one tick the clock is a second or so lower, still within " 1:02:0x".
    EXPECT_TRUE(client.panelText(2).startsWith(QLatin1String(" 1:02:0"))) << client.panelText(2).toStdString();

    ASSERT_TRUE(pair.deliver("InstStatus", "Sequence stopped"));
    EXPECT_EQ(client.panelText(3), QStringLiteral("Sequence stopped"));
    // The stop text is matched exactly, case included, so "Sequence stopped" does not stop the
    // countdown.
    EXPECT_TRUE(countdown(client)->isActive()) << "only the exact text stops it";
    ASSERT_TRUE(pair.deliver("InstStatus", "Sequence Paused"));
    EXPECT_FALSE(countdown(client)->isActive());
    // Stopping resets panel 2 to "00:00:00", a format without the leading space.
    EXPECT_EQ(client.panelText(2), QStringLiteral("00:00:00"));

    // Alarm values 1 and 2 both show the red lamp, and 0 shows the green one.
    ASSERT_TRUE(pair.deliver("GlobalAlarm", "1"));
    EXPECT_EQ(client.statusBar()->panel(1).ImageIndex, siRedLamp);
    ASSERT_TRUE(pair.deliver("GlobalAlarm", "2"));
    EXPECT_EQ(client.statusBar()->panel(1).ImageIndex, siRedLamp);
    ASSERT_TRUE(pair.deliver("GlobalAlarm", "0"));
    EXPECT_EQ(client.statusBar()->panel(1).ImageIndex, siGreenLamp);
}

TEST(FarlinkExchange, InstrumentTypesShowTheSecondInstrumentsPanels)
{
    OnlinePair pair(1);
    ASSERT_TRUE(pair.online) << pair.log().toStdString();
    ClientWindowDriver& client = pair.client;

    ASSERT_TRUE(pair.deliver("InstrumentType", "itVantor"));
    EXPECT_EQ(client.window().instrumentTypes(), QStringList{"itVantor"});
    EXPECT_TRUE(client.logHas("Intrument Type: itVantor"));
    // With one instrument type, the second-instrument panel 4 has zero width.
    EXPECT_EQ(client.statusBar()->panel(4).Width, 0);

    ASSERT_TRUE(pair.deliver("InstrumentType", "itLumet>"));
    // A trailing '>' gives an empty second type, which still counts as two and shows the panels.
    EXPECT_EQ(client.window().instrumentTypes(), (QStringList{"itLumet", ""}));
    EXPECT_TRUE(client.logHas("Intrument 2 Type: "));
    EXPECT_GT(client.statusBar()->panel(4).Width, 0);

    ASSERT_TRUE(pair.deliver("InstrumentType", "itVantor>itOrvex>itLumet"));
    // From three types only the first two are kept.
    EXPECT_EQ(client.window().instrumentTypes(), (QStringList{"itVantor", "itOrvex"}));
    EXPECT_TRUE(client.logHas("Intrument 2 Type: itOrvex"));
    EXPECT_EQ(client.panelText(4), QStringLiteral("1"));
    EXPECT_EQ(client.panelText(5), QStringLiteral("2"));

    ASSERT_TRUE(pair.deliver("InstrumentType", "itOrvex"));
    EXPECT_GT(client.statusBar()->panel(4).Width, 0) << "one type does not hide the panels";

    // Switching the viewed instrument: "ViewInst" then "Refresh"; the viewed
    // panel is highlighted; the highlighted one sends nothing.
    const qsizetype before = pair.server.receivedResources().size();
    TStatusBarPro* bar = client.statusBar();
    // Clicking the instrument already viewed sends nothing; the 300 ms wait gives any stray send
    // time to arrive.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->panelRect(4).center());
    QTest::qWait(300);
    EXPECT_EQ(pair.server.receivedResources().size(), before);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->panelRect(5).center());
    ASSERT_TRUE(pair.serverGets(before, 2));
    EXPECT_EQ(pair.sentSince(before), (QStringList{"ViewInst", "Refresh"}));
    // The ViewInst value is the chosen instrument's number, and Refresh follows it.
    EXPECT_EQ(pair.server.received().at(before).second, QStringLiteral("2"));
    EXPECT_EQ(client.window().viewedInstrument(), 2);
    EXPECT_EQ(bar->panel(5).Color, clHighlight());
    EXPECT_EQ(bar->panel(4).Color, clActiveCaption());
}

TEST(FarlinkExchange, TablesAndChartsFillTheirViewsAndUnusableValuesAreDropped)
{
    OnlinePair pair(2);
    ASSERT_TRUE(pair.online) << pair.log().toStdString();
    ClientWindowDriver& client = pair.client;

    // The resource name "sgSeqence" fills grid sgSequence. A stream with no mark that is not UTF-8
    // is expected to be read as ANSI, giving U+00B5 in the cell.
    ASSERT_TRUE(pair.deliverStream("sgSeqence", QByteArray("#,Sample,Run\r\n1,S\xB5,Yes\r\n")));
    EXPECT_EQ(client.grid("sgSequence")->Cells(1, 1), QStringLiteral("S\u00B5")) << "ANSI without a mark";
    ASSERT_TRUE(pair.deliverStream("sgAlarms", QByteArray("Date,Time,Code\r\n2024,08:00,E101\r\n")));
    EXPECT_EQ(client.grid("sgCurrentAlarms")->Cells(2, 1), QStringLiteral("E101"));
    ASSERT_TRUE(pair.deliverStream(
        "sgAlarmsSetup", QByteArray("Code,a,b,c,d,e,f,g,h,Help\r\nE101,,,,,,,,,\"^Gas low.^\"\r\n")));
    // The Help column keeps its carets, with only the CSV quotes removed, and column 9 is hidden
    // from view.
    EXPECT_EQ(client.grid("sgSetupAlarms")->Cells(9, 1), QStringLiteral("^Gas low.^"));
    EXPECT_TRUE(client.grid("sgSetupAlarms")->IsHiddenColumn(9));
    ASSERT_TRUE(pair.deliverStream("sgScheduledCal", QByteArray("Cal,Interval\r\nDaily,24\r\n")));
    EXPECT_EQ(client.grid("sgScheduledCal")->Cells(0, 1), QStringLiteral("Daily"));
    ASSERT_TRUE(pair.deliverStream("sgScheduledMaint", QByteArray("Task\r\nSeptum\r\n")));
    EXPECT_EQ(client.grid("sgScheduledMaint")->Cells(0, 1), QStringLiteral("Septum"));
    ASSERT_TRUE(pair.deliverStream("sgIntrumentTest", QByteArray("Test\r\nLeak\r\n")));
    EXPECT_EQ(client.grid("sgInstrumentTest")->Cells(0, 1), QStringLiteral("Leak"));
    // The name the client sends its sequence under is only logged.
    ASSERT_TRUE(pair.deliverStream("sgSequence", QByteArray("#,Other\r\n")));
    EXPECT_EQ(client.grid("sgSequence")->Cells(1, 0), QStringLiteral("Sample"));

    charts::ChartDocument chart;
    chart.title = QStringLiteral("Signal");
    chart.series << charts::ChartSeries{
        QStringLiteral("Channel 1"), charts::SeriesKind::Line, Qt::blue, {{0, 1}, {1, 2}}};
    auto* signal = client.window().findChild<QChartView*>(QStringLiteral("chartSignalAnalyser"));
    auto* result = client.window().findChild<QChartView*>(QStringLiteral("chartResultAnalyser"));
    ASSERT_TRUE(pair.deliverStream("chartSignalAnalyser", charts::writeChartStream(chart)));
    EXPECT_EQ(signal->chart()->series().size(), 1);
    chart.series << chart.series.first();
    ASSERT_TRUE(pair.deliverStream("chartResultAnalyser", charts::writeChartStream(chart)));
    EXPECT_EQ(result->chart()->series().size(), 2);

    // A chart stream in another format is dropped. The chart keeps its single series, and the log
    // states the reason.
    ASSERT_TRUE(pair.deliverStream("chartSignalAnalyser", QByteArray("{\"format\":\"other\"}")));
    EXPECT_EQ(signal->chart()->series().size(), 1) << "the chart stays as it was";
    EXPECT_TRUE(pair.log().contains("chartSignalAnalyser dropped: Invalid chart stream: ")) << pair.log().toStdString();
    // A text value under a stream name is dropped, so the alarms grid keeps E101.
    ASSERT_TRUE(pair.deliver("sgAlarms", "Date\r\nnot a stream\r\n"));
    EXPECT_TRUE(client.logHas("sgAlarms dropped: a text value where a stream was expected"));
    EXPECT_EQ(client.grid("sgCurrentAlarms")->Cells(2, 1), QStringLiteral("E101"));
    ASSERT_TRUE(pair.deliverStream("sgIntrumentTest", QByteArray("Test\r\n\xFF\xFE\r\n")));
    EXPECT_TRUE(client.logHas("sgIntrumentTest dropped: the stream is not UTF-8 text"));
    EXPECT_EQ(client.grid("sgInstrumentTest")->Cells(0, 1), QStringLiteral("Leak"));

    // A disconnect clears the grids (not the alarm setup) and the charts.
    pair.server.disconnectClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Offline"); }, kEventWaitCeilingMs));
    EXPECT_TRUE(client.grid("sgCurrentAlarms")->Cells(0, 0).isEmpty());
    EXPECT_FALSE(client.grid("sgSetupAlarms")->Cells(0, 1).isEmpty());
    EXPECT_TRUE(signal->chart()->series().isEmpty());
}

TEST(FarlinkExchange, CommandsSendRefreshActionsAndAlarmResets)
{
    OnlinePair pair(3);
    ASSERT_TRUE(pair.online) << pair.log().toStdString();
    ClientWindowDriver& client = pair.client;

    qsizetype before = pair.server.receivedResources().size();
    client.button("btnRequestDataRefresh")->click();
    for (const char* name : {"actionStart", "actionPause", "actionStop", "actionAbort", "actionCalibrate"})
        pair.action(name)->trigger();
    ASSERT_TRUE(pair.serverGets(before, 6));
    QStringList values;
    for (qsizetype i = before; i < pair.server.received().size(); ++i)
        values << pair.server.received().at(i).first + "=" + pair.server.received().at(i).second;
    // Sends follow the trigger order: the refresh button sends Refresh=All, then Start 1, Pause 2,
    // Stop 0, Abort 3 and Calibrate 5.
    EXPECT_EQ(values, (QStringList{"Refresh=All", "Action=1", "Action=2", "Action=0", "Action=3", "Action=5"}));

    // "Reset Alarm" is offered only while the alarms grid has the focus.
    auto* menu = client.window().findChild<QMenu*>(QStringLiteral("PopupActionMenu"));
    auto* resetAlarm = client.window().findChild<QMenu*>(QStringLiteral("ResetAlarm1"));
    client.window().activateWindow();
    client.button("btnRequestDataRefresh")->setFocus();
    // Emitting aboutToShow runs the handler that enables the reset items, without opening the
    // menu.
    emit menu->aboutToShow();
    EXPECT_FALSE(resetAlarm->isEnabled());
    TInstrumentGrid* alarms = client.grid("sgCurrentAlarms");
    alarms->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarms->hasFocus(); }, kEventWaitCeilingMs));
    emit menu->aboutToShow();
    EXPECT_TRUE(resetAlarm->isEnabled());

    // Without alarms nothing is sent; then the current row or "All".
    before = pair.server.receivedResources().size();
    pair.action("resetAlarmSelected")->trigger();
    pair.action("resetAlarmAll")->trigger();
    QTest::qWait(300);
    EXPECT_EQ(pair.server.receivedResources().size(), before);
    ASSERT_TRUE(pair.deliverStream("sgAlarms", QByteArray("Date,Time,Code\r\nd,t,E1\r\nd,t,E2\r\n")));
    // Row 2 sends ResetAlarm=2, then All follows. Row 3 is past the two alarm rows, so that
    // trigger sends nothing, and the exact count after the further wait proves it.
    alarms->SetRow(2);
    pair.action("resetAlarmSelected")->trigger();
    pair.action("resetAlarmAll")->trigger();
    alarms->SetRow(3);
    pair.action("resetAlarmSelected")->trigger();
    ASSERT_TRUE(pair.serverGets(before, 2));
    QTest::qWait(300);
    ASSERT_EQ(pair.server.receivedResources().size(), before + 2);
    EXPECT_EQ(pair.server.received().at(before), (QPair<QString, QString>{"ResetAlarm", "2"}));
    EXPECT_EQ(pair.server.received().at(before + 1), (QPair<QString, QString>{"ResetAlarm", "All"}));
}

TEST(FarlinkExchange, AppliedTablesReachTheServerByteForByte)
{
    OnlinePair pair(4);
    ASSERT_TRUE(pair.online) << pair.log().toStdString();
    ClientWindowDriver& client = pair.client;
    ASSERT_TRUE(pair.deliverStream("sgSeqence", QByteArray("#,Sample,Run\r\n1,S1,\"Yes, twice\"\r\n2,S2,No\r\n")));
    ASSERT_TRUE(pair.deliverStream("sgScheduledMaint",
        QByteArray("Task,Interval,Due,Last,Hours,Operator,Enabled\r\n"
                   "Septum,\"200 runs\",d,l,310,system,Yes\r\n")));

    const qsizetype before = pair.server.receivedResources().size();
    TInstrumentGrid* sequence = client.grid("sgSequence");
    client.button("btnEditSequence")->click();
    // While editing, Edit is disabled and Apply enabled. Applying enables Edit again and disables
    // Undo.
    EXPECT_FALSE(client.button("btnEditSequence")->isEnabled());
    EXPECT_TRUE(client.button("btnApplyEditSQ")->isEnabled());
    // The cell arguments are column then row: column 2 of row 2 turns S2's Run value into "Once".
    sequence->cellEdited(2, 2, QStringLiteral("Once"));
    client.button("btnApplyEditSQ")->click();
    EXPECT_TRUE(client.button("btnEditSequence")->isEnabled());
    EXPECT_FALSE(client.button("btnUndoEditSQ")->isEnabled());

    TInstrumentGrid* maint = client.grid("sgScheduledMaint");
    client.button("btnEditMaintSch")->click();
    maint->cellEdited(6, 1, QStringLiteral("No"));
    client.button("btnApplyEditMS")->click();
    ASSERT_TRUE(pair.serverGets(before, 2));
    const auto& got = pair.server.receivedResources();
    EXPECT_EQ(got.at(before).Hint, QStringLiteral("sgSequence"));
    EXPECT_TRUE(got.at(before).isStream());
    // The sequence is sent as its Run column only, one value per line, without the header or CSV
    // quotes.
    EXPECT_EQ(got.at(before).StreamValue, QByteArray("Yes, twice\r\nOnce\r\n"));
    EXPECT_EQ(got.at(before + 1).Hint, QStringLiteral("sgScheduledMaint"));
    // The maintenance table goes back byte for byte, with its quoting kept, and only the edited
    // Enabled cell differs.
    EXPECT_EQ(got.at(before + 1).StreamValue,
        QByteArray("Task,Interval,Due,Last,Hours,Operator,Enabled\r\n"
                   "Septum,\"200 runs\",d,l,310,system,No\r\n"));
}
