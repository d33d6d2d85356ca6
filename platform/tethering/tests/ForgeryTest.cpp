// Forgery from the genuine peer's own address but another port: nothing of
// it may change a pairing or a connection, on either side.
#include "RawPeer.h"
#include "SessionFixture.h"

#include "tethering/ConnectionString.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tethering;
using namespace tethering_test;

namespace {

const QString kServerName = QStringLiteral("Instrument_Server_Mgr");

QString fieldOf(const TestSide& side)
{
    return QStringLiteral("127.0.0.1$%1").arg(side.manager->ManagerPort());
}

// A server and a client of one slot, paired and connected.
struct Connected {
    explicit Connected(int slot, const QString& password = {})
        : settings(settingsForSlot(slot)), server(settings, kServerName, "Instrument"),
          client(settings, "TetheringManager1", "Client")
    {
        server.manager->SetPassword(password);
        client.passwordAnswer = password;
        server.manager->SetEnabled(true);
        client.manager->SetEnabled(true);
        connected = connectSides(client, server);
    }
    // The session still works both ways.
    bool works(const QString& tag)
    {
        const auto toServer = client.profile->ConnectedProfiles().value(0);
        const auto toClient = server.profile->ConnectedProfiles().value(0);
        return client.profile->SendString(toServer, "Ping" + tag, "x") && server.waitEvent("resource:Ping" + tag)
               && server.profile->SendString(toClient, "Pong" + tag, "y") && client.waitEvent("resource:Pong" + tag);
    }
    TetheringSettings settings;
    TestSide server;
    TestSide client;
    bool connected = false;
};

// Sends commands over a link of its own from 127.0.0.1 (another port than
// the peer's), then asks the target for its profiles in the victim's name on
// the same link: the answer, a new profile discovery reported by the victim,
// shows that the forged commands were handled.
void forgeThenSync(TestSide& target, TestSide& victim, const QStringList& forged)
{
    QTcpSocket link;
    link.connectToHost(QHostAddress::LocalHost, target.manager->ManagerPort());
    ASSERT_TRUE(link.waitForConnected(60000));
    for (const QString& command : forged) {
        link.write(command.toUtf8());
        link.flush();
    }
    const qsizetype before = victim.events.size();
    link.write(QStringLiteral("TetheringDiscoverProfiles|%1|1~").arg(fieldOf(victim)).toUtf8());
    link.flush();
    ASSERT_TRUE(waitFor(
        [&] {
            return std::any_of(victim.events.cbegin() + before, victim.events.cend(),
                               [](const QString& e) { return e.startsWith("endProfiles:"); });
        },
        60000));
    link.abort();
}

} // namespace

TEST(TetheringForgery, UnpairOrPairingRequestInTheClientsNameLeaveTheServerConnected)
{
    Connected s(86, "secret");
    ASSERT_TRUE(s.connected);
    const QString clientId = s.client.manager->Identifier();
    const QString clientField = fieldOf(s.client);
    const QStringList cases{
        QStringLiteral("TetheringRequestUnPair|%1|1|%2|TetheringManager1|Client~").arg(clientField, clientId),
        QStringLiteral("TetheringRequestPair|%1|1|%2|TetheringManager1|Client|%3|Network~")
            .arg(clientField, clientId, fieldOf(s.server)),
    };
    for (const QString& forged : cases) {
        SCOPED_TRACE(forged.left(30).toStdString());
        // The sync goes to the server in the client's name: the client reports the list.
        forgeThenSync(s.server, s.client, {forged});
        EXPECT_FALSE(s.server.has("unpaired:Client"));
        EXPECT_EQ(s.server.manager->PairedManagers().size(), 1);
        EXPECT_TRUE(s.works(QString::number(cases.indexOf(forged))));
    }
}

TEST(TetheringForgery, AShutdownFromAnotherPortLeavesAPairedClientToConnect)
{
    const auto settings = settingsForSlot(87);
    TestSide server(settings, kServerName, "Instrument");
    TestSide client(settings, "TetheringManager1", "Client");
    server.manager->SetEnabled(true);
    client.manager->SetEnabled(true);
    const auto found = discoverManager(client, "Instrument");
    ASSERT_TRUE(found);
    ASSERT_TRUE(client.manager->PairManager(*found));
    ASSERT_TRUE(server.waitEvent("paired:Client"));

    // From the client's address, another UDP port; then a discovery request
    // from the same socket, whose answer shows the shutdown was handled.
    RawPeer forger(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(forger.bound);
    forger.datagram(QStringLiteral("TetheringShutdown|%1|1|%2~").arg(fieldOf(client), client.manager->Identifier()),
                    server.manager->ManagerPort());
    forger.datagram(QStringLiteral("TetheringDiscoverManagers|%1|1|%2~").arg(forger.field()).arg(forger.port),
                    server.manager->ManagerPort());
    ASSERT_FALSE(forger.command("TetheringServerDiscovered|").isEmpty());
    EXPECT_FALSE(server.has("shutdown:" + client.manager->Identifier()));
    ASSERT_EQ(server.manager->PairedManagers().size(), 1);

    ASSERT_TRUE(waitFor([&] { return client.remoteProfile(server.manager->Identifier()).has_value(); }, 60000));
    ASSERT_TRUE(client.profile->Connect(*client.remoteProfile(server.manager->Identifier())));
    EXPECT_TRUE(server.waitEvent("connected:Client"));
    EXPECT_TRUE(client.waitEvent("connected:Instrument"));
}

TEST(TetheringForgery, UnpairOrPairingRequestInTheServersNameLeaveTheClientConnected)
{
    Connected s(88, "secret");
    ASSERT_TRUE(s.connected);
    const QString serverId = s.server.manager->Identifier();
    const QString serverField = fieldOf(s.server);
    const QStringList cases{
        QStringLiteral("TetheringRequestUnPair|%1|1|%2|%3|Instrument~").arg(serverField, serverId, kServerName),
        QStringLiteral("TetheringRequestPair|%1|1|%2|%3|Instrument|%4|Network~")
            .arg(serverField, serverId, kServerName, fieldOf(s.client)),
        // A pairing in a name of its own is refused by a client as well.
        QStringLiteral("TetheringRequestPair|%1|1|%2|%3|Instrument|%4|Network~")
            .arg(serverField, newGuid(), kServerName, fieldOf(s.client)),
    };
    for (const QString& forged : cases) {
        SCOPED_TRACE(forged.left(30).toStdString());
        forgeThenSync(s.client, s.server, {forged});
        EXPECT_FALSE(s.client.has("unpaired:Instrument"));
        EXPECT_EQ(s.client.manager->PairedManagers().size(), 1);
        EXPECT_TRUE(s.works(QString::number(cases.indexOf(forged))));
    }
}

TEST(TetheringForgery, AProfileLinkInTheServersNameCarriesNothingToTheClient)
{
    Connected s(89);
    ASSERT_TRUE(s.connected);
    const auto serverProfile = s.client.profile->ConnectedProfiles().value(0);
    // From the server's address, with the server's identifiers.
    RawPeer forger(s.settings.managerPortLast, s.settings.profilePortLast);
    ASSERT_TRUE(forger.bound);
    ByteReader* link = forger.connectProfile(s.client.profile->ProfilePort());
    ASSERT_TRUE(link->expect("Ok"));
    link->write(QStringLiteral("CON_PROFIL$1$%1#%2")
                    .arg(serverProfile.ManagerIdentifier, serverProfile.ProfileIdentifier)
                    .toUtf8());
    ASSERT_TRUE(link->expect("RES_ERCON$1$"));
    link->write("SND_STRING$1$InstStatus#Forged");
    EXPECT_TRUE(link->expect("RES_BADCOM$1$"));
    EXPECT_TRUE(s.works("1"));
    EXPECT_FALSE(s.client.has("resource:InstStatus"));
}
