// Two managers on loopback, as the client and the instrument server use them.
#include "SessionFixture.h"

#include "tethering/ConnectionString.h"
#include "core/Exception.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tethering;
using namespace tethering_test;

TEST(TetheringSession, FullSessionWithoutPassword)
{
    // Slot 0 with no password: full discovery, pairing, connection both ways, transfers and
    // teardown.
    LiveSession s(0);
    s.enable();
    // Both sides share one port range, yet each must take its own manager port from it.
    ASSERT_NE(s.server.manager->ManagerPort(), s.client.manager->ManagerPort());

    ASSERT_TRUE(connectSides(s.client, s.server));
    EXPECT_FALSE(s.client.has("password"));
    EXPECT_TRUE(s.server.has("paired:Client"));
    EXPECT_TRUE(s.server.has("before:Client"));     // the client connected to the server
    // Each side's before-connect handler ran once, showing the connection was made in both
    // directions.
    EXPECT_TRUE(s.client.has("before:Instrument")); // and the server connected back
    const auto found = s.client.discovered("Instrument");
    EXPECT_EQ(found->ManagerName, kServerName);
    EXPECT_EQ(found->ConnectionString, QStringLiteral("127.0.0.1$%1").arg(s.server.manager->ManagerPort()));
    ASSERT_EQ(s.client.manager->PairedManagers().size(), 1);
    const TTetheringProfileInfo serverProfile = s.client.profile->ConnectedProfiles().value(0);
    const TTetheringProfileInfo clientProfile = s.server.profile->ConnectedProfiles().value(0);
    EXPECT_EQ(serverProfile.ProfileGroup, kGroup);
    EXPECT_EQ(profileDescription(serverProfile),
        QStringLiteral("%1|%2|Instrument|%3|APPLICATION|1|TCP,Network,127.0.0.1$%4;")
            .arg(s.server.manager->Identifier(), s.server.profile->Identifier(), kGroup)
            .arg(s.server.profile->ProfilePort()));

    // Requests one way, files the other, in order, each acknowledged.
    ASSERT_TRUE(s.client.profile->SendString(serverProfile, "InstrumentType", ""));
    ASSERT_TRUE(s.client.profile->SendString(serverProfile, "Refresh", "All"));
    // A 4096-byte pattern lets the arrived stream be compared byte for byte.
    const QByteArray report = bytePattern(4096);
    ASSERT_TRUE(s.server.profile->SendStream(clientProfile, "Report.dde", report));
    // An empty buffer opened for reading sends a zero-byte stream.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    ASSERT_TRUE(s.server.profile->SendStream(clientProfile, "sgAlarms", &empty));
    // Only the last resource each way is awaited. The exact count of two checked below shows the
    // earlier sends had already arrived.
    ASSERT_TRUE(s.client.waitEvent("resource:sgAlarms"));
    ASSERT_TRUE(s.server.waitEvent("resource:Refresh"));
    EXPECT_TRUE(s.client.waitEvent("sent:Refresh:ok"));
    EXPECT_TRUE(s.server.waitEvent("sent:sgAlarms:ok"));

    ASSERT_EQ(s.server.resources.size(), 2);
    EXPECT_EQ(s.server.resources[0].Name, QStringLiteral("InstrumentType"));
    EXPECT_EQ(s.server.resources[0].ResType, TResourceType::Data);
    // An empty value travels as "?" and reads as such.
    EXPECT_EQ(s.server.resources[0].StringValue, QStringLiteral("?"));
    EXPECT_EQ(s.server.resources[1].StringValue, QStringLiteral("All"));
    EXPECT_EQ(s.server.resources[1].Profile.ProfileIdentifier, s.client.profile->Identifier());
    ASSERT_EQ(s.client.resources.size(), 2);
    EXPECT_EQ(s.client.resources[0].Hint, QStringLiteral("Report.dde"));
    EXPECT_TRUE(s.client.resources[0].isStream());
    EXPECT_EQ(s.client.resources[0].StreamValue, report);
    EXPECT_TRUE(s.client.resources[1].StreamValue.isEmpty());

    // Disconnect, unpair, shut down: each side hears of it.
    ASSERT_TRUE(s.client.profile->Disconnect(serverProfile));
    EXPECT_TRUE(s.client.waitEvent("disconnect:Instrument"));
    EXPECT_TRUE(s.server.waitEvent("disconnect:Client"));
    // After the disconnect, a send to the same profile is refused.
    EXPECT_FALSE(s.client.profile->SendString(serverProfile, "Refresh", "All"));
    ASSERT_TRUE(s.client.manager->UnPairManager(*found));
    EXPECT_TRUE(s.client.waitEvent("unpaired:Instrument"));
    EXPECT_TRUE(s.server.waitEvent("unpaired:Client"));
    EXPECT_TRUE(s.server.manager->PairedManagers().isEmpty());
    const QString clientId = s.client.manager->Identifier();
    s.client.manager->SetEnabled(false);
    EXPECT_TRUE(s.server.waitEvent("shutdown:" + clientId));
    // The shutdown adds no second disconnect for a link that already ended.
    EXPECT_EQ(s.server.events.count("disconnect:Client"), 1);
}

TEST(TetheringSession, FullSessionWithPasswordThenTokenPairing)
{
    // Slot 1: the server asks for "secret" and the client answers with it.
    LiveSession s(1, "secret");
    s.enable();

    // Pairing by password, then the profile greeting proves the token.
    ASSERT_TRUE(connectSides(s.client, s.server));
    // The password is asked exactly once, even though a profile connection followed the pairing.
    EXPECT_EQ(s.client.events.count("password"), 1);
    const auto serverProfile = s.client.profile->ConnectedProfiles().value(0);
    ASSERT_TRUE(s.client.profile->SendString(serverProfile, "Refresh", "All"));
    ASSERT_TRUE(s.server.waitEvent("resource:Refresh"));

    // A restarted server keeps its tokens: the client pairs again by its
    // token, without the password.
    s.server.manager->SetEnabled(false);
    // The server's shutdown reaches the client as a disconnect and a shutdown announcement.
    ASSERT_TRUE(s.client.waitEvent("disconnect:Instrument"));
    ASSERT_TRUE(s.client.waitEvent("shutdown:" + s.server.manager->Identifier()));
    // The events are cleared so that has("password") below sees only the new pairing.
    s.client.events.clear();
    s.server.events.clear();
    s.server.manager->SetEnabled(true);
    ASSERT_TRUE(connectSides(s.client, s.server));
    EXPECT_FALSE(s.client.has("password"));

    // A client switched off ends the pairing it chose on its way out (after
    // its profiles, before its shutdown announcement): the password is asked
    // again next time.
    s.client.manager->SetEnabled(false);
    ASSERT_TRUE(s.server.waitEvent("shutdown:" + s.client.manager->Identifier()));
    ASSERT_TRUE(s.server.has("unpaired:Client"));
    ASSERT_TRUE(s.server.waitEvent("disconnect:Client"));
    // On the server, the unpaired event comes before the client's shutdown announcement.
    EXPECT_LT(s.server.indexOf("unpaired:Client"), s.server.indexOf("shutdown:" + s.client.manager->Identifier()));
    s.client.events.clear();
    s.server.events.clear();
    s.client.manager->SetEnabled(true);
    ASSERT_TRUE(connectSides(s.client, s.server));
    EXPECT_TRUE(s.client.has("password"));

    // Unpairing forgets the token: the password is asked again.
    s.client.manager->UnPairManager(*s.client.discovered("Instrument"));
    ASSERT_TRUE(s.server.waitEvent("unpaired:Client"));
    s.client.events.clear();
    ASSERT_TRUE(s.client.manager->PairManager(*s.client.discovered("Instrument")));
    ASSERT_TRUE(s.client.waitEvent("paired:Instrument"));
    EXPECT_TRUE(s.client.has("password"));
}

TEST(TetheringSession, WrongPasswordIsDeniedOnBothSides)
{
    LiveSession s(2, "secret");
    // The answer differs from the server's pass phrase only in case, and that must be enough to
    // deny the pairing.
    s.client.passwordAnswer = "Secret";
    s.enable();
    const auto found = discoverManager(s.client, "Instrument");
    ASSERT_TRUE(found);
    ASSERT_TRUE(s.client.manager->PairManager(*found));
    EXPECT_TRUE(s.client.waitEvent("authError:Instrument"));
    EXPECT_TRUE(s.server.waitEvent("authError:Client"));
    // After the failure neither side keeps a pairing.
    EXPECT_TRUE(s.client.manager->PairedManagers().isEmpty());
    EXPECT_TRUE(s.server.manager->PairedManagers().isEmpty());
    EXPECT_FALSE(s.client.has("paired:Instrument"));

    s.client.passwordAnswer = "secret";
    // The same discovered info pairs once the right answer is set.
    ASSERT_TRUE(s.client.manager->PairManager(*found));
    EXPECT_TRUE(s.client.waitEvent("paired:Instrument"));
}

TEST(TetheringSession, ServerUnpairReachesTheClientBeforeTheDisconnect)
{
    LiveSession s(3);
    ASSERT_TRUE(s.connect());

    // The server ends the pairing with the only paired manager it has.
    ASSERT_TRUE(s.server.manager->UnPairManager(s.server.manager->PairedManagers().value(0)));
    ASSERT_TRUE(s.client.waitEvent("unpaired:Instrument"));
    ASSERT_TRUE(s.client.waitEvent("disconnect:Instrument"));
    // On the client, unpaired comes before disconnect.
    EXPECT_LT(s.client.indexOf("unpaired:Instrument"), s.client.indexOf("disconnect:Instrument"));
    EXPECT_TRUE(s.client.manager->PairedManagers().isEmpty());
    EXPECT_TRUE(s.client.profile->ConnectedProfiles().isEmpty());
    EXPECT_TRUE(s.server.waitEvent("disconnect:Client"));
}

TEST(TetheringSession, ServerShutdownDisconnectsAndAnnounces)
{
    LiveSession s(4);
    ASSERT_TRUE(s.connect());
    const QString serverId = s.server.manager->Identifier();

    // The server shuts down while its profile link is connected.
    s.server.manager->SetEnabled(false);
    ASSERT_TRUE(s.client.waitEvent("shutdown:" + serverId));
    ASSERT_TRUE(s.client.waitEvent("disconnect:Instrument"));
    EXPECT_TRUE(s.client.manager->PairedManagers().isEmpty());
    // A shutdown ends the pairing; the manager stays among the discovered ones.
    EXPECT_TRUE(s.client.discovered("Instrument").has_value());
    EXPECT_EQ(s.client.events.count("disconnect:Instrument"), 1);
    // The server disconnects its profiles before it announces the shutdown;
    // the client still hears of the shutdown first, as its cause.
    EXPECT_LT(s.client.indexOf("shutdown:" + serverId), s.client.indexOf("disconnect:Instrument"));
}

TEST(TetheringSession, PeerVanishingEndsTheConnection)
{
    const auto settings = settingsForSlot(5);
    TestSide client(settings, "TetheringManager1", "Client");
    // The server is held by pointer so the test can destroy it without switching it off.
    auto server = std::make_unique<TestSide>(settings, kServerName, "Instrument");
    server->manager->SetEnabled(true);
    client.manager->SetEnabled(true);
    ASSERT_TRUE(connectSides(client, *server));
    const auto clientProfile = server->profile->ConnectedProfiles().value(0);
    // A large stream is under way when the server goes without a word.
    server->profile->SendStream(clientProfile, "Report.dde", bytePattern(8 * 1024 * 1024));
    // A condition that is never true simply runs the event loop for 30 ms, so the send gets under
    // way.
    waitFor([] { return false; }, 30);
    // Destroying the side also destroys its manager and profile without a shutdown announcement.
    server.reset();
    EXPECT_TRUE(client.waitEvent("disconnect:Instrument"));
    EXPECT_FALSE(client.has("resource:Report.dde"));
}

TEST(TetheringSession, OversizeStreamClosesTheLink)
{
    auto settings = settingsForSlot(6);
    TestSide server(settings, kServerName, "Instrument");
    // The server was built before this change, so only the client has the 1000-byte limit.
    settings.maxStreamBytes = 1000;
    TestSide client(settings, "TetheringManager1", "Client");
    server.manager->SetEnabled(true);
    client.manager->SetEnabled(true);
    ASSERT_TRUE(connectSides(client, server));
    const auto clientProfile = server.profile->ConnectedProfiles().value(0);
    ASSERT_TRUE(server.profile->SendStream(clientProfile, "Small", bytePattern(1000)));
    // 1000 bytes fits within the limit, and 1001 bytes is one byte over it.
    ASSERT_TRUE(server.profile->SendStream(clientProfile, "Big", bytePattern(1001)));
    EXPECT_TRUE(server.waitEvent("sent:Big:failed"));
    EXPECT_TRUE(client.waitEvent("disconnect:Instrument"));
    EXPECT_TRUE(server.waitEvent("disconnect:Client"));
    EXPECT_TRUE(client.has("resource:Small"));
    EXPECT_FALSE(client.has("resource:Big"));
}

TEST(TetheringSession, RefusedConnectionAndRefusedSends)
{
    LiveSession s(7);
    // The server refuses every incoming profile connection.
    s.server.allowConnect = false;
    s.enable();
    const auto discovered = discoverManager(s.client, "Instrument");
    ASSERT_TRUE(discovered);
    const auto found = *discovered;
    TTetheringProfileInfo stranger;
    stranger.ManagerIdentifier = found.ManagerIdentifier;
    stranger.ProfileIdentifier = newGuid();
    // A made-up profile with the server's manager id is refused before pairing, and again after
    // pairing because it was never discovered.
    EXPECT_FALSE(s.client.profile->Connect(stranger)); // not paired yet
    ASSERT_TRUE(s.client.manager->PairManager(found));
    ASSERT_TRUE(waitFor([&] { return s.client.remoteProfile(found.ManagerIdentifier).has_value(); }));
    const auto serverProfile = *s.client.remoteProfile(found.ManagerIdentifier);
    EXPECT_FALSE(s.client.profile->Connect(stranger)); // not a discovered profile
    ASSERT_TRUE(s.client.profile->Connect(serverProfile));
    EXPECT_TRUE(s.client.waitEvent("disconnect:Instrument"));
    EXPECT_FALSE(s.client.has("connected:Instrument"));
    // The server's handler runs once for the first attempt and once for each retry, so 1 +
    // connectRetries calls in all.
    EXPECT_EQ(s.server.events.count("before:Client"), 1 + s.settings.connectRetries);
    EXPECT_FALSE(s.client.profile->SendString(serverProfile, "Refresh", "All"));
}

TEST(TetheringSession, SendsAreCheckedBeforeTheyGo)
{
    LiveSession s(8);
    ASSERT_TRUE(s.connect());
    const auto serverProfile = s.client.profile->ConnectedProfiles().value(0);
    // An empty name, a name ending in a backslash, and a value one character over
    // maxSendStringBytes are all refused before sending.
    EXPECT_FALSE(s.client.profile->SendString(serverProfile, "", "x"));
    EXPECT_FALSE(s.client.profile->SendString(serverProfile, "Name\\", "x"));
    EXPECT_FALSE(s.client.profile->SendString(serverProfile, "Big", QString(s.settings.maxSendStringBytes + 1, 'x')));
    // Texts with the message form's separators arrive whole.
    ASSERT_TRUE(s.client.profile->SendString(serverProfile, "Run#1 $", "cost $5 # 2\\x"));
    ASSERT_TRUE(s.server.waitEvent("resource:Run#1 $"));
    EXPECT_EQ(s.server.resources.value(0).StringValue, QStringLiteral("cost $5 # 2\\x"));
}

TEST(TetheringSession, OtherGroupsAndNamesStayApart)
{
    const auto settings = settingsForSlot(9);
    // The server's profile is in a group other than the client's kGroup.
    TestSide server(settings, kServerName, "Instrument", "{00000000-0000-0000-0000-000000000001}");
    TestSide client(settings, "TetheringManager1", "Client");
    server.manager->SetEnabled(true);
    client.manager->SetEnabled(true);
    const auto found = discoverManager(client, "Instrument");
    ASSERT_TRUE(found);
    ASSERT_TRUE(client.manager->PairManager(*found));
    // Pairing succeeds, but profile discovery finds nothing in the client's group.
    ASSERT_TRUE(client.waitEvent("endProfiles:0"));
    EXPECT_TRUE(client.manager->RemoteProfiles().isEmpty());
    // A manager text containing '|' and a group containing '#' are both rejected with an
    // exception.
    EXPECT_THROW(server.manager->SetText("Lab|A"), platform::Exception);
    EXPECT_THROW(server.profile->SetGroup("a#b"), platform::Exception);
}

TEST(TetheringSession, EachPortIsTakenByOneManagerOnly)
{
    auto settings = settingsForSlot(10);
    // Both ranges shrink to a single port each, so two managers on these settings have to clash.
    settings = settings.withPorts(
        settings.managerPortFirst, settings.managerPortFirst, settings.profilePortFirst, settings.profilePortFirst);
    TestSide first(settings, kServerName, "First");
    first.manager->SetEnabled(true);
    EXPECT_EQ(first.manager->ManagerPort(), settings.managerPortFirst);
    EXPECT_EQ(first.profile->ProfilePort(), settings.profilePortFirst);
    TestSide second(settings, kServerName, "Second");
    // The second manager cannot take the port, throws, and stays disabled.
    EXPECT_THROW(second.manager->SetEnabled(true), platform::Exception);
    EXPECT_FALSE(second.manager->Enabled());
    // With a manager port of its own, the profile port is still taken.
    auto other = settings.withPorts(settings.managerPortFirst + 1, settings.managerPortFirst + 1,
        settings.profilePortFirst, settings.profilePortFirst);
    // A different manager port is not enough, because the single profile port is still held by the
    // first manager.
    second.manager->SetSettings(other);
    EXPECT_THROW(second.manager->SetEnabled(true), platform::Exception);
    EXPECT_FALSE(second.manager->Enabled());
    first.manager->SetEnabled(false);
    // Once the first manager is off, the second takes the freed profile port.
    second.manager->SetEnabled(true);
    EXPECT_EQ(second.profile->ProfilePort(), settings.profilePortFirst);
}

TEST(TetheringSession, ADiscoveryReplacedBeforeItsEndWasReportedEndsUnreported)
{
    const auto settings = settingsForSlot(11);
    TestSide client(settings, "TetheringManager1", "Client");
    // Switched off, a discovery ends at once: its end is on its way when the
    // next one begins.
    client.manager->DiscoverManagers();
    // Two discoveries in a row while disabled: only one end may be reported, with zero managers.
    client.manager->DiscoverManagers();
    // The call is queued after both discoveries, so when it runs any end they queued has already
    // been delivered.
    bool delivered = false; // queued after both ends
    QMetaObject::invokeMethod(
        client.manager, [&] { delivered = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitFor([&] { return delivered; }));
    EXPECT_EQ(client.events.filter(QStringLiteral("endManagers:")), QStringList{QStringLiteral("endManagers:0")});

    // Switched on, the end of the latest discovery is reported.
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);
    client.manager->SetEnabled(true);
    // With both sides on, the latest discovery's end is reported and the server is found.
    EXPECT_TRUE(discoverManager(client, "Instrument"));
}
