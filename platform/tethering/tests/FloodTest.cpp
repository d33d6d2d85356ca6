// Text floods from senders that never connected a profile or paired, at the
// client's profile port or the server's manager port, while a genuine peer
// goes on.
#include "FloodSenders.h"
#include "RawPeer.h"
#include "SessionFixture.h"

#include "tethering/DropLog.h"
#include "tethering/IncomingLinkCap.h"
#include "tethering/ManagerTransport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace tethering;
using namespace tethering_test;

namespace {

constexpr long kMiB = 1024;

// How many addresses may open `linksEach` links at once: both ends of each
// link take a descriptor of this process.
int hostsWithinFileLimit(int wanted, int linksEach)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return wanted;
    const qint64 spare = qint64(limit.rlim_cur) - 512;
    return int(qBound(qint64(1), spare / (2 * linksEach), qint64(wanted)));
}

// The server's alarm reaches a client that has just paired and connected.
bool alarmArrives(LiveSession& live)
{
    const TTetheringProfileInfo toClient = live.server.profile->ConnectedProfiles().value(0);
    return live.server.profile->SendString(toClient, QStringLiteral("sgAlarms"), QStringLiteral("Pressure high"))
        && live.client.waitEvent("resource:sgAlarms");
}

// The highest resident size seen while it lives (KiB; -1 where the system
// does not tell it).
class ResidentWatch {
public:
    ResidentWatch()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { peak_ = qMax(peak_, residentKiB()); });
        timer_.start(20);
    }
    long peak() const { return qMax(peak_, qMax(residentKiB(), peakResidentKiB())); }

private:
    QTimer timer_;
    long peak_ = -1;
};

// The tethering layer's log lines that contain a text, counted while it lives.
class LogWatch {
public:
    explicit LogWatch(QString text)
    {
        text_ = std::move(text);
        count = 0;
        previous_ = qInstallMessageHandler(&LogWatch::handler);
    }
    ~LogWatch() { qInstallMessageHandler(previous_); }
    static inline int count = 0;

private:
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& line)
    {
        if (context.category && QByteArray(context.category) == "suite.tethering" && line.contains(text_))
            ++count;
    }
    static inline QString text_;
    QtMessageHandler previous_ = nullptr;
};

// Links from many addresses to the server's manager port, as many as each
// address may open, each sending 65,000 bytes without a command end and then
// a byte at a time; a link that is closed is opened anew. Meanwhile a genuine
// client pairs, connects and receives an alarm; what the links hold stays
// within the budget for senders nobody authenticated, every link is closed
// once it has not ended its command in time, however it trickles, and the
// memory goes back once they are gone.
void slowManagerLinks(TetheringSettings settings, int wantedHosts)
{
    settings.commandCompletionMs = 3000;
    LiveSession live(settings);
    live.server.manager->SetEnabled(true);
    const int linksEach = settings.maxIncomingLinksPerAddress;
    const int hosts = hostsWithinFileLimit(wantedHosts, linksEach);
    const long idle = residentKiB();
    resetPeakResident();

    const QByteArray burst = QByteArray("TetheringRequestPair|") + QByteArray(65000 - 21, 'x');
    LinkFlood flood(live.server.manager->ManagerPort(), 2, hosts, linksEach, burst);
    ResidentWatch watch;
    flood.start();
    // The flood is in full swing once its links have brought the manager
    // twice what its budget holds. Not every link need get that far: on a
    // busy machine the listener's queue overflows and many connections wait
    // for the system to try again.
    const qint64 pressure = 2 * settings.maxUnauthenticatedBytesTotal;
    ASSERT_TRUE(waitFor([&] { return flood.written.load() * burst.size() >= pressure; }))
        << flood.written.load() << " of " << hosts * linksEach << " links wrote their burst";

    ASSERT_TRUE(live.connect());
    ASSERT_TRUE(alarmArrives(live));
    EXPECT_GT(live.server.manager->PeakUnauthenticatedBytes(), 0);
    EXPECT_LE(live.server.manager->PeakUnauthenticatedBytes(), settings.maxUnauthenticatedBytesTotal);

    const int closedBefore = flood.closed.load();
    flood.reopen = false;
    ASSERT_TRUE(waitFor([&] { return flood.open.load() == 0; }));
    EXPECT_GT(flood.closed.load(), closedBefore);
    flood.stop();
    if (idle > 0) {
        EXPECT_LE(watch.peak() - idle, 64 * kMiB) << hosts << " addresses";
        EXPECT_TRUE(waitFor([&] { return residentKiB() - idle <= 16 * kMiB; }))
            << "resident " << residentKiB() << " KiB, idle " << idle << " KiB";
    }
    EXPECT_TRUE(live.works("After"));
}

} // namespace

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

// Links to the manager port read, all together, no more than a turn's share
// of bytes, and links nobody authenticated hand on no more than a turn's
// share of commands: each waits its turn for it, and a pairing request
// behind many flooding links is read within a round of them.
TEST(TetheringFlood, ManyFloodingManagerLinksDoNotStarveAGenuinePairing)
{
    struct Case {
        const char* share;
        qint64 bytes;
        int commands;
    };
    const TetheringSettings defaults;
    // Each a small part of what the flooding links would bring.
    for (const Case c : {Case{"bytes", 4096, defaults.maxUnauthenticatedCommandsPerTurn},
             Case{"commands", defaults.maxReadBytesPerTurnTotal, 1}}) {
        SCOPED_TRACE(c.share);
        auto settings = settingsForSlot(55);
        settings.maxReadBytesPerTurnTotal = c.bytes;
        settings.maxUnauthenticatedCommandsPerTurn = c.commands;
        settings.maxUnauthenticatedCommandsPerSecond = 1000000; // read however fast they send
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
}

// Eight addresses against a budget of 2 MiB: most links are closed for
// holding too much, and the rest for not ending their command.
TEST(TetheringFlood, SlowManagerLinksHoldNoMoreThanTheirBudgetAndCloseHoweverTheyTrickle)
{
    auto settings = settingsForSlot(61);
    settings.maxUnauthenticatedBytesTotal = 2 * 1024 * 1024;
    slowManagerLinks(settings, 8);
}

// Every loopback address with every link it may open, on the defaults.
TEST(TetheringFlood, SlowManagerLinksFromEveryAddressLeaveMemoryWithinBounds)
{
    slowManagerLinks(settingsForSlot(62), 253);
}

// Links to the manager port from one address beyond its share are shed as
// they are taken from the listener's queue, their bytes unread; once the
// server has closed one of that address's links, the next one is taken.
TEST(TetheringFlood, ManagerLinksBeyondAnAddressesShareAreShedUnreadUntilOneOfItsLinksCloses)
{
    auto settings = settingsForSlot(58);
    settings.maxIncomingLinksPerAddress = 3;
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);
    LogWatch shed(QStringLiteral("too many manager links from one address"));
    std::vector<std::unique_ptr<QTcpSocket>> links;
    // Each link sends a command begun and not ended, which the server holds
    // once it has taken the link.
    const auto open = [&](qsizetype bytes) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(QStringLiteral("127.0.0.2")));
        socket->connectToHost(QHostAddress::LocalHost, server.manager->ManagerPort());
        EXPECT_TRUE(socket->waitForConnected(kEventWaitCeilingMs));
        socket->write(QByteArray("TetheringRequestPair|").leftJustified(bytes, 'x'));
        socket->flush();
        links.push_back(std::move(socket));
        return links.back().get();
    };
    const auto held = [&] { return server.manager->PeakUnauthenticatedBytes(); };
    const auto closed = [](QTcpSocket* s) { return s->state() == QAbstractSocket::UnconnectedState; };

    QTcpSocket* first = open(100);
    open(100);
    open(100);
    ASSERT_TRUE(waitFor([&] { return held() >= 300; }));
    QTcpSocket* beyond = open(1000);
    ASSERT_TRUE(waitFor([&] { return closed(beyond) && LogWatch::count > 0; }));
    EXPECT_EQ(held(), 300);

    // More commands in a second than a stranger may bring: the server closes
    // the link, and the address's next link is taken and read.
    QByteArray junk;
    for (int i = 0; i < settings.maxUnauthenticatedCommandsPerSecond + 1; ++i)
        junk += "x~";
    first->write(junk);
    ASSERT_TRUE(waitFor([&] { return closed(first); }));
    open(1000);
    EXPECT_TRUE(waitFor([&] { return held() >= 1200; }));
}

// Datagrams of 65,000 bytes from many addresses at the server's manager port
// are dropped unread (none of the protocol's is near that size): memory stays
// near idle, and a genuine client discovers the server, pairs, connects and
// receives an alarm meanwhile, while small junk datagrams come faster than a
// turn of the event loop takes.
TEST(TetheringFlood, OversizedDatagramsAreDroppedUnreadWhileAGenuineClientConnects)
{
    LiveSession live(settingsForSlot(63));
    live.server.manager->SetEnabled(true);
    const long idle = residentKiB();
    resetPeakResident();
    LogWatch dropped(QStringLiteral("datagram beyond the size limit"));
    DatagramFlood flood(live.server.manager->ManagerPort(), 2, 16, 65000, 1);
    DatagramFlood junk(live.server.manager->ManagerPort(), 18, 16, 100, 8);
    ResidentWatch watch;
    flood.start();
    junk.start();
    ASSERT_TRUE(waitFor([&] { return flood.sent.load() >= 5000 && LogWatch::count > 0; }));
    ASSERT_TRUE(live.connect());
    ASSERT_TRUE(alarmArrives(live));
    flood.stop();
    junk.stop();
    if (idle > 0) {
        EXPECT_LE(watch.peak() - idle, 64 * kMiB);
    }
}

// Pairing requests under fresh identifiers from many addresses, as fast as
// the server takes them: a genuine client pairs, connects and receives an
// alarm during the flood, and another once it ended. With a pass phrase the
// flood's pairings wait for answers that never come; without one they are
// made, each request naming another manager port of its sender.
TEST(TetheringFlood, APairingFloodFromManyAddressesLeavesNothingBehind)
{
    struct Case {
        const char* password;
        int ports;
        int hosts;
        int perSecond;
    };
    for (const Case c : {Case{"secret", 1, 64, 25000}, Case{"", 1000, 64, 25000}, Case{"secret", 1, 2000, 4000}}) {
        SCOPED_TRACE(c.password);
        SCOPED_TRACE(c.hosts);
        const TetheringSettings settings = settingsForSlot(64);
        TestSide server(settings, kServerName, QStringLiteral("Instrument"));
        server.manager->SetPassword(QString::fromLatin1(c.password));
        server.manager->SetEnabled(true);
        const quint16 port = server.manager->ManagerPort();
        const quint16 claimed = settings.managerPortLast;
        const int ports = c.ports;
        const int hosts = hostsWithinFileLimit(c.hosts, 1);
        CommandFlood flood(port, 2, hosts, c.perSecond, [port, claimed, ports](int host, qint64 n) {
            return QStringLiteral("TetheringRequestPair|%1$%2|1|{%3-0000-4000-8000-%4}|Flood|Flood|127.0.0.1$%5|"
                                  "Network~")
                .arg(loopbackName(host))
                .arg(claimed - n % ports)
                .arg(host, 8, 10, QLatin1Char('0'))
                .arg(n, 12, 10, QLatin1Char('0'))
                .arg(port)
                .toUtf8();
        });
        flood.start();
        // Every sender has asked several times.
        ASSERT_TRUE(waitFor([&] { return flood.sent.load() >= qMax(20000, 4 * hosts); }));

        const auto genuine = [&](const QString& tag) {
            auto client = std::make_unique<TestSide>(settings, QStringLiteral("TetheringManager1"), tag);
            client->passwordAnswer = QString::fromLatin1(c.password);
            client->manager->SetEnabled(true);
            if (!connectSides(*client, server))
                return false;
            const auto profiles = server.profile->ConnectedProfiles();
            const auto toClient = std::find_if(profiles.cbegin(), profiles.cend(),
                [&](const TTetheringProfileInfo& p) { return p.ManagerIdentifier == client->manager->Identifier(); });
            return toClient != profiles.cend()
                && server.profile->SendString(*toClient, QStringLiteral("sgAlarms"), QStringLiteral("Pressure high"))
                && client->waitEvent("resource:sgAlarms");
        };
        EXPECT_TRUE(genuine(QStringLiteral("During")));
        flood.stop();
        EXPECT_TRUE(genuine(QStringLiteral("After")));
    }
}

// A sender asks for discovery replies again and again, to be sent to a port
// of its where nothing reads: what the server queues for it stays within the
// bound, the link is closed beyond it, and a genuine client pairs, connects
// and receives an alarm meanwhile.
TEST(TetheringFlood, RepliesToASenderThatNeverReadsStayWithinTheirBound)
{
    LiveSession live(settingsForSlot(66));
    live.server.manager->SetEnabled(true);
    DeafListener deaf(2);
    ASSERT_NE(deaf.port(), 0);
    LogWatch closed(QStringLiteral("replies not read"));
    const QByteArray request = QStringLiteral("TetheringDiscoverManagers|127.0.0.2$%1|1|%1~").arg(deaf.port()).toUtf8();
    DatagramFlood flood(live.server.manager->ManagerPort(), 2, 1, request, 20);
    flood.start();
    ASSERT_TRUE(waitFor([&] { return LogWatch::count > 0; })) << flood.sent.load() << " requests sent";
    // Long enough for several links to have filled up and been closed.
    ASSERT_TRUE(waitFor([&, sent = flood.sent.load()] { return flood.sent.load() >= 4 * sent; }));

    ASSERT_TRUE(live.connect());
    ASSERT_TRUE(alarmArrives(live));
    flood.stop();
    EXPECT_GT(live.server.manager->PeakUnauthenticatedQueuedBytes(), 0);
    EXPECT_LE(live.server.manager->PeakUnauthenticatedQueuedBytes(), live.settings.maxUnauthenticatedQueuedBytes);
}

// Commands to a peer that reads nothing for a while: on a link to a manager
// not paired with us they are bounded and the link is closed, on a link to a
// paired manager they wait, and all of them arrive once it reads.
TEST(TetheringFlood, UnreadCommandsAreBoundedOnlyOnLinksToManagersNotPaired)
{
    using Link = ManagerTransport::Link;
    const TetheringSettings settings = settingsForSlot(67);
    const QByteArray command = "TetheringServerDiscovered|127.0.0.1$1|1|" + QByteArray(1000, 'x') + "~";
    // Far beyond the bound and what the system buffers while nobody reads
    // (on loopback up to a few megabytes on the sending side).
    constexpr int Commands = 8000;
    for (const Link kind : {Link::OneShot, Link::Unproven, Link::Kept}) {
        SCOPED_TRACE(int(kind));
        QStringList lines;
        DropLog log(settings.droppedLogIntervalMs, settings.droppedLogLinesPerInterval, {},
            [&](const QString& line) { lines << line; });
        IncomingLinkCap cap(IncomingLinkCap::effectiveLimit(0));
        ManagerTransport transport(settings, log, cap);
        transport.open(QHostAddress::LocalHost);

        // The peer reads nothing until told to.
        QTcpServer peer;
        const QHostAddress peerAddress(loopbackHost(3));
        ASSERT_TRUE(peer.listen(peerAddress, 0));
        QList<QTcpSocket*> links;
        QByteArray received;
        bool reading = false;
        QObject::connect(&peer, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* link = peer.nextPendingConnection()) {
                link->setReadBufferSize(1);
                QObject::connect(link, &QTcpSocket::readyRead, link, [&, link] {
                    if (reading)
                        received += link->readAll();
                });
                links << link;
            }
        });

        transport.sendCommand(peerAddress, peer.serverPort(), command, kind);
        ASSERT_TRUE(waitFor([&] { return !links.isEmpty(); }));
        for (int i = 1; i < Commands; ++i)
            transport.sendCommand(peerAddress, peer.serverPort(), command, kind);

        if (kind == Link::Kept) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            EXPECT_EQ(transport.peakUnprovenQueuedBytes(), 0);
            reading = true;
            for (QTcpSocket* link : std::as_const(links)) {
                link->setReadBufferSize(0);
                received += link->readAll();
            }
            EXPECT_TRUE(waitFor([&] { return received.size() >= qsizetype(Commands) * command.size(); }))
                << received.size();
            EXPECT_EQ(received.count('~'), Commands);
        } else {
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_TRUE(lines.first().contains(QStringLiteral("replies not read"))) << lines.first().toStdString();
            EXPECT_GT(transport.peakUnprovenQueuedBytes(), 0);
            EXPECT_LE(transport.peakUnprovenQueuedBytes(), settings.maxUnauthenticatedQueuedBytes);
        }
        transport.close();
        qDeleteAll(links);
    }
}
