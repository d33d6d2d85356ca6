// The session against the instrument server program as a user meets it:
// killed, shut down from its console, and started again.
#include "ServerProgram.h"
#include "SessionDriver.h"

#include <gtest/gtest.h>

namespace {

// Ports: slot 92 of the client block.

const QString kNotResponding = QStringLiteral("Server Name \"Bench Instrument\" not responding or not available");

} // namespace

TEST(
    ClientSessionWithServerProgram, AConnectWhileTheKilledServerIsDownLeavesItListedAndOneConnectGoesOnlineOnceItIsBack)
{
    constexpr int slot = 92;
    if (!ServerProgram::built())
        GTEST_SKIP() << "instrument-server is not built";
    ServerProgram server(slot);
    ASSERT_TRUE(server.start()) << server.output.toStdString();
    SessionUnderTest client(slot);
    ASSERT_TRUE(client.discover());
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
}
