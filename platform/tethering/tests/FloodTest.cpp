// Text floods from senders that never connected a profile, at the client's
// profile port, while a genuine session goes on.
#include "SessionFixture.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tethering;
using namespace tethering_test;

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 11 + (i >> 10)) & 0xFF);
    return bytes;
}

} // namespace

TEST(TetheringFlood, UnconnectedFloodsAtTheClientHoldLittleAndTheSessionStillDelivers)
{
    LiveSession live(52);
    ASSERT_TRUE(live.connect());
    const TetheringSettings& settings = live.settings;
    TestSide& server = live.server;
    TestSide& client = live.client;
    const TTetheringProfileInfo toClient = server.profile->ConnectedProfiles().value(0);

    LogLineCounter counter;
    LogLineCounter::lines = 0;
    // Four addresses, as many links as each may open, a megabyte of text
    // each without an end (one shared buffer: the writes do not copy it).
    QByteArray text;
    while (text.size() < 1024 * 1024)
        text += "GET_RESVAL$1$sgAlarms#";
    QList<QTcpSocket*> floods;
    for (int address = 2; address <= 5; ++address) {
        for (int i = 0; i < settings.maxIncomingLinksPerAddress; ++i) {
            auto* socket = new QTcpSocket(&client);
            socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(address)));
            QObject::connect(socket, &QTcpSocket::connected, socket, [socket, text] { socket->write(text); });
            socket->connectToHost(QHostAddress::LocalHost, client.profile->ProfilePort());
            floods << socket;
        }
    }
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(floods.cbegin(), floods.cend(),
                           [](QTcpSocket* s) { return s->state() != QAbstractSocket::ConnectingState; });
    }, 60000));

    // Meanwhile the server's alarm and a report reach the client.
    const QByteArray report = pattern(2 * 1024 * 1024 + 3);
    ASSERT_TRUE(server.profile->SendString(toClient, "sgAlarms", "Pressure high"));
    ASSERT_TRUE(server.profile->SendStream(toClient, "Report.dde", report));
    ASSERT_TRUE(client.waitEvent("resource:Report.dde", 60000));
    ASSERT_EQ(client.resources.size(), 2);
    EXPECT_EQ(client.resources[0].StringValue, QStringLiteral("Pressure high"));
    EXPECT_EQ(client.resources[1].StreamValue, report);

    // Each flooding link was closed after a little more than a connection
    // request may take.
    EXPECT_TRUE(waitFor([&] {
        return std::all_of(floods.cbegin(), floods.cend(),
                           [](QTcpSocket* s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }, 60000));
    EXPECT_EQ(client.profile->ConnectedProfiles().size(), 1);
    // Summed up per sender, not a line for each link.
    EXPECT_LT(LogLineCounter::lines.load(), int(floods.size()) / 2);
    // What a link may hold before its connection (its input and the socket's
    // share) for every flooding link, and the report.
    const qint64 perLink = 2 * settings.maxUnconnectedProfileBytes + 4096;
    EXPECT_LE(client.manager->PeakBufferedBytes(), floods.size() * perLink + report.size());
}
