// A hostile sender on loopback against a genuine pair of managers: each
// attack is bounded in count and time, and the genuine peers must go on.
#include "RawPeer.h"
#include "SessionFixture.h"

#include "tethering/ConnectionString.h"

#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace tethering;
using namespace tethering_test;

TEST(TetheringHostile, AForgedShutdownWhileConnectedChangesNothingTheRealOneIsReportedOnce)
{
    LiveSession live(30);
    ASSERT_TRUE(live.connect());
    const QString serverId = live.server.manager->Identifier();

    // From the server's own address, as anyone on its host (or faking it) can send.
    QUdpSocket forger;
    forger.writeDatagram(QStringLiteral("TetheringShutdown|%1|1|%2~").arg(managerField(live.server), serverId).toUtf8(),
        QHostAddress::LocalHost, live.client.manager->ManagerPort());
    QTest::qWait(live.settings.shutdownConfirmMs > 0 ? 600 : 0);
    EXPECT_FALSE(live.client.has("shutdown:" + serverId));
    EXPECT_EQ(live.client.manager->PairedManagers().size(), 1);
    ASSERT_EQ(live.client.profile->ConnectedProfiles().size(), 1);
    live.client.profile->SendString(live.client.profile->ConnectedProfiles().at(0), "Refresh", "All");
    EXPECT_TRUE(live.server.waitEvent("resource:Refresh"));

    live.server.manager->SetEnabled(false);
    ASSERT_TRUE(live.client.waitEvent("disconnect:Instrument"));
    ASSERT_TRUE(live.client.waitEvent("shutdown:" + serverId));
    QTest::qWait(300);
    EXPECT_EQ(live.client.events.count("shutdown:" + serverId), 1);
    EXPECT_TRUE(live.client.manager->PairedManagers().isEmpty());
    EXPECT_TRUE(live.client.discovered("Instrument").has_value());
}

TEST(TetheringHostile, AfterForgedAnnouncementsAndDiscoveryRequestsAGenuineClientStillPairs)
{
    const auto settings = settingsForSlot(31);
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);
    QUdpSocket forger;
    ASSERT_TRUE(forger.bind(QHostAddress::LocalHost, 0));
    for (int i = 0; i < 1000; ++i) {
        const QString id = newGuid();
        forger.writeDatagram(QStringLiteral("TetheringNewManager|127.0.0.1$%1|1|%2|Forged|Forged %3|%1~")
                                 .arg(settings.managerPortLast - 1)
                                 .arg(id)
                                 .arg(i)
                                 .toUtf8(),
            QHostAddress::LocalHost, server.manager->ManagerPort());
        // Each names another port to answer on: links that fail at once.
        forger.writeDatagram(QStringLiteral("TetheringDiscoverManagers|127.0.0.1$%1|1|%1~").arg(1024 + i).toUtf8(),
            QHostAddress::LocalHost, server.manager->ManagerPort());
        if (i % 100 == 99)
            QTest::qWait(5);
    }
    // The server works through the forged input as a program's loop runs.
    runLoopUntil([] { return false; }, 1500);

    TestSide client(settings, "TetheringManager1", "Client");
    client.manager->SetEnabled(true);
    EXPECT_TRUE(connectSides(client, server));
}

// How quickly the session answers during the flood, and how quickly the flood
// drains, is measured by the tethering flood benchmark.
TEST(TetheringHostile, AFloodOfUnpairedCommandsNeitherStallsTheSessionNorFloodsTheLog)
{
    // One summary line per interval and reason: an interval longer than any
    // run keeps the count of lines independent of the machine's speed.
    auto logSettings = settingsForSlot(32);
    logSettings.droppedLogIntervalMs = kEventWaitCeilingMs;
    // The link is read however fast it sends (else it would be closed soon).
    logSettings.maxUnauthenticatedCommandsPerSecond = 1000000;
    LiveSession live(logSettings);
    ASSERT_TRUE(live.connect());

    LogLineCounter counter;
    LogLineCounter::lines = 0;
    QTcpSocket flood;
    flood.connectToHost(QHostAddress::LocalHost, live.server.manager->ManagerPort());
    ASSERT_TRUE(flood.waitForConnected(kEventWaitCeilingMs));
    const QByteArray one
        = QStringLiteral("TetheringDiscoverProfiles|127.0.0.1$%1|1~").arg(live.settings.managerPortLast).toUtf8();
    QByteArray burst;
    for (int i = 0; i < 25000; ++i)
        burst += one;
    // The flood does not end while the session works: whenever the server has
    // taken most of it, another burst follows. A server that read a link to
    // its end before serving the others would never answer the session.
    bool sessionDone = false;
    qint64 flooded = 0;
    const auto refill = [&] {
        while (!sessionDone && flood.bytesToWrite() < 4 * burst.size()) {
            flood.write(burst);
            flooded += burst.size();
        }
    };
    QObject::connect(&flood, &QTcpSocket::bytesWritten, &flood, refill);
    refill();

    const TTetheringProfileInfo serverProfile = live.client.profile->ConnectedProfiles().value(0);
    for (int i = 0; i < 5; ++i) {
        live.client.profile->SendString(serverProfile, QStringLiteral("Ping%1").arg(i), "x");
        ASSERT_TRUE(
            runLoopUntil([&] { return live.client.has(QStringLiteral("sent:Ping%1:ok").arg(i)); }, kEventWaitCeilingMs))
            << live.client.events.join(", ").toStdString();
    }
    sessionDone = true;
    EXPECT_TRUE(runLoopUntil([&] { return flood.bytesToWrite() == 0; }, kEventWaitCeilingMs))
        << flooded << " bytes of flood";
    // Dropped commands are summed up, not logged one line each.
    EXPECT_LT(LogLineCounter::lines.load(), 100);
}

TEST(TetheringHostile, WrongPassPhrasesAreAnsweredLaterAndLaterAndTooQuickGuessesNotAtAll)
{
    auto settings = settingsForSlot(33);
    settings.failedPairingDelayMs = 200;
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetPassword("secret");
    server.manager->SetEnabled(true);
    RawPeer raw(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(raw.bound);
    const auto pairRequest = [&] {
        return QStringLiteral("TetheringRequestPair|%1|1|%2|Guesser|Guesser|%3|Network~")
            .arg(raw.field(), raw.id, managerField(server))
            .toUtf8();
    };
    const auto requestPair = [&] { raw.sendManager(pairRequest(), server.manager->ManagerPort()); };
    // One wrong guess, and (when asked) another pairing request at once;
    // true when the denial came, and came after a timer of `heldBackMs` that
    // was started before the guess went out. The server's hold starts later
    // and on the same event loop, so a busy machine cannot change the order.
    const auto deniedNoSooner = [&](int heldBackMs, bool pressOn) {
        requestPair();
        if (raw.command("TetheringRequestPassword|").isEmpty())
            return false;
        QByteArray wrong = QStringLiteral("TetheringPassword|%1|1|%2|%3|Guesser|Guesser~")
                               .arg(raw.field(), QString(40, QLatin1Char('0')), raw.id)
                               .toUtf8();
        // Another pairing request right behind the wrong guess, on the same
        // link: it reaches the server while the denial is held back.
        if (pressOn)
            wrong += pairRequest();
        bool heldBack = false;
        QTimer marker;
        marker.setSingleShot(true);
        marker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&marker, &QTimer::timeout, [&] { heldBack = true; });
        marker.start(heldBackMs);
        raw.sendManager(wrong, server.manager->ManagerPort());
        return !raw.command("TetheringPairDenied|").isEmpty() && heldBack;
    };
    // Delays of 200, 400 and 800 ms (less a margin for coarse timers).
    EXPECT_TRUE(deniedNoSooner(150, true));
    // The request sent while the denial was held back got no challenge: the
    // server answers one link in order, so such a challenge would stand
    // before the next guess's one and remain in the inbox.
    EXPECT_TRUE(deniedNoSooner(350, false));
    EXPECT_FALSE(raw.inbox.contains("TetheringRequestPassword|"));
    EXPECT_TRUE(deniedNoSooner(750, false));
    EXPECT_TRUE(server.has("authError:Guesser"));
    EXPECT_TRUE(server.manager->PairedManagers().isEmpty());
}

TEST(TetheringHostile, APairingWithoutProfileLinksExpiresAndFreesItsPlace)
{
    auto settings = settingsForSlot(34);
    settings.pairingIdleExpiryMs = 400;
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);
    RawPeer crashed(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(crashed.bound);
    ASSERT_TRUE(crashed.pairWith(server.manager->ManagerPort(), kGroup));
    ASSERT_TRUE(server.waitEvent("paired:Client"));
    ASSERT_TRUE(server.waitEvent("unpaired:Client"));
    EXPECT_TRUE(server.manager->PairedManagers().isEmpty());
    EXPECT_FALSE(crashed.command("TetheringRequestUnPair|").isEmpty());
}

TEST(TetheringHostile, APairingAnswerThatNeverComesIsReportedAfterTheRetries)
{
    auto settings = settingsForSlot(35);
    settings.pairingAnswerTimeoutMs = 200;
    TestSide client(settings, "TetheringManager1", "Client");
    client.manager->SetEnabled(true);
    RawPeer mute(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(mute.bound);
    ASSERT_TRUE(client.manager->PairManager(mute.asManager("Mute")));
    ASSERT_TRUE(client.waitEvent("notAnswered:Mute"));
    EXPECT_EQ(mute.inbox.count("TetheringRequestPair|"), 1 + settings.pairingRetries);
}

TEST(TetheringHostile, BuffersAreCappedAcrossTheLinksOfAPeer)
{
    auto settings = settingsForSlot(36);
    settings.maxBufferedBytesPerPeer = 1024 * 1024;
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);
    // Two managers at one address, each with a profile.
    RawPeer raw(settings.managerPortLast, settings.profilePortLast);
    RawPeer other(settings.managerPortLast - 1, settings.profilePortLast - 1);
    ASSERT_TRUE(raw.bound && other.bound);
    ASSERT_TRUE(raw.pairWith(server.manager->ManagerPort(), kGroup));
    ASSERT_TRUE(other.pairWith(server.manager->ManagerPort(), kGroup));
    ASSERT_TRUE(waitFor([&] { return server.remoteProfile(other.id).has_value(); }));
    const auto openStream = [&](const QByteArray& description, const QByteArray& length, RawPeer& from) {
        ByteReader* link = from.connectProfile(server.profile->ProfilePort());
        EXPECT_TRUE(link->expect("Ok"));
        link->write(profileRequest("CON_PROFIL", from.id, from.profileId));
        EXPECT_TRUE(link->expect("RES_OKCON$1$"));
        link->write("SND_STREAM$1$" + description);
        EXPECT_TRUE(link->expect("SND_STROK$1$" + description));
        link->write(QByteArray::fromHex(length));
        return link;
    };
    // Two MiB: within the stream limit, beyond what this peer may ever hold.
    EXPECT_TRUE(openStream("Big", "00200000", raw)->waitClosed());

    // Two streams of 768 KiB each fit alone; the bytes of the second that
    // come while the first holds its own are beyond the peer's share.
    const QByteArray content = bytePattern(768 * 1024, 5);
    ByteReader* first = openStream("First", "000C0000", raw);
    ByteReader* second = openStream("Second", "000C0000", other);
    first->write(content.chopped(1));
    ASSERT_TRUE(waitFor([&] { return server.manager->PeakBufferedBytes() >= content.size() - 1; }));
    second->write(content);
    EXPECT_TRUE(second->waitClosed());
    first->write(content.right(1));
    EXPECT_TRUE(first->expect("RES_STRCNT$1$"));
    ASSERT_TRUE(server.waitEvent("resource:First"));
    EXPECT_EQ(server.resources.last().StreamValue, content);
    EXPECT_FALSE(server.has("resource:Big") || server.has("resource:Second"));
}

// An address holds no more profile links than the limit, its connected
// peer's link among them; each that closes gives its place back to the next.
TEST(TetheringHostile, ProfileLinksFromOneAddressGiveTheirPlaceBackWhenTheyClose)
{
    auto settings = settingsForSlot(38);
    settings.maxIncomingLinksPerAddress = 3;
    settings.greetingStepTimeoutMs = 600000; // links that only wait stay open
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);
    RawPeer raw(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(raw.bound);
    ASSERT_TRUE(raw.pairWith(server.manager->ManagerPort(), kGroup));
    ASSERT_TRUE(waitFor([&] { return server.remoteProfile(raw.id).has_value(); }));

    // Greeted when taken; closed unread when refused.
    const auto opened = [&] {
        ByteReader* link = raw.connectProfile(server.profile->ProfilePort());
        EXPECT_TRUE(waitFor([&] { return link->closed || link->bytes.size() >= 2; }));
        return link;
    };
    const auto taken = [](ByteReader* link) { return link->bytes.startsWith("Ok"); };
    ByteReader* linked = nullptr;
    ByteReader* back = nullptr;
    ASSERT_TRUE(raw.linkProfileWith(server, linked, back));
    EXPECT_TRUE(taken(opened()));
    EXPECT_TRUE(taken(opened()));
    ByteReader* refused = opened();
    EXPECT_TRUE(refused->closed && refused->bytes.isEmpty());

    // The connected link goes (its peer may connect again): one more fits,
    // once the server has seen it close, and no second one.
    linked->socket->abort();
    EXPECT_TRUE(waitFor([&] { return taken(opened()); }));
    refused = opened();
    EXPECT_TRUE(refused->closed && refused->bytes.isEmpty());
}
