// The server list chooses a server as soon as it holds one, so that Connect
// always has a server to connect to.
#include "ClientWindowDriver.h"
#include "TestServer.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Server and client use the loopback settings of the same slot, so the client discovers this test
// server.
TEST(FarlinkServerChoice, ConnectRightAfterTheListFillsGoesOnlineWithTheFirstServer)
{
    constexpr int slot = 97;
    platform::ScopedScriptedDialogs dialogs;
    TestServer::Options options;
    options.text = QStringLiteral("Lab North");
    TestServer server(loopbackSettings(slot), options);
    ClientWindowDriver client(slot);
    // Connect stays disabled while the server list is empty.
    EXPECT_FALSE(client.button("btConnect")->isEnabled());

    ASSERT_TRUE(client.showAndWaitForServers());
    EXPECT_EQ(client.serverList()->currentText(), QStringLiteral("Lab North"));
    EXPECT_TRUE(client.button("btConnect")->isEnabled());
    // Reload keeps the choice.
    client.button("btnRefreshSrvList")->click();
    EXPECT_EQ(client.serverList()->currentIndex(), 0);

    client.button("btConnect")->click();
    const auto online = [&] { return client.panelText(0) == QLatin1String("Online"); };
    (void)QTest::qWaitFor([&] { return online() || !dialogs->texts().isEmpty(); }, kEventWaitCeilingMs);
    ASSERT_TRUE(online()) << client.window().eventLogLines().join("\n").toStdString();
    EXPECT_TRUE(client.logHas(QStringLiteral("@ - Lab North")));
    EXPECT_EQ(client.window().serverIdentifier(), server.identifier());
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(" / ").toStdString();
}
