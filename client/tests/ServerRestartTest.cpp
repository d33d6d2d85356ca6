// The session against the instrument server program as a user meets it:
// killed, shut down from its console or resetting the connection, then
// connected to again.
#include "ServerProgram.h"
#include "SessionDriver.h"

#include <gtest/gtest.h>

namespace {

// Ports: slots 92 to 94 of the client block.

const QString kNotResponding = QStringLiteral("Server Name \"Bench Instrument\" not responding or not available");

} // namespace

// The server program on a slot's ports, running, and a session that has
// discovered it.
class ClientSessionWithServerProgram : public ::testing::Test {
protected:
    void start(int slot)
    {
        if (!ServerProgram::built())
            GTEST_SKIP() << "instrument-server is not built";
        server_ = std::make_unique<ServerProgram>(slot);
        ASSERT_TRUE(server_->start()) << server_->output.toStdString();
        client_ = std::make_unique<SessionUnderTest>(slot);
        ASSERT_TRUE(client_->discover());
    }

    std::unique_ptr<ServerProgram> server_;
    std::unique_ptr<SessionUnderTest> client_;
};

TEST_F(
    ClientSessionWithServerProgram, AConnectWhileTheKilledServerIsDownLeavesItListedAndOneConnectGoesOnlineOnceItIsBack)
{
    start(92);
    if (IsSkipped() || HasFatalFailure())
        return;
    ServerProgram& server = *server_;
    SessionUnderTest& client = *client_;
    const QString text = server.text;
    ASSERT_TRUE(client.connectOnline(text)) << client.logText();

    server.killHard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.session->isServerConnected(); }, kEventWaitCeilingMs));
    client.session->Connect(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.errors.contains(kNotResponding); }, kEventWaitCeilingMs))
        << client.logText();
    EXPECT_FALSE(client.session->isBusy());
    EXPECT_EQ(client.list, QStringList{text}) << client.logText();

    ASSERT_TRUE(server.start()) << server.output.toStdString();
    client.session->UpdateServerList(); // Reload
    EXPECT_EQ(client.list, QStringList{text});
    const qsizetype errors = client.errors.size();
    ASSERT_TRUE(client.connectOnline(text)) << client.logText();
    EXPECT_EQ(client.errors.size(), errors) << client.errors.join(" / ").toStdString();
    EXPECT_EQ(client.list, QStringList{text});
    EXPECT_FALSE(client.logHas(QStringLiteral("Server not found"))) << client.logText();
}

TEST_F(ClientSessionWithServerProgram, AfterAReconnectTheTablesAreThoseOfTheFirstInstrumentAsShown)
{
    start(94);
    if (IsSkipped() || HasFatalFailure())
        return;
    ServerProgram& server = *server_;
    SessionUnderTest& client = *client_;
    const QString text = server.text;
    // The first sample of the sequence last received: "S1-001" or "S2-001".
    const auto sequenceShows = [&](const char* sample) {
        return QTest::qWaitFor(
            [&] { return client.tables.value(QStringLiteral("sgSeqence")).contains(QLatin1String(sample)); },
            kEventWaitCeilingMs);
    };
    ASSERT_TRUE(client.connectOnline(text)) << client.logText();
    ASSERT_TRUE(sequenceShows("S1-001"));
    client.session->SwitchInstrument(QStringLiteral("2"));
    ASSERT_TRUE(sequenceShows("S2-001"));
    ASSERT_TRUE(client.attemptEnds());

    // The server resets the connection; the user connects again.
    server.command("reset");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.warnings.isEmpty(); }, kEventWaitCeilingMs)) << client.logText();
    client.tables.clear();
    ASSERT_TRUE(client.connectOnline(text)) << client.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.session->viewedInstrument() == 1; }, kEventWaitCeilingMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return client.tables.contains(QStringLiteral("sgSeqence")); }, kEventWaitCeilingMs));
    EXPECT_TRUE(client.tables.value(QStringLiteral("sgSeqence")).contains(QLatin1String("S1-001")))
        << client.tables.value(QStringLiteral("sgSeqence")).left(200).toStdString();
}

TEST_F(ClientSessionWithServerProgram, AfterAnAnnouncedShutdownAndARestartOneConnectGoesOnline)
{
    start(93);
    if (IsSkipped() || HasFatalFailure())
        return;
    ServerProgram& server = *server_;
    SessionUnderTest& client = *client_;
    const QString text = server.text;

    // Shut down from its console and switched on again (same identifier),
    // then ended and started anew (a new identifier).
    for (const bool newProgram : {false, true}) {
        SCOPED_TRACE(newProgram ? "program started anew" : "switched on again");
        ASSERT_TRUE(client.connectOnline(text)) << client.logText();
        server.output.clear();
        if (newProgram) {
            server.quit();
        } else {
            server.command("shutdown");
            ASSERT_TRUE(server.waitForOutput("Manager shut down"));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client.session->isServerConnected(); }, kEventWaitCeilingMs));
        if (newProgram) {
            ASSERT_TRUE(server.start()) << server.output.toStdString();
        } else {
            server.output.clear();
            server.command("start");
            ASSERT_TRUE(server.waitForOutput("manager port"));
        }
        ASSERT_TRUE(client.connectOnline(text)) << client.logText();
        EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(" / ").toStdString();
    }
    // The search for the server that came back under a new identifier shows.
    EXPECT_TRUE(client.logHas(QStringLiteral("Searching for Server \"Bench Instrument\" ..."))) << client.logText();
}
