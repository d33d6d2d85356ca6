// The client against the simulated instrument server's own logic: in this
// process, and once as the separate program the demonstration starts.
#include "ClientWindowDriver.h"

#include "sim/InstrumentServer.h"

#include "testing/TestPaths.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

using platform::DialogKind;

sim::ServerOptions simulatorOptions(int slot, bool oneClient = false)
{
    sim::ServerOptions options;
    options.tethering = loopbackSettings(slot);
    options.managerText = QStringLiteral("Instrument Simulator");
    options.oneClient = oneClient;
    options.tickSeconds = 0;
    return options;
}

// The simulator's console lines, kept for the checks.
struct SimulatedServer {
    explicit SimulatedServer(const sim::ServerOptions& options)
        : server(options)
    {
        QObject::connect(&server, &sim::InstrumentServer::logLine, [this](const QString& line) { lines << line; });
        server.start();
    }
    qsizetype indexOf(const QString& line) const { return lines.indexOf(line); }

    sim::InstrumentServer server;
    QStringList lines;
};

} // namespace

TEST(FarlinkWithSimulator, ConnectGoesOnlineAndTheFirstRequestsArriveInOrder)
{
    constexpr int slot = 10;
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(slot));
    ClientWindowDriver client(slot);
    ASSERT_TRUE(client.showAndWaitForServers());
    EXPECT_EQ(client.listedServers(), QStringList{QStringLiteral("Instrument Simulator")});
    ASSERT_TRUE(client.connectTo(0));

    const QString instrumentType = QStringLiteral("Received InstrumentType: ");
    const QString refresh = QStringLiteral("Received Refresh: All");
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.indexOf(refresh) >= 0; }, 5000))
        << simulator.lines.join("\n").toStdString();
    EXPECT_GE(simulator.indexOf(instrumentType), 0);
    EXPECT_LT(simulator.indexOf(instrumentType), simulator.indexOf(refresh));
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(" / ").toStdString();
}

TEST(FarlinkWithSimulator, AResetShowsTheResetWarningAndNoRejection)
{
    constexpr int slot = 11;
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(slot));
    ClientWindowDriver client(slot);
    ASSERT_TRUE(client.showAndWaitForServers());
    ASSERT_TRUE(client.connectTo(0));

    simulator.server.resetClients();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Warning, ResetWarning); }, 10000))
        << client.window().eventLogLines().join("\n").toStdString();
    QTest::qWait(1000);
    EXPECT_FALSE(dialogShown(*dialogs, DialogKind::Error, Rejected)) << client.window().eventLogLines().join("\n").toStdString();
    EXPECT_EQ(client.panelText(0), QStringLiteral("Offline"));
    EXPECT_FALSE(client.window().isServerConnected());
}

TEST(FarlinkWithSimulator, WithOneClientOnlyASecondClientIsRejected)
{
    constexpr int slot = 12;
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(slot, true));
    ClientWindowDriver first(slot);
    ASSERT_TRUE(first.showAndWaitForServers());
    ASSERT_TRUE(first.connectTo(0));

    ClientWindowDriver second(slot);
    ASSERT_TRUE(second.showAndWaitForServers());
    second.serverList()->setCurrentIndex(0);
    second.button("btConnect")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogShown(*dialogs, DialogKind::Error, Rejected); }, 20000))
        << second.window().eventLogLines().join("\n").toStdString();
    QTest::qWait(1500);
    EXPECT_FALSE(second.window().isServerConnected());
    EXPECT_EQ(first.panelText(0), QStringLiteral("Online"));
}

TEST(FarlinkWithSimulator, TheDemonstrationStartConnectsToTheServerProgramByItself)
{
    constexpr int slot = 13;
    const QString program = testing_support::binDir() + QStringLiteral("/instrument-server");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "instrument-server is not built";
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    const tethering::TetheringSettings ports = loopbackSettings(slot);
    server.start(program, {QStringLiteral("--manager-ports"),
                           QStringLiteral("%1-%2").arg(ports.managerPortFirst).arg(ports.managerPortLast),
                           QStringLiteral("--profile-ports"),
                           QStringLiteral("%1-%2").arg(ports.profilePortFirst).arg(ports.profilePortLast),
                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--text"),
                           QStringLiteral("Bench Instrument"), QStringLiteral("--settings"),
                           QDir::temp().filePath(QStringLiteral("no-such-tethering.ini"))});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.readAll().contains("manager port") || server.state() != QProcess::Running; }, 5000));
    ASSERT_EQ(server.state(), QProcess::Running);

    platform::ScopedScriptedDialogs dialogs;
    ClientWindowDriver client(slot, [](TClientSettings& settings) { settings.ConnectFirstServer = true; });
    client.window().show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Online"); }, 20000))
        << client.window().eventLogLines().join("\n").toStdString();
    EXPECT_TRUE(client.logHas(QStringLiteral("@ - Bench Instrument")));

    server.write("quit\n");
    if (!server.waitForFinished(5000))
        server.kill();
}
