// The client's session with an instrument server, without a window: going
// online, the log order, the busy state after every way a connection attempt
// ends, clicks while a step waits, and the way back to a restarted server.
#include "SessionDriver.h"
#include "TestServer.h"

#include "tethering/TetheringAppProfile.h"
#include "tethering/TetheringManager.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Ports: slots 1, 6, 7, 80 to 86, 88 and 89 of the client block (87 is the server
// program test's).
constexpr int kCeilingMs = 60000;

// The exact text of the rejection box, line break included, because the cases below look for it
// with an exact match in the error list.
const QString kRejected = QStringLiteral("Server Connection Rejected\n\rMaximum clients connection reached");

// Only the server text and the one-client flag are set; every other option keeps its default.
TestServer::Options serverText(const char* text, bool oneClientOnly = false)
{
    TestServer::Options options;
    options.text = QString::fromLatin1(text);
    options.oneClientOnly = oneClientOnly;
    return options;
}

} // namespace

TEST(ClientSession, GoesOnlineWithTheGateBeforeTheConnectedLineAndTheFirstRequestsInOrder)
{
    constexpr int slot = 80;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    SessionUnderTest client(slot);
    // Discovery lists the server under its text, and the session then stands at Listed.
    ASSERT_TRUE(client.discover());
    EXPECT_EQ(client.list, QStringList{QStringLiteral("Lab North")});
    EXPECT_EQ(client.session->state(), TConnectionState::Listed);

    client.session->Connect(QStringLiteral("Lab North"));
    // Busy is set at once by Connect, before any answer from the server.
    EXPECT_TRUE(client.session->isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.session->state() == TConnectionState::Online; }, kCeilingMs))
        << client.logText();
    EXPECT_FALSE(client.session->isBusy());
    // Exactly one change to busy and one back, with no flicker in between.
    EXPECT_EQ(client.busyChanges, (QList<bool>{true, false}));

    // The connection's lines in their order: the connect gate runs before the
    // connection is reported.
    const QString id = server.identifier();
    // A missing line gives -1; since the choice is asserted to be found, the chain of less-than
    // checks below fails for any later line that is missing.
    const qsizetype chosen = client.indexOf(QStringLiteral("@ - Lab North"));
    const qsizetype paired = client.indexOf(QStringLiteral("Connected to Server ID: ") + id);
    const qsizetype connecting = client.indexOf(QStringLiteral("Connecting to Remote Profile ..."));
    const qsizetype gate = client.indexOf(QStringLiteral("Profile Group ID: "));
    const qsizetype connected = client.indexOf(QStringLiteral("Connected to Remote Profile : ") + id + "|");
    ASSERT_GE(chosen, 0) << client.logText();
    EXPECT_LT(chosen, paired);
    EXPECT_LT(paired, connecting);
    EXPECT_LT(connecting, gate);
    EXPECT_LT(gate, connected) << client.logText();
    // The line right after the gate line must be the default server manager name.
    EXPECT_EQ(client.log.value(gate + 1), tethering::ExchangeConstants::defaults().serverManagerName);

    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().size() >= 2; }, kCeilingMs));
    // The first two requests after going online are the instrument type and then a refresh.
    EXPECT_EQ(server.receivedNames().mid(0, 2), (QStringList{"InstrumentType", "Refresh"}));

    // Connect for the server already connected changes nothing.
    const qsizetype lines = client.log.size();
    // A Connect for the server already online must neither go busy nor add a log line.
    client.session->Connect(QStringLiteral("Lab North"));
    EXPECT_FALSE(client.session->isBusy());
    EXPECT_EQ(client.log.size(), lines);
    EXPECT_EQ(client.session->state(), TConnectionState::Online);
}

TEST(ClientSession, ClicksWhileAStepWaitsAreIgnored)
{
    constexpr int slot = 81;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    SessionUnderTest client(slot);
    ASSERT_TRUE(client.discover());

    // A second Connect while the first attempt is under way.
    client.session->Connect(QStringLiteral("Lab North"));
    // The second Connect arrives while the first attempt is still under way; only one "@ - " line
    // proves a single attempt ran.
    client.session->Connect(QStringLiteral("Lab North"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return client.session->state() == TConnectionState::Online && !client.session->isBusy(); }, kCeilingMs))
        << client.logText();
    EXPECT_EQ(client.count(QStringLiteral("@ - ")), 1) << client.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().size() >= 2; }, kCeilingMs));

    // A second instrument switch while the first waits for its refresh: the
    // instrument is switched once, not switched back.
    const qsizetype before = server.received().size();
    // The switch goes busy at once, so the next two switches are ignored and the viewed instrument
    // stays 2.
    client.session->SwitchInstrument(QStringLiteral("2"));
    EXPECT_TRUE(client.session->isBusy());
    client.session->SwitchInstrument(QStringLiteral("1"));
    client.session->SwitchInstrument(QStringLiteral("2"));
    EXPECT_EQ(client.session->viewedInstrument(), 2);
    ASSERT_TRUE(client.attemptEnds());
    // The viewed-instrument notices hold only 2, so no switch back to 1 was reported.
    EXPECT_EQ(client.viewed, QList<int>{2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().size() >= before + 2; }, kCeilingMs));
    // The extra wait gives any late third request time to arrive before the exact list is checked.
    QTest::qWait(200);
    EXPECT_EQ(server.received().mid(before), (QList<QPair<QString, QString>>{{"ViewInst", "2"}, {"Refresh", "All"}}));

    // The panel already viewed sends nothing.
    client.session->SwitchInstrument(QStringLiteral("2"));
    EXPECT_FALSE(client.session->isBusy());
}

TEST(ClientSession, EveryWayAnAttemptEndsLeavesTheSessionIdle)
{
    // Each case has its own slot, a settings tweak, server options, and whether the server faces a
    // second client or has already gone.
    struct Case {
        const char* what;
        int slot;
        std::function<void(TClientSettings&)> adjust;
        TestServer::Options server;
        bool secondClient; // another client is online first
        bool serverGone;   // the server is gone before Connect
        QString box;
    };
    const QString notResponding = QStringLiteral("Server Name \"Lab North\" not responding or not available");
    const Case cases[] = {
        {"a wrong pass phrase", 84,
            [](TClientSettings& s) { s.Exchange.passPhrase = QStringLiteral("Not the pass phrase."); },
            serverText("Lab North"), false, false, QStringLiteral("Server Name \"Lab North\" refused the pass phrase")},
        {"a second client rejected", 85, {}, serverText("Lab North", true), true, false, kRejected},
        {"a server gone without a word", 86, [](TClientSettings& s) { s.Tethering.pairingAnswerTimeoutMs = 300; },
            serverText("Lab North"), false, true, notResponding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server is held by pointer so the gone-server case can destroy it after discovery but
        // before Connect.
        auto server = std::make_unique<TestServer>(loopbackSettings(c.slot), c.server);
        std::unique_ptr<SessionUnderTest> first;
        // An earlier client goes online first, so the one-client server has to reject the client
        // under test.
        if (c.secondClient) {
            first = std::make_unique<SessionUnderTest>(c.slot);
            ASSERT_TRUE(first->discover());
            ASSERT_TRUE(first->connectOnline(QStringLiteral("Lab North"))) << first->logText();
        }
        SessionUnderTest client(c.slot, c.adjust);
        ASSERT_TRUE(client.discover());
        if (c.serverGone)
            server.reset();
        client.session->Connect(QStringLiteral("Lab North"));
        EXPECT_TRUE(client.session->isBusy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.errors.contains(c.box); }, kCeilingMs))
            << client.errors.join(" / ").toStdString() << "\n"
            << client.logText();
        EXPECT_FALSE(client.session->isBusy());
        // The last busy change recorded must be back to false, not merely the current value.
        EXPECT_EQ(client.busyChanges.value(client.busyChanges.size() - 1), false);
        EXPECT_FALSE(client.session->isServerConnected());
        EXPECT_NE(client.session->state(), TConnectionState::Online);
        EXPECT_EQ(client.count(QStringLiteral("Connected to Remote Profile")), 0) << client.logText();
        // The rejection of the second client must not disturb the one already online.
        if (first) {
            EXPECT_EQ(first->session->state(), TConnectionState::Online);
        }
    }
}

TEST(ClientSession, AServerThatCameBackUnderANewIdentifierIsFoundAgainByItsText)
{
    constexpr int slot = 82;
    const tethering::TetheringSettings ports = loopbackSettings(slot);
    auto server = std::make_unique<TestServer>(ports, serverText("Lab North"));
    const QString oldId = server->identifier();
    // The short pairing timeout shortens the failed try at the old identifier.
    SessionUnderTest client(slot, [](TClientSettings& s) { s.Tethering.pairingAnswerTimeoutMs = 300; });
    ASSERT_TRUE(client.discover());
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();

    // The server stops and starts again: a new identifier on the same ports.
    server.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.session->isServerConnected(); }, kCeilingMs)) << client.logText();
    server = std::make_unique<TestServer>(ports, serverText("Lab North"));
    ASSERT_NE(server->identifier(), oldId);
    // The list still holds the old record.
    ASSERT_EQ(client.session->manager()->RemoteManagers().value(0).ManagerIdentifier, oldId);

    // Log lines from here on belong to the reconnect alone.
    const qsizetype from = client.log.size();
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();
    EXPECT_EQ(client.session->serverIdentifier(), server->identifier());
    EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(" / ").toStdString();
    const QStringList since = client.log.mid(from);
    EXPECT_FALSE(since.contains(QStringLiteral("Connected to Server ID: ") + oldId)) << client.logText();
    EXPECT_EQ(client.count(QStringLiteral("Connected to Remote Profile : ") + server->identifier()), 1);
    // Found again by its text: the search over the servers that answered now.
    EXPECT_EQ(since.count(QStringLiteral("@ - Lab North")), 2) << client.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->received().size() >= 2; }, kCeilingMs));
    EXPECT_EQ(server->receivedNames().mid(0, 2), (QStringList{"InstrumentType", "Refresh"}));
}

TEST(ClientSession, AProfileConnectionRefusedIsTriedAgainAfterFindingTheServerAgain)
{
    constexpr int slot = 83;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    // The tethering layer itself tries a refused greeting three times.
    constexpr int refused = 3;
    int refusals = 0;
    // The connection is direct because `allow` is passed by reference and has to be set before the
    // profile reads it.
    QObject::connect(
        server.profile(), &tethering::TTetheringAppProfile::OnBeforeConnectProfile, server.profile(),
        [&](const tethering::TTetheringProfileInfo&, bool& allow) {
            // Only the first three greetings are refused; every later one goes through.
            if (refusals < refused) {
                allow = false;
                ++refusals;
            }
        },
        Qt::DirectConnection);
    SessionUnderTest client(slot);
    ASSERT_TRUE(client.discover());
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();
    EXPECT_EQ(refusals, refused);
    // The refused connection is reported neither as made nor as lost.
    EXPECT_EQ(client.count(QStringLiteral("Connected to Remote Profile : ")), 1) << client.logText();
    EXPECT_EQ(client.count(QStringLiteral("Server Disconnected")), 0) << client.logText();
    // Two choice lines: the first choice and the fresh search made after the refusals.
    EXPECT_EQ(client.count(QStringLiteral("@ - Lab North")), 2) << client.logText();
    EXPECT_TRUE(client.errors.isEmpty()) << client.errors.join(" / ").toStdString();
}

TEST(ClientSession, AConnectWhileTheServerIsGoneLeavesItListedAndOneConnectGoesOnlineOnceItIsBack)
{
    constexpr int slot = 88;
    const tethering::TetheringSettings ports = loopbackSettings(slot);
    auto server = std::make_unique<TestServer>(ports, serverText("Lab North"));
    SessionUnderTest client(slot);
    ASSERT_TRUE(client.discover());
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();

    server.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.session->isServerConnected(); }, kCeilingMs)) << client.logText();
    const QString notResponding = QStringLiteral("Server Name \"Lab North\" not responding or not available");
    // With the server gone, Connect ends in the not-responding box, and the name stays listed so
    // it can still be chosen.
    client.session->Connect(QStringLiteral("Lab North"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.errors.contains(notResponding); }, kCeilingMs)) << client.logText();
    ASSERT_TRUE(client.attemptEnds());
    // The search found nothing: the server stays listed and Connect with it.
    EXPECT_EQ(client.list, QStringList{QStringLiteral("Lab North")}) << client.logText();
    EXPECT_EQ(client.session->state(), TConnectionState::Listed);
    EXPECT_TRUE(client.logHas(QStringLiteral("Searching for Server \"Lab North\" ..."))) << client.logText();

    // Back under a new identifier; Reload still lists it, one Connect goes online.
    server = std::make_unique<TestServer>(ports, serverText("Lab North"));
    client.session->UpdateServerList();
    EXPECT_EQ(client.list, QStringList{QStringLiteral("Lab North")});
    // The error count before the reconnect; a successful reconnect must add no box.
    const qsizetype errors = client.errors.size();
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();
    EXPECT_EQ(client.session->serverIdentifier(), server->identifier());
    EXPECT_EQ(client.errors.size(), errors) << client.errors.join(" / ").toStdString();
}

TEST(ClientSession, ARefreshWhileTheServerIsSearchedForShowsTheListAsItWas)
{
    // A refresh during the search (the one after a disconnect, the
    // watchdog's or "Reload") comes before any server has answered it: once
    // with the server back under a new identifier, once with it gone.
    constexpr int slot = 89;
    const tethering::TetheringSettings ports = loopbackSettings(slot);
    auto server = std::make_unique<TestServer>(ports, serverText("Lab North"));
    SessionUnderTest client(slot);
    ASSERT_TRUE(client.discover());
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();
    QList<QStringList> listsWhileSearching;
    // The refresh runs from the event loop after the signal rather than inside the session's own
    // state change; the state checked is the one that was emitted.
    QObject::connect(
        client.session.get(), &TClientSession::stateChanged, client.session.get(),
        [&](TConnectionState state) {
            if (state != TConnectionState::Searching)
                return;
            // The list is captured right after each refresh made during a search.
            client.session->UpdateServerList();
            listsWhileSearching << client.list;
        },
        Qt::QueuedConnection);
    const QStringList listed{QStringLiteral("Lab North")};

    server.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.session->isServerConnected(); }, kCeilingMs)) << client.logText();
    server = std::make_unique<TestServer>(ports, serverText("Lab North"));
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();
    EXPECT_EQ(client.session->serverIdentifier(), server->identifier());
    EXPECT_EQ(client.list, listed);

    server.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.session->isServerConnected(); }, kCeilingMs)) << client.logText();
    client.session->Connect(QStringLiteral("Lab North"));
    ASSERT_TRUE(client.attemptEnds());
    EXPECT_EQ(client.errors, QStringList{QStringLiteral("Server Name \"Lab North\" not responding or not available")});
    EXPECT_EQ(client.list, listed);

    // Exactly two searches were seen over both rounds, and each showed the list unchanged.
    EXPECT_EQ(listsWhileSearching, (QList<QStringList>{listed, listed})) << client.logText();
    EXPECT_FALSE(client.logHas(QStringLiteral("Server not found"))) << client.logText();
}

TEST(ClientSession, ListsExactServerNamesOnlyAndPairsWithTheFirstOfTwoEqualTexts)
{
    constexpr int slot = 1;
    TestServer first(loopbackSettings(slot), serverText("Lab Twin"));
    // Two servers share the same text on the same slot, so the list must show that name twice.
    TestServer second(loopbackSettings(slot), serverText("Lab Twin"));
    TestServer::Options caseDiffers = serverText("Lab Case");
    // A manager name that differs only in case is not the expected name, so that server must not
    // be listed.
    caseDiffers.managerName = caseDiffers.managerName.toLower();
    ASSERT_NE(caseDiffers.managerName, tethering::ExchangeConstants::defaults().serverManagerName);
    TestServer other(loopbackSettings(slot), caseDiffers);
    SessionUnderTest client(slot);

    ASSERT_TRUE(client.discover(2));
    EXPECT_EQ(client.list, (QStringList{"Lab Twin", "Lab Twin"}));
    // All three managers were discovered, yet only the two with the exact name are listed.
    EXPECT_EQ(client.session->manager()->RemoteManagers().size(), 3);

    QString firstInDiscoveryOrder;
    // The first manager with that text in discovery order is the one Connect is expected to pair
    // with.
    for (const auto& manager : client.session->manager()->RemoteManagers())
        if (manager.ManagerText == QLatin1String("Lab Twin")) {
            firstInDiscoveryOrder = manager.ManagerIdentifier;
            break;
        }
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab Twin"))) << client.logText();
    EXPECT_EQ(client.session->serverIdentifier(), firstInDiscoveryOrder);
}

TEST(ClientSession, TheServersShutdownStartsTheWatchdog)
{
    constexpr int slot = 6;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    SessionUnderTest client(slot);
    ASSERT_TRUE(client.discover());
    ASSERT_TRUE(client.connectOnline(QStringLiteral("Lab North"))) << client.logText();
    // While the connection is online, the watchdog is idle.
    EXPECT_FALSE(client.session->isWatchdogRunning());

    server.shutDown();
    // The "1 - WatchDogTimer" line shows that the watchdog ran after the paired server shut down.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.logHas(QStringLiteral("1 - WatchDogTimer")); }, kCeilingMs))
        << client.logText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.session->isWatchdogRunning(); }, kCeilingMs));
    EXPECT_FALSE(client.session->isServerConnected());
    // Once the watchdog has stopped, the server identifier is left empty.
    EXPECT_TRUE(client.session->serverIdentifier().isEmpty());
}

TEST(ClientSession, AShutdownOfAManagerThatIsNotPairedStartsNoWatchdog)
{
    constexpr int slot = 7;
    TestServer server(loopbackSettings(slot), serverText("Lab North"));
    SessionUnderTest client(slot);
    ASSERT_TRUE(client.discover());
    server.shutDown();
    // The wait gives a watchdog time to start if the unpaired shutdown wrongly set one off.
    QTest::qWait(1500);
    EXPECT_FALSE(client.session->isWatchdogRunning());
    EXPECT_FALSE(client.logHas(QStringLiteral("1 - WatchDogTimer")));
}
