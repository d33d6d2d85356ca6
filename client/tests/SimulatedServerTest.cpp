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

sim::ServerOptions simulatorOptions(quint16 base, bool oneClient = false)
{
    sim::ServerOptions options;
    options.tethering = loopbackSettings(base);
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
    constexpr quint16 base = 35400;
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(base));
    ClientWindowDriver client(base);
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
    constexpr quint16 base = 35440;
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(base));
    ClientWindowDriver client(base);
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
    constexpr quint16 base = 35480;
    platform::ScopedScriptedDialogs dialogs;
    SimulatedServer simulator(simulatorOptions(base, true));
    ClientWindowDriver first(base);
    ASSERT_TRUE(first.showAndWaitForServers());
    ASSERT_TRUE(first.connectTo(0));

    ClientWindowDriver second(base);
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
    constexpr quint16 base = 35520;
    const QString program = testing_support::binDir() + QStringLiteral("/instrument-server");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "instrument-server is not built";
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(program, {QStringLiteral("--manager-ports"), QStringLiteral("%1-%2").arg(base).arg(base + 19),
                           QStringLiteral("--profile-ports"), QStringLiteral("%1-%2").arg(base + 20).arg(base + 39),
                           QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--text"),
                           QStringLiteral("Bench Instrument"), QStringLiteral("--settings"),
                           QDir::temp().filePath(QStringLiteral("no-such-tethering.ini"))});
    ASSERT_TRUE(server.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.readAll().contains("manager port") || server.state() != QProcess::Running; }, 5000));
    ASSERT_EQ(server.state(), QProcess::Running);

    platform::ScopedScriptedDialogs dialogs;
    ClientWindowDriver client(base, [](TClientSettings& settings) { settings.ConnectFirstServer = true; });
    client.window().show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return client.panelText(0) == QLatin1String("Online"); }, 20000))
        << client.window().eventLogLines().join("\n").toStdString();
    EXPECT_TRUE(client.logHas(QStringLiteral("@ - Bench Instrument")));

    server.write("quit\n");
    if (!server.waitForFinished(5000))
        server.kill();
}
