// Our server role against a peer that speaks the protocol page byte for byte.
#include "RawPeer.h"
#include "SessionFixture.h"

#include "tethering/PairingCrypto.h"

#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace tethering;
using namespace tethering_test;

namespace {

struct WireFixture {
    // Takes the slot, an optional password and an optional settings hook; the hook runs on the
    // slot's settings before the server and the raw peer are built from them.
    explicit WireFixture(
        int slot, const QString& password = {}, const std::function<void(TetheringSettings&)>& adjust = {})
        : settings(adjusted(settingsForSlot(slot), adjust))
        , server(settings, kServerName, "Instrument")
        , raw(settings.managerPortLast, settings.profilePortLast)
    {
        // The password is set before the manager is enabled, so the first pair request it answers
        // already meets it.
        server.manager->SetPassword(password);
        server.manager->SetEnabled(true);
    }
    // The server's sender field as the raw peer must echo it in commands addressed to the server.
    QString serverField() const { return managerField(server); }
    quint16 serverPort() const { return server.manager->ManagerPort(); }
    // Builds a CON_PROFIL request naming a manager and a profile; tests pass the raw peer's own
    // ids, or ids it does not own.
    QByteArray con(const QString& manager, const QString& profile) const
    {
        return profileRequest(QStringLiteral("CON_PROFIL"), manager, profile);
    }
    // The profile connection as a peer written from the protocol page makes it, up to online.
    bool connectProfile(ByteReader*& link, ByteReader*& back)
    {
        // Succeeds only when both the peer's link and the server's link back are up and the server
        // has recorded the client as connected.
        return raw.linkProfileWith(server, link, back) && server.waitEvent("connected:Client");
    }
    // `arrived` lets a caller hand over a link the server has already opened, as after a
    // reconnect, instead of waiting for a new one.
    bool acceptConnectionBack(ByteReader*& back, ByteReader* arrived = nullptr)
    {
        return raw.acceptLinkBack(server, back, arrived) && server.waitEvent("connected:Client");
    }

    // Works on a copy; with no hook the slot's settings pass through unchanged.
    static TetheringSettings adjusted(TetheringSettings s, const std::function<void(TetheringSettings&)>& adjust)
    {
        if (adjust)
            adjust(s);
        return s;
    }

    // Declared first because members are built in declaration order: `server` and `raw` are built
    // from these settings, so they must be ready before either.
    TetheringSettings settings;
    TestSide server;
    RawPeer raw;
};

} // namespace

// Walks one whole session from a client written from the protocol: discovery, pairing, profile
// exchange, connection, requests, streams both ways, disconnect, unpairing and shutdown.
TEST(TetheringWire, ReferenceClientSessionAgainstOurServer)
{
    WireFixture f(20);
    ASSERT_TRUE(f.raw.bound);
    const QString S = f.server.manager->Identifier();
    const QString SP = f.server.profile->Identifier();
    // The discovery datagram carries the peer's field and its port; the answer names the server's
    // id, its manager name and its profile's name.
    f.raw.datagram(
        QStringLiteral("TetheringDiscoverManagers|%1|1|%2~").arg(f.raw.field()).arg(f.raw.port), f.serverPort());
    EXPECT_EQ(f.raw.command("TetheringServerDiscovered|"),
        QStringLiteral("TetheringServerDiscovered|%1|1|%2|Instrument_Server_Mgr|Instrument|Network~")
            .arg(f.serverField(), S));

    // Without a password the server accepts at once and then asks for the peer's profiles on its
    // own.
    f.raw.sendManager(QStringLiteral("TetheringRequestPair|%1|1|%2|ClientManager|Client|%3|Network~")
                          .arg(f.raw.field(), f.raw.id, f.serverField())
                          .toUtf8(),
        f.serverPort());
    EXPECT_EQ(f.raw.command("TetheringPairAccepted|"),
        QStringLiteral("TetheringPairAccepted|%1|1|%2|Instrument_Server_Mgr|Instrument|EMPTYTOKEN~")
            .arg(f.serverField(), S));
    EXPECT_EQ(f.raw.command("TetheringDiscoverProfiles|"),
        QStringLiteral("TetheringDiscoverProfiles|%1|1~").arg(f.serverField()));
    ASSERT_TRUE(f.server.waitEvent("paired:Client"));

    // The peer asks for the server's profiles and sends its own; both exchanges are needed before
    // the profile connection is allowed.
    f.raw.sendManager(QStringLiteral("TetheringDiscoverProfiles|%1|1~").arg(f.raw.field()).toUtf8(), f.serverPort());
    f.raw.sendProfiles(f.serverPort(), kGroup);
    // Pipes inside a profile entry are escaped with a backslash, and the entry ends with the TCP
    // address and the server's profile port.
    EXPECT_EQ(f.raw.command("TetheringBeginProfiles|"),
        QStringLiteral("TetheringBeginProfiles|%1|1|%2\\|%3\\|Instrument\\|%4\\|APPLICATION\\|1\\|TCP,Network,127.0.0."
                       "1$%5;\nTetheringEndProfiles~")
            .arg(f.serverField(), S, SP, kGroup)
            .arg(f.server.profile->ProfilePort()));
    // The count in the event is the number of profiles the server took from the peer's list.
    ASSERT_TRUE(f.server.waitEvent("endProfiles:1"));

    ByteReader* link = nullptr;
    ByteReader* back = nullptr;
    ASSERT_TRUE(f.connectProfile(link, back));
    // The server reports the coming connection before it completes it.
    EXPECT_TRUE(f.server.has("before:Client"));

    // Requests on our link, each answered there.
    link->write("SND_STRING$1$InstrumentType#?");
    EXPECT_TRUE(link->expect("RES_STRGCNT$1$"));
    ASSERT_TRUE(f.server.waitEvent("resource:InstrumentType"));
    // A lone "?" (how an empty value travels) is taken as it comes.
    EXPECT_EQ(f.server.resources.value(0).StringValue, QStringLiteral("?"));
    // A request with no `#` separator, or with nothing after it, is answered with an error instead
    // of storing a resource.
    for (const char* oneParameter : {"SND_STRING$1$Only", "SND_STRING$1$InstrumentType#"}) {
        link->write(oneParameter);
        EXPECT_TRUE(link->expect("RES_ERRSTCN$1$")) << oneParameter;
    }
    // Each query with the exact answer expected; requests the server does not carry out are still
    // answered on the link rather than dropping it.
    const struct {
        const char* request;
        const char* answer;
    } queries[] = {
        {"GET_ACTION$1$", "RES_GETACT$1$"},
        {"GET_RESRCS$1$", "RES_GETRES$1$"},
        {"GET_RESVAL$1$Value", "RES_BADCOM$1$"},
        {"RUN_ACTION$1$Go", "RES_RUNERR$1$"},
        {"GET_ACTASY$1$Go", "RES_ACTASY$1$2"},
        {"SUB_RESOUR$1$Item#1#x", "RES_UNKNOWN$1$Item"},
        {"UNS_RESOUR$1$Item#1#x", "RES_UNKNOWN$1$Item"},
        {"NO_SUCHCMD$1$", "RES_BADCOM$1$"},
    };
    for (const auto& q : queries) {
        link->write(q.request);
        EXPECT_TRUE(link->expect(q.answer)) << q.request;
    }

    // A stream from the server on its own link: length after the acknowledgement.
    QByteArray report(4096, 'r');
    // The server's stream travels on its own link back, not on the peer's request link.
    ASSERT_TRUE(f.server.profile->SendStream(f.server.profile->ConnectedProfiles().value(0), "Report.dde", report));
    EXPECT_TRUE(back->expect("SND_STREAM$1$Report.dde"));
    // Nothing beyond the request may come before the peer's SND_STROK: the length and body wait
    // for the acknowledgement.
    EXPECT_TRUE(back->bytes.isEmpty());
    back->write("SND_STROK$1$Report.dde");
    // Four big-endian length bytes, matching the 4096-byte report, precede the body.
    EXPECT_EQ(back->take(4), QByteArray::fromHex("00001000"));
    EXPECT_EQ(back->take(4096), report);
    // The count answer is what lets the server report the send as finished.
    back->write("RES_STRCNT$1$");
    EXPECT_TRUE(f.server.waitEvent("sent:Report.dde:ok"));

    // A stream to the server.
    link->write("SND_STREAM$1$sgScheduledCal");
    EXPECT_TRUE(link->expect("SND_STROK$1$sgScheduledCal"));
    // A four-byte big-endian length of 5, then exactly the five body bytes.
    link->write(QByteArray::fromHex("00000005") + "a,b\r\n");
    EXPECT_TRUE(link->expect("RES_STRCNT$1$"));
    ASSERT_TRUE(f.server.waitEvent("resource:sgScheduledCal"));
    EXPECT_EQ(f.server.resources.last().StreamValue, QByteArray("a,b\r\n"));

    // Disconnect: the server closes its own link and does not answer.
    link->write(profileRequest("DIS_PROFIL", f.raw.id, f.raw.profileId));
    // The server drops the connection without answering DIS_PROFIL; the test then checks its link
    // back closes with nothing written on it.
    EXPECT_TRUE(f.server.waitEvent("disconnect:Client"));
    EXPECT_TRUE(back->waitClosed());
    EXPECT_TRUE(back->bytes.isEmpty());

    f.raw.sendManager(
        QStringLiteral("TetheringRequestUnPair|%1|1|%2|ClientManager|Client~").arg(f.raw.field(), f.raw.id).toUtf8(),
        f.serverPort());
    EXPECT_TRUE(f.server.waitEvent("unpaired:Client"));
    // The shutdown event names the manager id carried in the datagram.
    f.raw.datagram(QStringLiteral("TetheringShutdown|%1|1|%2~").arg(f.raw.field(), f.raw.id), f.serverPort());
    EXPECT_TRUE(f.server.waitEvent("shutdown:" + f.raw.id));
}

TEST(TetheringWire, PasswordPairingAndProfileGreeting)
{
    WireFixture f(21, "secret");
    ASSERT_TRUE(f.raw.bound);
    const QString S = f.server.manager->Identifier();
    f.raw.sendManager(QStringLiteral("TetheringRequestPair|%1|1|%2|ClientManager|Client|%3|Network~")
                          .arg(f.raw.field(), f.raw.id, f.serverField())
                          .toUtf8(),
        f.serverPort());
    // With a password set, the pair request is answered by a challenge instead of acceptance.
    const QString challenge = f.raw.command("TetheringRequestPassword|");
    // Captures the server's id in braces and a ten-character alphanumeric seed; the sender field
    // must be the loopback address and a port.
    const auto m = QRegularExpression(
        QStringLiteral("^TetheringRequestPassword\\|127\\.0\\.0\\.1\\$\\d+\\|1\\|(\\{[^|]+\\})\\|([0-9A-Za-z]{10})~$"))
                       .match(challenge);
    ASSERT_TRUE(m.hasMatch()) << challenge.toStdString();
    EXPECT_EQ(m.captured(1), S);
    // The answer is sha1Hex of the password with the challenge seed.
    f.raw.sendManager(QStringLiteral("TetheringPassword|%1|1|%2|%3|ClientManager|Client~")
                          .arg(f.raw.field(), sha1Hex("secret", m.captured(2)), f.raw.id)
                          .toUtf8(),
        f.serverPort());
    const QString accepted = f.raw.command("TetheringPairAccepted|");
    // The accepted command carries a second seed in its seventh field; chopping drops the trailing
    // `~`. The token for later greetings is derived from it.
    const QString seed = accepted.section('|', 6, 6).chopped(1);
    ASSERT_EQ(seed.size(), 10) << accepted.toStdString();
    const QString token = sha1Hex("secret", seed);
    f.raw.sendProfiles(f.serverPort(), kGroup);
    ASSERT_TRUE(f.server.waitEvent("endProfiles:1"));

    // The greeting: nonce, our id, its id, the token answer.
    ByteReader* link = f.raw.connectProfile(f.server.profile->ProfilePort());
    // On connect the server speaks first with a ten-byte nonce, then trades ids, then checks
    // sha1Hex of the token with that nonce before "Ok".
    const QByteArray nonce = link->take(10);
    ASSERT_EQ(nonce.size(), 10);
    link->write(f.raw.id.toLatin1());
    EXPECT_TRUE(link->expect(S.toLatin1()));
    link->write(sha1Hex(token, QString::fromLatin1(nonce)).toLatin1());
    EXPECT_TRUE(link->expect("Ok"));
    link->write(f.con(f.raw.id, f.raw.profileId));
    EXPECT_TRUE(link->expect("RES_OKCON$1$"));

    // A wrong token answer, and no answer at all, are refused.
    ByteReader* wrong = f.raw.connectProfile(f.server.profile->ProfilePort());
    wrong->take(10);
    wrong->write(f.raw.id.toLatin1());
    EXPECT_TRUE(wrong->expect(S.toLatin1()));
    // A hash of unrelated inputs gets "Error" and the link is closed.
    wrong->write(sha1Hex("guess", "x").toLatin1());
    EXPECT_TRUE(wrong->expect("Error"));
    EXPECT_TRUE(wrong->waitClosed());

    // A wrong password from another manager is denied.
    RawPeer other(f.settings.managerPortLast - 1, f.settings.profilePortLast - 1);
    ASSERT_TRUE(other.bound);
    other.sendManager(QStringLiteral("TetheringRequestPair|%1|1|%2|Other|Other|%3|Network~")
                          .arg(other.field(), other.id, f.serverField())
                          .toUtf8(),
        f.serverPort());
    const QString otherChallenge = other.command("TetheringRequestPassword|");
    other.sendManager(QStringLiteral("TetheringPassword|%1|1|%2|%3|Other|Other~")
                          .arg(other.field(), sha1Hex("Secret", otherChallenge.section('|', 4, 4).chopped(1)), other.id)
                          .toUtf8(),
        f.serverPort());
    EXPECT_EQ(
        other.command("TetheringPairDenied|"), QStringLiteral("TetheringPairDenied|%1|1|%2~").arg(f.serverField(), S));
    EXPECT_TRUE(f.server.waitEvent("authError:Other"));
}

// Feeds junk to the manager port over UDP and TCP and to the profile port, then checks discovery,
// pairing and connection still work.
TEST(TetheringWire, GarbageOnEveryPortIsDroppedAndTheServerGoesOn)
{
    WireFixture f(22);
    ASSERT_TRUE(f.raw.bound);
    // Manager port, UDP: junk, bad UTF-8, malformed and misdirected commands.
    for (const QByteArray& junk : {QByteArray("\xff\xfe\x00\x01~", 5), QByteArray("hello"), QByteArray("A|B~"),
             QByteArray("TetheringRequestPair|127.0.0.1$1|x|y~"),
             QByteArray("TetheringPairAccepted|127.0.0.1$1|1|{x}|a|b|c~"), QByteArray(60000, '|')})
        f.raw.udp.writeDatagram(junk, QHostAddress::LocalHost, f.serverPort());
    // Manager port, TCP: a command that never ends is cut at the limit.
    {
        // Scoped so the socket is destroyed before the profile-port checks begin.
        QTcpSocket endless;
        endless.connectToHost(QHostAddress::LocalHost, f.serverPort());
        ASSERT_TRUE(endless.waitForConnected(kEventWaitCeilingMs));
        endless.write("TetheringDiscoverProfiles|\xff\xfe~");
        // No `~` ever arrives, so the command grows past maxManagerCommandBytes and the server
        // must end the connection.
        endless.write(QByteArray(f.settings.maxManagerCommandBytes + 10, 'x'));
        EXPECT_TRUE(waitFor([&] { return endless.state() == QAbstractSocket::UnconnectedState; }));
    }
    // Profile port: bytes that are no message close the link; requests
    // before a connection are refused; a connection from a stranger too.
    ByteReader* binary = f.raw.connectProfile(f.server.profile->ProfilePort());
    EXPECT_TRUE(binary->expect("Ok"));
    // Eight bytes that form no request: the server closes the link instead of answering.
    binary->write(QByteArray("\x00\x00\x00\x10junk", 8));
    EXPECT_TRUE(binary->waitClosed());
    ByteReader* early = f.raw.connectProfile(f.server.profile->ProfilePort());
    EXPECT_TRUE(early->expect("Ok"));
    early->write("SND_STRING$1$Refresh#All");
    EXPECT_TRUE(early->expect("RES_BADCOM$1$"));
    // Before any connection every request is answered RES_BADCOM; a well-formed CON_PROFIL from a
    // peer that never paired is answered RES_ERCON.
    early->write("CON_PROFIL$1$x");
    EXPECT_TRUE(early->expect("RES_BADCOM$1$"));
    early->write(f.con(f.raw.id, f.raw.profileId));
    EXPECT_TRUE(early->expect("RES_ERCON$1$"));
    EXPECT_FALSE(f.server.has("resource:Refresh"));

    // Still serving: discovery and a whole pairing work.
    f.raw.datagram(
        QStringLiteral("TetheringDiscoverManagers|%1|1|%2~").arg(f.raw.field()).arg(f.raw.port), f.serverPort());
    EXPECT_FALSE(f.raw.command("TetheringServerDiscovered|").isEmpty());
    ASSERT_TRUE(f.raw.pairWith(f.serverPort(), kGroup));
    ASSERT_TRUE(f.server.waitEvent("endProfiles:1"));
    ByteReader* link = nullptr;
    ByteReader* back = nullptr;
    EXPECT_TRUE(f.connectProfile(link, back));
}

TEST(TetheringWire, StreamsThatBreakEndTheConnection)
{
    struct Case {
        const char* what;
        QByteArray length;
        QByteArray body;
        bool close;
    };
    // One case whose body falls short of its announced length and is then cut off, and two whose
    // lengths the server must refuse on reading them.
    const QList<Case> cases{
        {"peer vanishing mid-stream", QByteArray::fromHex("000003e8"), QByteArray(10, 'x'), true},
        {"negative length", QByteArray::fromHex("ffffffff"), {}, false},
        {"length beyond the limit", QByteArray::fromHex("7fffffff"), {}, false},
    };
    int slot = 23;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh fixture on its own slot, so one case's ports and server state
        // do not carry into the next.
        WireFixture f(slot++);
        ASSERT_TRUE(f.raw.bound);
        ASSERT_TRUE(f.raw.pairWith(f.serverPort(), kGroup));
        ASSERT_TRUE(f.server.waitEvent("endProfiles:1"));
        ByteReader* link = nullptr;
        ByteReader* back = nullptr;
        ASSERT_TRUE(f.connectProfile(link, back));
        link->write("SND_STREAM$1$Big");
        ASSERT_TRUE(link->expect("SND_STROK$1$Big"));
        link->write(c.length + c.body);
        // In the first case the peer aborts; in the others the server must close the link itself.
        if (c.close)
            link->socket->abort();
        else
            EXPECT_TRUE(link->waitClosed());
        EXPECT_TRUE(f.server.waitEvent("disconnect:Client"));
        EXPECT_FALSE(f.server.has("resource:Big"));
        // Whatever the break, no partial resource is stored and the profile is no longer
        // connected.
        EXPECT_TRUE(f.server.profile->ConnectedProfiles().isEmpty());
    }
}

TEST(TetheringWire, SpoofedSendersAreIgnored)
{
    WireFixture f(27);
    ASSERT_TRUE(f.raw.bound);
    ASSERT_TRUE(f.raw.pairWith(f.serverPort(), kGroup));
    ASSERT_TRUE(f.server.waitEvent("paired:Client"));
    // Another loopback address claims to be the paired client.
    RawPeer spoofer(f.settings.managerPortLast - 1, f.settings.profilePortLast - 1, QHostAddress("127.0.0.2"));
    ASSERT_TRUE(spoofer.bound);
    spoofer.udp.writeDatagram(QStringLiteral("TetheringShutdown|%1|1|%2~").arg(f.raw.field(), f.raw.id).toUtf8(),
        QHostAddress::LocalHost, f.serverPort());
    spoofer.sendManager(
        QStringLiteral("TetheringRequestUnPair|%1|1|%2|ClientManager|Client~").arg(f.raw.field(), f.raw.id).toUtf8(),
        f.serverPort());
    ByteReader* link = spoofer.connectProfile(f.server.profile->ProfilePort());
    EXPECT_TRUE(link->expect("Ok"));
    link->write(f.con(f.raw.id, f.raw.profileId));
    EXPECT_TRUE(link->expect("RES_ERCON$1$"));
    // The condition never holds, so this just lets 300 ms pass for the server to act on what it
    // received before checking that it did nothing.
    waitFor([] { return false; }, 300);
    EXPECT_FALSE(f.server.events.join(',').contains("shutdown:"));
    EXPECT_FALSE(f.server.has("unpaired:Client"));
    EXPECT_EQ(f.server.manager->PairedManagers().size(), 1);
    // The real one is heard.
    f.raw.datagram(QStringLiteral("TetheringShutdown|%1|1|%2~").arg(f.raw.field(), f.raw.id), f.serverPort());
    EXPECT_TRUE(f.server.waitEvent("shutdown:" + f.raw.id));
    EXPECT_TRUE(f.server.manager->PairedManagers().isEmpty());
}

TEST(TetheringWire, AResponseThatNeverComesReopensTheLinkAndTheQueueGoesOn)
{
    // A 500 ms response timeout keeps the unanswered send short.
    WireFixture f(28, {}, [](TetheringSettings& s) { s.responseTimeoutMs = 500; });
    ASSERT_TRUE(f.raw.bound);
    ASSERT_TRUE(f.raw.pairWith(f.serverPort(), kGroup));
    ASSERT_TRUE(f.server.waitEvent("endProfiles:1"));
    ByteReader* link = nullptr;
    ByteReader* back = nullptr;
    ASSERT_TRUE(f.connectProfile(link, back));
    const TTetheringProfileInfo client = f.server.profile->ConnectedProfiles().value(0);
    f.server.profile->SendString(client, "First", "x");
    f.server.profile->SendString(client, "Second", "y");
    // The count of links the server has opened so far, so the reconnect can be seen as a new one.
    const qsizetype links = f.raw.incomingProfiles.size();
    // The first string arrives and is never answered; the second waits behind it.
    ASSERT_TRUE(back->expect("SND_STRING$1$First#x"));
    // No answer: the link is closed and made again, greeting and all.
    EXPECT_TRUE(back->waitClosed());
    ASSERT_TRUE(waitFor([&] { return f.raw.incomingProfiles.size() > links; }));
    // The reopened link repeats the greeting before the queued second send is delivered on it.
    EXPECT_TRUE(f.acceptConnectionBack(back, f.raw.incomingProfiles.last()));
    ASSERT_TRUE(back->expect("SND_STRING$1$Second#y"));
    back->write("RES_STRGCNT$1$");
    EXPECT_TRUE(f.server.waitEvent("sent:Second:ok"));
    EXPECT_TRUE(f.server.has("sent:First:failed"));
    // Only the unanswered send fails; the profile stays connected throughout.
    EXPECT_FALSE(f.server.has("disconnect:Client"));
    EXPECT_EQ(f.server.profile->ConnectedProfiles().size(), 1);
}

// Here the test side is the client and the raw peer plays the server.
TEST(TetheringWire, AClientOnItsWayOutUnpairsThenAnnouncesItsShutdown)
{
    const auto settings = settingsForSlot(79);
    TestSide client(settings, "TetheringManager1", "Client");
    client.manager->SetEnabled(true);
    RawPeer raw(settings.managerPortLast, settings.profilePortLast);
    ASSERT_TRUE(raw.bound);
    ASSERT_TRUE(client.manager->PairManager(raw.asManager("Raw")));
    ASSERT_FALSE(raw.command("TetheringRequestPair|").isEmpty());
    raw.sendManager(
        QStringLiteral("TetheringPairAccepted|%1|0|%2|Raw|Raw|EMPTYTOKEN~").arg(raw.field(), raw.id).toUtf8(),
        client.manager->ManagerPort());
    ASSERT_TRUE(client.waitEvent("paired:Raw"));
    ASSERT_FALSE(raw.command("TetheringDiscoverProfiles|").isEmpty());

    const QString field = managerField(client);
    const QString id = client.manager->Identifier();
    // Disabling the manager sends the unpair request first, then the shutdown, which is read with
    // datagramStarting rather than command.
    client.manager->SetEnabled(false);
    EXPECT_EQ(raw.command("TetheringRequestUnPair|"),
        QStringLiteral("TetheringRequestUnPair|%1|1|%2|TetheringManager1|Client~").arg(field, id));
    EXPECT_EQ(raw.datagramStarting("TetheringShutdown|"), QStringLiteral("TetheringShutdown|%1|1|%2~").arg(field, id));
}
