// The client against the simulated instrument server's own logic: in this
// process, and once as the separate program the demonstration starts.
#include "ClientWindowDriver.h"
#include "ServerProgram.h"
#include "SimulatorFixture.h"

#include "StatusImages.h"

#include <QAction>
#include <QGuiApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using platform::DialogKind;

} // namespace

TEST(FarlinkWithSimulator, ConnectGoesOnlineAndTheFirstRequestsArriveInOrder)
{
    // The simulator and the window are built on the same slot, so the client discovers this
    // simulator and no other.
    constexpr int slot = 10;
    // Collects the texts of the dialog boxes opened during the test; the last check expects it to
    // be empty.
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(slot));
    ClientWindowDriver client(slot, slowDiscovery);
    ASSERT_TRUE(client.showAndWaitForServers());
    EXPECT_EQ(client.listedServers(), QStringList{QStringLiteral("Instrument Simulator")});
    ASSERT_TRUE(client.connectTo(0));

    // The simulator's indexOf matches whole lines, so each of these strings must equal a console
    // line exactly.
    const QString instrumentType = QStringLiteral("Received InstrumentType: ?"); // an empty value travels as "?"
    const QString refresh = QStringLiteral("Received Refresh: All");
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.indexOf(refresh) >= 0; }, kEventWaitCeilingMs))
        << simulator.lines.join("\n").toStdString();
    // A missing InstrumentType line gives -1, which would also pass the comparison below, so its
    // presence is checked first.
    EXPECT_GE(simulator.indexOf(instrumentType), 0);
    EXPECT_LT(simulator.indexOf(instrumentType), simulator.indexOf(refresh));
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(" / ").toStdString();
}

TEST(FarlinkWithSimulator, AResetShowsTheResetWarningAndNoRejection)
{
    constexpr int slot = 11;
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(slot));
    ClientWindowDriver client(slot, slowDiscovery);
    ASSERT_TRUE(client.showAndWaitForServers());
    ASSERT_TRUE(client.connectTo(0));

    // The reset starts on the simulator side, the way the server program's console "reset" command
    // does in the session tests.
    simulator.server.resetClients();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Warning, ResetWarning); }, kEventWaitCeilingMs))
        << client.window().eventLogLines().join("\n").toStdString();
    // The fixed second gives a rejection box, if one followed the reset warning, time to open
    // before the check.
    QTest::qWait(1000);
    EXPECT_FALSE(dialogShown(*dialogs, DialogKind::Error, Rejected))
        << client.window().eventLogLines().join("\n").toStdString();
    EXPECT_EQ(client.panelText(0), QStringLiteral("Offline"));
    EXPECT_FALSE(client.window().isServerConnected());
}

TEST(FarlinkWithSimulator, WithOneClientOnlyASecondClientIsRejected)
{
    constexpr int slot = 12;
    platform::ScopedScriptedDialogs dialogs;
    // The second argument sets oneClient, so the simulator accepts only the first window's
    // connection.
    SimulatedServer simulator(simulatorOptions(slot, true));
    ClientWindowDriver first(slot, slowDiscovery);
    ASSERT_TRUE(first.showAndWaitForServers());
    ASSERT_TRUE(first.connectTo(0)) << first.window().eventLogLines().join("\n").toStdString();

    ClientWindowDriver second(slot, slowDiscovery);
    ASSERT_TRUE(second.showAndWaitForServers());
    // Connects by selecting the first row and clicking Connect itself, then waits for the
    // rejection box rather than for Online.
    second.serverList()->setCurrentIndex(0);
    second.button("btConnect")->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Error, Rejected); }, kEventWaitCeilingMs))
        << second.window().eventLogLines().join("\n").toStdString();
    // The pause lets the rejected attempt end before the checks that the second window stays off
    // and the first stays Online.
    QTest::qWait(1500);
    EXPECT_FALSE(second.window().isServerConnected());
    EXPECT_EQ(first.panelText(0), QStringLiteral("Online"));
}

// Starts the real server program and a window with ConnectFirstServer set, and expects the window
// to go online with no Connect click. The log line names the program's default manager text.
TEST(FarlinkWithSimulator, TheDemonstrationStartConnectsToTheServerProgramByItself)
{
    constexpr int slot = 13;
    // The same check as ServerProgram::built(): the program must sit in the tests' binary folder.
    if (!QFileInfo::exists(serverProgramPath()))
        GTEST_SKIP() << "instrument-server is not built";
    ServerProgram server(slot);
    ASSERT_TRUE(server.start()) << server.output.toStdString();

    platform::ScopedScriptedDialogs dialogs;
    // DiscoveryOnly leaves the connect to the window itself, as the comment below explains; the
    // test never presses Connect.
    ClientWindowDriver client(slot, [](TClientSettings& settings) { settings.ConnectFirstServer = true; });
    // The client connects at the end of the first discovery that lists the
    // server; the test only asks again when a window closes empty.
    ASSERT_TRUE(client.showAndWaitForServers(1, ClientWindowDriver::Listing::DiscoveryOnly));
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Online"); }, kEventWaitCeilingMs))
        << client.window().eventLogLines().join("\n").toStdString();
    EXPECT_TRUE(client.logHas(QStringLiteral("@ - Bench Instrument")));

    // Ends the program through its console; the destructor would only kill it.
    server.quit();
}

// Kills the server program, starts it again on the same ports and presses Connect once, first
// directly and then after Reload. The new connection must reach Online under a new server
// identifier, with no trace of the old one in the log.
TEST(FarlinkWithSimulator, OneConnectAfterTheServerProgramWasKilledAndStartedAgainGoesOnline)
{
    constexpr int slot = 87;
    if (!QFileInfo::exists(serverProgramPath()))
        GTEST_SKIP() << "instrument-server is not built";
    ServerProgram server(slot);
    ASSERT_TRUE(server.start()) << server.output.toStdString();
    platform::ScopedScriptedDialogs dialogs;
    ClientWindowDriver client(slot, slowDiscovery);
    ASSERT_TRUE(client.showAndWaitForServers());
    ASSERT_TRUE(client.connectTo(0)) << client.window().eventLogLines().join("\n").toStdString();
    // A filled first cell of the sequence grid shows that tables arrived after connecting. The
    // 60-second limits leave room for a hard-killed program to be noticed.
    TInstrumentGrid* sequence = client.grid("sgSequence");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sequence->Cells(1, 1).isEmpty(); }, 60000));

    // Once pressing Connect straight away, once after "Reload".
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "after Reload" : "without Reload");
        // Kept so that, after the restart, the new identifier can be checked to differ and the log
        // can be searched for a connection to the old one.
        const QString oldId = client.window().serverIdentifier();
        // killHard sends no shutdown announcement, so the window must notice the lost connection
        // by itself before the wait below ends.
        server.killHard();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.window().isServerConnected(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Offline"); }, 60000));
        ASSERT_TRUE(server.start()) << server.output.toStdString();
        if (reload)
            client.button("btnRefreshSrvList")->click();
        // Only log lines written after this point are checked, so lines from the first pass or the
        // first connect cannot satisfy the checks.
        const qsizetype from = client.window().eventLogLines().size();
        // The server must still be selected, or the Connect click would have no target.
        ASSERT_GE(client.serverList()->currentIndex(), 0);
        client.button("btConnect")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Online"); }, 60000))
            << client.window().eventLogLines().mid(from).join("\n").toStdString();
        EXPECT_NE(client.window().serverIdentifier(), oldId);
        const QStringList since = client.window().eventLogLines().mid(from);
        EXPECT_FALSE(since.contains(QStringLiteral("Connected to Server ID: ") + oldId))
            << since.join("\n").toStdString();
        EXPECT_FALSE(since.contains(QStringLiteral("Server Disconnected"))) << since.join("\n").toStdString();
        // Whenever the list was refreshed meanwhile, it kept the server.
        EXPECT_FALSE(since.contains(QStringLiteral("Server not found"))) << since.join("\n").toStdString();
        EXPECT_EQ(client.listedServers(), QStringList{server.text});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !sequence->Cells(1, 1).isEmpty(); }, 60000));
        // No busy cursor may be left over once the connect has ended.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(" / ").toStdString();
    }
}

namespace {

// A client online with the simulator and its first tables shown.
struct LiveInstrument {
    // Builds the simulator and the window on the slot that exchangeTestSlot gives. online becomes
    // true only if the server is listed, the connect succeeds and the log mentions
    // chartResultAnalyser; the && stops at the first step that fails. Each test asserts online
    // before going on.
    explicit LiveInstrument(int slot)
        : simulator(simulatorOptions(exchangeTestSlot(slot)))
        , client(exchangeTestSlot(slot), slowDiscovery)
    {
        online = client.showAndWaitForServers() && client.connectTo(0)
            && QTest::qWaitFor(
                [&] { return client.logHas(QStringLiteral("chartResultAnalyser")); }, kEventWaitCeilingMs);
    }
    // Counts the simulator lines "Received <name>" that go on with a space or a colon. The name is
    // escaped so it matches literally, and the [ :] keeps a longer resource name that starts with
    // it from being counted.
    qsizetype received(const QString& name) const
    {
        return simulator.lines.filter(QRegularExpression("^Received " + QRegularExpression::escape(name) + "[ :]"))
            .size();
    }
    QString log() { return client.window().eventLogLines().join(QLatin1Char('\n')); }

    // Declared first, so it is built before the simulator and the window and destroyed after them.
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator;
    ClientWindowDriver client;
    bool online = false;
};

} // namespace

// Drives the three edit cycles through their buttons and reads the results from the simulator's
// instrument state. Grid cell (column c, row r) maps to state rows.at(r - 1).at(c) because grid
// row 0 is the header. For example, Cells(3, 2) is rows.at(1).at(3).
TEST(FarlinkWithSimulator, EditedSchedulesAndSequenceReachTheInstrument)
{
    LiveInstrument live(5);
    ASSERT_TRUE(live.online) << live.log().toStdString();
    ClientWindowDriver& client = live.client;
    sim::InstrumentState& state = live.simulator.server.state();

    // Edit, no change, Apply: nothing is sent. Edit, change, Undo: the grid
    // is as before and nothing is sent.
    TInstrumentGrid* cal = client.grid("sgScheduledCal");
    // Edit followed at once by Apply, with no change; the count check at the end shows that
    // nothing was sent.
    client.button("btnEditCalSch")->click();
    client.button("btnApplyEditCS")->click();
    const QString before = cal->Cells(3, 1);
    client.button("btnEditCalSch")->click();
    // Writes the other of "No" and "Yes", so Undo has a real change to take back.
    cal->cellEdited(3, 1, before == QLatin1String("No") ? QStringLiteral("Yes") : QStringLiteral("No"));
    client.button("btnUndoEditCS")->click();
    EXPECT_EQ(cal->Cells(3, 1), before);

    // Edit, change, Apply: the instrument keeps the change.
    client.button("btnEditCalSch")->click();
    cal->cellEdited(3, 2, QStringLiteral("Once"));
    client.button("btnApplyEditCS")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state.viewed().scheduledCal.rows.at(1).at(3) == QLatin1String("Once"); }, kEventWaitCeilingMs));
    // One send: the change-free Apply and the Undo above sent nothing.
    EXPECT_EQ(live.received("sgScheduledCal"), 1);

    TInstrumentGrid* maint = client.grid("sgScheduledMaint");
    client.button("btnEditMaintSch")->click();
    maint->cellEdited(6, 4, QStringLiteral("Yes"));
    client.button("btnApplyEditMS")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state.viewed().scheduledMaint.rows.at(3).at(6) == QLatin1String("Yes"); }, kEventWaitCeilingMs));

    // A sequence that arrives during an edit waits until the edit ends.
    TInstrumentGrid* sequence = client.grid("sgSequence");
    client.button("btnEditSequence")->click();
    sequence->cellEdited(2, 9, QStringLiteral("No"));
    // Counts log lines that are exactly the resource name sgSeqence, which the log uses for the
    // sequence table, so the next arrival can be detected.
    const qsizetype held = client.window().eventLogLines().count("sgSeqence");
    // Asks for a refresh while the sequence is being edited, so a new sequence table arrives
    // mid-edit.
    client.button("btnRequestDataRefresh")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.window().eventLogLines().count("sgSeqence") > held; }, kEventWaitCeilingMs));
    EXPECT_TRUE(client.logHas("sgSeqence held until the edit of its table ends"));
    // The held table has not replaced the user's edit.
    EXPECT_EQ(sequence->Cells(2, 9), QStringLiteral("No"));
    client.button("btnApplyEditSQ")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return state.viewed().sequence.rows.at(8).at(2) == QLatin1String("No"); }, kEventWaitCeilingMs));
    // The held table is loaded, then the instrument's answer shows the change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sequence->Cells(2, 9) == QLatin1String("No"); }, kEventWaitCeilingMs));
    // Counts sends to the simulator under the grid's name, sgSequence: one, from the Apply.
    EXPECT_EQ(live.received("sgSequence"), 1);
    EXPECT_EQ(live.received("sgScheduledCal"), 1) << "no change and Undo sent nothing";
    EXPECT_EQ(sequence->Options(), ViewOptions);
}

// Runs the start and abort actions, resets the alarms and switches to the simulator's second
// instrument. Each step is checked through the status panels, the timers or the grids.
TEST(FarlinkWithSimulator, ActionsAlarmResetsAndTheSecondInstrumentAreLive)
{
    LiveInstrument live(6);
    ASSERT_TRUE(live.online) << live.log().toStdString();
    ClientWindowDriver& client = live.client;

    // Starting shows the method name in panel 3, runs the countdown timer and marks the sequence
    // row Running.
    client.window().findChild<QAction*>(QStringLiteral("actionStart"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.panelText(3) == QLatin1String("Method A"); }, kEventWaitCeilingMs));
    EXPECT_TRUE(client.window().findChild<QTimer*>(QStringLiteral("methodCountdown"))->isActive());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.grid("sgSequence")->Cells(9, 7) == QLatin1String("Running"); }, kEventWaitCeilingMs));

    TInstrumentGrid* alarms = client.grid("sgCurrentAlarms");
    // Aborting zeroes the time in panel 2 and adds alarm E500, whose help text comes from the
    // setup table.
    client.window().findChild<QAction*>(QStringLiteral("actionAbort"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.panelText(2) == QLatin1String("00:00:00"); }, kEventWaitCeilingMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarms->Cells(2, 4) == QLatin1String("E500"); }, kEventWaitCeilingMs));
    QString title;
    QString hint;
    // Asks for the hint of the alarm row, as a mouse hover would; the title is the alarm code.
    alarms->OnGridHint(4, 0, title, hint);
    EXPECT_EQ(title, QStringLiteral("E500"));
    EXPECT_TRUE(hint.startsWith(QStringLiteral("The sequence was aborted."))) << hint.toStdString();

    // After "reset all" the alarm grid's first data cell is empty and panel 1 shows the green
    // lamp.
    client.window().findChild<QAction*>(QStringLiteral("resetAlarmAll"))->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarms->Cells(0, 1).isEmpty(); }, kEventWaitCeilingMs));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return client.statusBar()->panel(1).ImageIndex == siGreenLamp; }, kEventWaitCeilingMs));

    // The simulator has two instruments: switching shows the second one's.
    TStatusBarPro* bar = client.statusBar();
    // A zero-width panel takes no clicks, so the switch panel must be visible to be clicked.
    ASSERT_GT(bar->panel(5).Width, 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->panelRect(5).center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.grid("sgSequence")->Cells(1, 1) == QLatin1String("S2-001"); }, kEventWaitCeilingMs));
    // indexOf finds the first ViewInst line and lastIndexOf the latest full refresh. The switch
    // must be received before that refresh.
    EXPECT_LT(
        live.simulator.indexOf("Received ViewInst: 2"), live.simulator.lines.lastIndexOf("Received Refresh: All"));
}
