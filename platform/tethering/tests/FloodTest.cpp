// Text floods from senders that never connected a profile or paired, at the
// client's profile port or the server's manager port, while a genuine peer
// goes on.
#include "RawPeer.h"
#include "SessionFixture.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tethering;
using namespace tethering_test;

TEST(TetheringFlood, UnconnectedFloodsAtTheClientHoldLittleAndTheSessionStillDelivers)
{
    LiveSession live(52);
    ASSERT_TRUE(live.connect());
    const TTetheringProfileInfo toClient = live.server.profile->ConnectedProfiles().value(0);

    LogLineCounter counter;
    LogLineCounter::lines = 0;
    // Four addresses, as many links as each may open, a megabyte of text
    // each without an end (one shared buffer: the writes do not copy it).
    QByteArray text;
    while (text.size() < 1024 * 1024)
        text += "GET_RESVAL$1$sgAlarms#";
    QList<QTcpSocket*> floods;
    for (int address = 2; address <= 5; ++address) {
        for (int i = 0; i < live.settings.maxIncomingLinksPerAddress; ++i) {
            auto* socket = new QTcpSocket(&live.client);
            socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(address)));
            QObject::connect(socket, &QTcpSocket::connected, socket, [socket, text] { socket->write(text); });
            socket->connectToHost(QHostAddress::LocalHost, live.client.profile->ProfilePort());
            floods << socket;
        }
    }
    ASSERT_TRUE(waitFor(
        [&] {
            return std::all_of(floods.cbegin(), floods.cend(),
                [](QTcpSocket* s) { return s->state() != QAbstractSocket::ConnectingState; });
        },
        60000));

    // Meanwhile the server's alarm and a report reach the client.
    const QByteArray report = bytePattern(2 * 1024 * 1024 + 3);
    ASSERT_TRUE(live.server.profile->SendString(toClient, "sgAlarms", "Pressure high"));
    ASSERT_TRUE(live.server.profile->SendStream(toClient, "Report.dde", report));
    ASSERT_TRUE(live.client.waitEvent("resource:Report.dde", 60000));
    ASSERT_EQ(live.client.resources.size(), 2);
    EXPECT_EQ(live.client.resources[0].StringValue, QStringLiteral("Pressure high"));
    EXPECT_EQ(live.client.resources[1].StreamValue, report);

    // Each flooding link was closed after a little more than a connection
    // request may take.
    EXPECT_TRUE(waitFor(
        [&] {
            return std::all_of(floods.cbegin(), floods.cend(),
                [](QTcpSocket* s) { return s->state() == QAbstractSocket::UnconnectedState; });
        },
        60000));
    EXPECT_EQ(live.client.profile->ConnectedProfiles().size(), 1);
    // Summed up per sender, not a line for each link.
    EXPECT_LT(LogLineCounter::lines.load(), int(floods.size()) / 2);
    // What a link may hold before its connection (its input and the socket's
    // share) for every flooding link, and the report.
    const qint64 perLink = 2 * live.settings.maxUnconnectedProfileBytes + 4096;
    EXPECT_LE(live.client.manager->PeakBufferedBytes(), floods.size() * perLink + report.size());
}

// Links to the manager port read, all together, no more than a turn's share:
// each waits its turn for it, and a pairing request behind many flooding
// links is read within a round of them.
TEST(TetheringFlood, ManyFloodingManagerLinksDoNotStarveAGenuinePairing)
{
    auto settings = settingsForSlot(55);
    settings.maxReadBytesPerTurnTotal = 4096; // a small part of what the flooding links would read
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);

    QByteArray burst;
    while (burst.size() < 64 * 1024)
        burst += "TetheringFlood|x~";
    bool flooding = true;
    QList<QTcpSocket*> floods;
    for (int address = 2; address <= 5; ++address) {
        for (int i = 0; i < settings.maxIncomingLinksPerAddress; ++i) {
            auto* socket = new QTcpSocket(&server);
            socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(address)));
            // Kept full as long as the test runs.
            const auto refill = [socket, burst, &flooding] {
                while (flooding && socket->bytesToWrite() < 2 * burst.size())
                    socket->write(burst);
            };
            QObject::connect(socket, &QTcpSocket::connected, socket, refill);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
            socket->connectToHost(QHostAddress::LocalHost, server.manager->ManagerPort());
            floods << socket;
        }
    }
    const auto allConnected = [&] {
        return std::all_of(floods.cbegin(), floods.cend(),
            [](QTcpSocket* s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    ASSERT_TRUE(waitFor(allConnected));

    RawPeer raw(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(raw.bound);
    ASSERT_TRUE(raw.pairWith(server.manager->ManagerPort(), kGroup));
    EXPECT_TRUE(server.waitEvent("paired:Client"));
    // The flood went on all the while.
    EXPECT_TRUE(allConnected());
    flooding = false;
    for (QTcpSocket* socket : std::as_const(floods)) {
        socket->disconnect();
        socket->abort();
    }
}
