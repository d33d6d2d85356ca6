// Unauthenticated senders on other loopback addresses try to keep a genuine
// client from pairing: each attack ends with the client pairing and
// connecting all the same.
#include "RawPeer.h"
#include "SessionFixture.h"

#include "tethering/ConnectionString.h"
#include "tethering/PairingCrypto.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tethering;
using namespace tethering_test;

namespace {

const QString kSecret = QStringLiteral("secret");

QHostAddress loopback(int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n)); }

QByteArray requestPair(const RawPeer& raw, const QString& id, const TestSide& server)
{
    return QStringLiteral("TetheringRequestPair|%1|1|%2|Attacker|Attacker|%3|Network~")
        .arg(raw.field(), id, managerField(server))
        .toUtf8();
}

QByteArray wrongPassword(const RawPeer& raw, const QString& id)
{
    return QStringLiteral("TetheringPassword|%1|1|%2|%3|Attacker|Attacker~")
        .arg(raw.field(), QString(40, QLatin1Char('0')), id)
        .toUtf8();
}

// A server asking the pass phrase, switched on, and a client that knows it.
struct Sides : LiveSession {
    explicit Sides(const TetheringSettings& s)
        : LiveSession(s, kSecret)
    {
        server.manager->SetEnabled(true);
    }
};

// Attackers on addresses 127.0.0.first.. each on their own manager port.
std::vector<std::unique_ptr<RawPeer>> attackers(const TetheringSettings& s, int addresses, int portsEach, int first = 2)
{
    std::vector<std::unique_ptr<RawPeer>> list;
    for (int a = 0; a < addresses; ++a) {
        for (int p = 0; p < portsEach; ++p)
            list.push_back(std::make_unique<RawPeer>(
                quint16(s.managerPortLast - p), quint16(s.profilePortLast - p), loopback(first + a)));
    }
    return list;
}

// Each attacker asks the server `times` to pair, under a new identifier each
// time (false when an attacker could not take its ports).
bool requestPairings(const std::vector<std::unique_ptr<RawPeer>>& raws, const TestSide& server, int times)
{
    for (const auto& raw : raws) {
        if (!raw->bound)
            return false;
        for (int i = 0; i < times; ++i)
            raw->sendManager(requestPair(*raw, newGuid(), server), server.manager->ManagerPort());
    }
    return true;
}

} // namespace

TEST(TetheringLockout, UnansweredPairingsFillingTheTableGiveWayToAGenuineClient)
{
    auto settings = settingsForSlot(80);
    settings.maxKnownManagers = 32;
    settings.maxManagersPerSender = 16;
    settings.maxPairingRequestsPerSecond = 100; // each attacker asks 16 times at once
    Sides sides(settings);
    auto raws = attackers(settings, 3, 1);
    ASSERT_TRUE(requestPairings(raws, sides.server, 16));
    // Every request was challenged: 48 pairings wait in a table of 32.
    for (auto& raw : raws)
        ASSERT_TRUE(waitFor([&] { return raw->inbox.count("TetheringRequestPassword|") >= 16; }, 60000));
    EXPECT_TRUE(sides.connect());
}

TEST(TetheringLockout, AClaimOnTheClientsIdentifierFromElsewhereDoesNotBlockIt)
{
    Sides sides(settingsForSlot(82));
    sides.client.manager->SetEnabled(true);
    RawPeer raw(sides.settings.managerPortLast, sides.settings.profilePortLast, loopback(2));
    ASSERT_TRUE(raw.bound);
    // The client's identifier is public (its announcements carry it).
    raw.sendManager(
        requestPair(raw, sides.client.manager->Identifier(), sides.server), sides.server.manager->ManagerPort());
    ASSERT_FALSE(raw.command("TetheringRequestPassword|").isEmpty());
    EXPECT_TRUE(connectSides(sides.client, sides.server));
    // Paired now, the identifier is the client's: a further claim from elsewhere is refused.
    raw.sendManager(
        requestPair(raw, sides.client.manager->Identifier(), sides.server), sides.server.manager->ManagerPort());
    raw.sendManager(requestPair(raw, newGuid(), sides.server), sides.server.manager->ManagerPort());
    ASSERT_FALSE(raw.command("TetheringRequestPassword|").isEmpty());
    EXPECT_FALSE(raw.inbox.contains("TetheringRequestPassword|"));
    EXPECT_EQ(sides.server.manager->PairedManagers().size(), 1);
    EXPECT_EQ(sides.client.profile->ConnectedProfiles().size(), 1);
}

TEST(TetheringLockout, LinksToUnpairedManagersGiveWayAndCloseSoon)
{
    auto settings = settingsForSlot(83);
    settings.maxOutgoingLinks = 8;
    settings.maxOutgoingLinksPerAddress = 4;
    settings.unprovenLinkIdleMs = 300;
    Sides sides(settings);
    // Two addresses with four listening ports each ask to pair: the server's
    // challenges take all its outgoing links.
    auto raws = attackers(settings, 2, 4);
    ASSERT_TRUE(requestPairings(raws, sides.server, 1));
    for (auto& raw : raws)
        ASSERT_FALSE(raw->command("TetheringRequestPassword|", 60000).isEmpty());
    EXPECT_TRUE(sides.connect());
    // The links to the attackers close by themselves.
    for (auto& raw : raws)
        EXPECT_TRUE(waitFor([&] { return raw->managerLinksClosed >= 1; }, 60000));
}

TEST(TetheringLockout, IdleLinksFillingTheCapGiveWayOldestFirst)
{
    auto settings = settingsForSlot(84);
    settings.maxIncomingLinks = 24;
    settings.greetingStepTimeoutMs = 600000; // profile links wait as long as manager links
    Sides sides(settings);
    // Idle links from two addresses: first to the profile port (each greeted,
    // so taken in this order), then to the manager port, beyond the cap in all.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    int closed = 0;
    const auto open = [&](int address, quint16 port) {
        auto socket = std::make_unique<QTcpSocket>();
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [&closed] { ++closed; });
        socket->bind(loopback(address));
        socket->connectToHost(QHostAddress::LocalHost, port);
        const bool ok = socket->waitForConnected(60000);
        idle.push_back(std::move(socket));
        return ok;
    };
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(open(2 + i % 2, sides.server.profile->ProfilePort()));
        ASSERT_TRUE(waitFor([&] { return idle.back()->bytesAvailable() >= 10; }, 60000)); // the challenge
    }
    for (int i = 0; i < 16; ++i)
        ASSERT_TRUE(open(2 + i % 2, sides.server.manager->ManagerPort()));
    const int beyond = int(idle.size()) - settings.maxIncomingLinks;
    ASSERT_TRUE(waitFor([&] { return closed >= beyond; }, 60000));
    // The links idle the longest were the ones closed.
    for (int i = 0; i < int(idle.size()); ++i)
        EXPECT_EQ(idle[std::size_t(i)]->state() == QAbstractSocket::ConnectedState, i >= beyond) << i;
    EXPECT_TRUE(sides.connect());
}

TEST(TetheringLockout, GuessesFromManyAddressesDoNotHoldBackAGenuineClient)
{
    auto settings = settingsForSlot(85);
    settings.maxWrongPassPhrasesPerSecond = 1;
    Sides sides(settings);
    auto raws = attackers(settings, 4, 1);
    for (auto& raw : raws) {
        ASSERT_TRUE(raw->bound);
        const QString id = newGuid();
        raw->sendManager(requestPair(*raw, id, sides.server), sides.server.manager->ManagerPort());
        ASSERT_FALSE(raw->command("TetheringRequestPassword|").isEmpty());
        raw->sendManager(wrongPassword(*raw, id), sides.server.manager->ManagerPort());
        // Each sender's first guess is judged, whatever the others did.
        ASSERT_FALSE(raw->command("TetheringPairDenied|").isEmpty());
    }
    EXPECT_TRUE(sides.connect());
}

// A pairing request repeated before its challenge was answered (a retry that
// crossed the challenge, from a client whose server answers late) is
// challenged with the same nonce again, so that the answer to the first
// challenge pairs; a further client then pairs as usual.
TEST(TetheringLockout, ARepeatedPairingRequestIsChallengedAlikeAndTheFirstAnswerPairs)
{
    Sides sides(settingsForSlot(65));
    RawPeer raw(sides.settings.managerPortLast, sides.settings.profilePortLast, loopback(2));
    ASSERT_TRUE(raw.bound);
    const quint16 serverPort = sides.server.manager->ManagerPort();
    raw.sendManager(requestPair(raw, raw.id, sides.server), serverPort);
    const QString first = raw.command("TetheringRequestPassword|");
    raw.sendManager(requestPair(raw, raw.id, sides.server), serverPort);
    const QString second = raw.command("TetheringRequestPassword|");
    ASSERT_FALSE(first.isEmpty());
    const QString nonce = first.section(QLatin1Char('|'), 4, 4).chopped(1);
    EXPECT_EQ(second, first);
    raw.sendManager(QStringLiteral("TetheringPassword|%1|1|%2|%3|Attacker|Attacker~")
                        .arg(raw.field(), sha1Hex(kSecret, nonce), raw.id)
                        .toUtf8(),
        serverPort);
    EXPECT_FALSE(raw.command("TetheringPairAccepted|").isEmpty());
    EXPECT_TRUE(sides.connect());
}

// A client that crashed comes back from the same host and manager port under
// a new identifier (its identifier file was lost): its pairing replaces the
// dead one, whose record sorts first, and its profile connects at once
// instead of after the dead pairing expires.
TEST(TetheringLockout, AClientBackUnderANewIdentifierReplacesItsDeadPairing)
{
    auto settings = settingsForSlot(60);
    TestSide server(settings, kServerName, QStringLiteral("Instrument"));
    server.manager->SetEnabled(true);
    // The client's manager port is the first free one after the server's.
    const quint16 clientPort = server.manager->ManagerPort() + 1;
    auto crashed = std::make_unique<RawPeer>(clientPort, settings.profilePortLast);
    ASSERT_TRUE(crashed->bound);
    crashed->id = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    ASSERT_TRUE(crashed->pairWith(server.manager->ManagerPort(), kGroup));
    ByteReader* link = nullptr;
    ByteReader* back = nullptr;
    ASSERT_TRUE(crashed->linkProfileWith(server, link, back));
    ASSERT_TRUE(server.waitEvent("connected:Client"));
    // Its sockets close as the system closes them for a killed process: no
    // unpairing, no shutdown announcement.
    crashed.reset();
    ASSERT_TRUE(server.waitEvent("disconnect:Client"));

    TestSide client(settings, QStringLiteral("TetheringManager1"), QStringLiteral("Client"));
    client.manager->SetIdentifier(QStringLiteral("{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"));
    client.manager->SetEnabled(true);
    ASSERT_EQ(client.manager->ManagerPort(), clientPort);
    ASSERT_TRUE(connectSides(client, server));
    const auto paired = server.manager->PairedManagers();
    ASSERT_EQ(paired.size(), 1);
    EXPECT_EQ(paired.first().ManagerIdentifier, client.manager->Identifier());
    EXPECT_TRUE(server.has("unpaired:Client"));

    const TTetheringProfileInfo toClient = server.profile->ConnectedProfiles().value(0);
    ASSERT_TRUE(server.profile->SendString(toClient, QStringLiteral("sgAlarms"), QStringLiteral("Pressure high")));
    ASSERT_TRUE(client.waitEvent("resource:sgAlarms"));
}
