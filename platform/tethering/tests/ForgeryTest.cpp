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
    link.write(QStringLiteral("TetheringDiscoverProfiles|%1|1~").arg(managerField(victim)).toUtf8());
    link.flush();
    ASSERT_TRUE(waitFor(
        [&] {
            return std::any_of(victim.events.cbegin() + before, victim.events.cend(),
                [](const QString& e) { return e.startsWith("endProfiles:"); });
        },
        60000));
    link.abort();
}

// Each forged command goes to `target` in `victim`'s name, over a link of its
// own: the pairing stays and the session still works both ways.
void expectForgeriesIgnored(LiveSession& s, TestSide& target, TestSide& victim, const QStringList& cases)
{
    for (const QString& forged : cases) {
        SCOPED_TRACE(forged.left(30).toStdString());
        // The sync goes to the target in the victim's name: the victim reports the list.
        forgeThenSync(target, victim, {forged});
        EXPECT_FALSE(target.has("unpaired:" + victim.manager->Text()));
        EXPECT_EQ(target.manager->PairedManagers().size(), 1);
        EXPECT_TRUE(s.works(QString::number(cases.indexOf(forged))));
    }
}

} // namespace

TEST(TetheringForgery, UnpairOrPairingRequestInTheClientsNameLeaveTheServerConnected)
{
    LiveSession s(86, "secret");
    ASSERT_TRUE(s.connect());
    const QString clientId = s.client.manager->Identifier();
    const QString clientField = managerField(s.client);
    const QStringList cases{
        QStringLiteral("TetheringRequestUnPair|%1|1|%2|TetheringManager1|Client~").arg(clientField, clientId),
        QStringLiteral("TetheringRequestPair|%1|1|%2|TetheringManager1|Client|%3|Network~")
            .arg(clientField, clientId, managerField(s.server)),
    };
    expectForgeriesIgnored(s, s.server, s.client, cases);
}

TEST(TetheringForgery, AShutdownFromAnotherPortLeavesAPairedClientToConnect)
{
    LiveSession s(87);
    s.enable();
    const auto found = discoverManager(s.client, "Instrument");
    ASSERT_TRUE(found);
    ASSERT_TRUE(s.client.manager->PairManager(*found));
    ASSERT_TRUE(s.server.waitEvent("paired:Client"));

    // From the client's address, another UDP port; then a discovery request
    // from the same socket, whose answer shows the shutdown was handled.
    RawPeer forger(s.settings.managerPortLast, s.settings.profilePortLast);
    ASSERT_TRUE(forger.bound);
    forger.datagram(
        QStringLiteral("TetheringShutdown|%1|1|%2~").arg(managerField(s.client), s.client.manager->Identifier()),
        s.server.manager->ManagerPort());
    forger.datagram(QStringLiteral("TetheringDiscoverManagers|%1|1|%2~").arg(forger.field()).arg(forger.port),
        s.server.manager->ManagerPort());
    ASSERT_FALSE(forger.command("TetheringServerDiscovered|").isEmpty());
    EXPECT_FALSE(s.server.has("shutdown:" + s.client.manager->Identifier()));
    ASSERT_EQ(s.server.manager->PairedManagers().size(), 1);

    ASSERT_TRUE(waitFor([&] { return s.client.remoteProfile(s.server.manager->Identifier()).has_value(); }, 60000));
    ASSERT_TRUE(s.client.profile->Connect(*s.client.remoteProfile(s.server.manager->Identifier())));
    EXPECT_TRUE(s.server.waitEvent("connected:Client"));
    EXPECT_TRUE(s.client.waitEvent("connected:Instrument"));
}

TEST(TetheringForgery, UnpairOrPairingRequestInTheServersNameLeaveTheClientConnected)
{
    LiveSession s(88, "secret");
    ASSERT_TRUE(s.connect());
    const QString serverId = s.server.manager->Identifier();
    const QString serverField = managerField(s.server);
    const QStringList cases{
        QStringLiteral("TetheringRequestUnPair|%1|1|%2|%3|Instrument~").arg(serverField, serverId, kServerName),
        QStringLiteral("TetheringRequestPair|%1|1|%2|%3|Instrument|%4|Network~")
            .arg(serverField, serverId, kServerName, managerField(s.client)),
        // A pairing in a name of its own is refused by a client as well.
        QStringLiteral("TetheringRequestPair|%1|1|%2|%3|Instrument|%4|Network~")
            .arg(serverField, newGuid(), kServerName, managerField(s.client)),
    };
    expectForgeriesIgnored(s, s.client, s.server, cases);
}

TEST(TetheringForgery, AProfileLinkInTheServersNameCarriesNothingToTheClient)
{
    LiveSession s(89);
    ASSERT_TRUE(s.connect());
    const auto serverProfile = s.client.profile->ConnectedProfiles().value(0);
    // From the server's address, with the server's identifiers.
    RawPeer forger(s.settings.managerPortLast, s.settings.profilePortLast);
    ASSERT_TRUE(forger.bound);
    ByteReader* link = forger.connectProfile(s.client.profile->ProfilePort());
    ASSERT_TRUE(link->expect("Ok"));
    link->write(profileRequest("CON_PROFIL", serverProfile.ManagerIdentifier, serverProfile.ProfileIdentifier));
    ASSERT_TRUE(link->expect("RES_ERCON$1$"));
    link->write("SND_STRING$1$InstStatus#Forged");
    EXPECT_TRUE(link->expect("RES_BADCOM$1$"));
    EXPECT_TRUE(s.works("1"));
    EXPECT_FALSE(s.client.has("resource:InstStatus"));
}
