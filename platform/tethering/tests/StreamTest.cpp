// Stream resources read in small shares per event-loop turn: every byte
// arrives, in order, whatever the sizes and however the bytes are cut.
#include "RawPeer.h"
#include "SessionFixture.h"

#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace tethering;
using namespace tethering_test;

namespace {

QByteArray lengthOf(const QByteArray& content)
{
    QByteArray length(4, Qt::Uninitialized);
    qToBigEndian<qint32>(qint32(content.size()), length.data());
    return length;
}

} // namespace

TEST(TetheringStreams, AwkwardSizesArriveWholeAndInOrderBothWaysWhenReadInSmallShares)
{
    auto settings = settingsForSlot(50);
    settings.maxReadBytesPerTurn = 1000;
    settings.maxReadBytesPerTurnTotal = 1500;
    LiveSession live(settings);
    ASSERT_TRUE(live.connect());
    const TTetheringProfileInfo toClient = live.server.profile->ConnectedProfiles().value(0);
    const TTetheringProfileInfo toServer = live.client.profile->ConnectedProfiles().value(0);

    // Around the share of a turn, the share of all links, the length prefix.
    const QList<int> sizes{0, 1, 3, 4, 5, 999, 1000, 1001, 1499, 1500, 1501, 65536 + 7, 300001};
    for (int i = 0; i < sizes.size(); ++i)
        ASSERT_TRUE(
            live.server.profile->SendStream(toClient, QStringLiteral("Part%1").arg(i), bytePattern(sizes[i], i)));
    const QByteArray back = bytePattern(200003, 99);
    ASSERT_TRUE(live.client.profile->SendStream(toServer, "Back", back));

    ASSERT_TRUE(waitFor([&] { return live.client.resources.size() == sizes.size(); }, 60000))
        << live.client.events.join(", ").toStdString();
    for (int i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_EQ(live.client.resources[i].Name, QStringLiteral("Part%1").arg(i));
        EXPECT_EQ(live.client.resources[i].StreamValue, bytePattern(sizes[i], i));
    }
    ASSERT_TRUE(live.server.waitEvent("resource:Back", 60000));
    EXPECT_EQ(live.server.resources.last().StreamValue, back);
    EXPECT_TRUE(live.server.waitEvent(QStringLiteral("sent:Part%1:ok").arg(sizes.size() - 1), 60000));
    EXPECT_EQ(live.server.events.filter(":failed").size(), 0);
}

TEST(TetheringStreams, TwoPeersStreamingAtOnceShareTheTurnsAndBothArriveWhole)
{
    auto settings = settingsForSlot(51);
    settings.maxReadBytesPerTurn = 700;
    settings.maxReadBytesPerTurnTotal = 1000; // less than both links would read
    TestSide server(settings, kServerName, "Instrument");
    server.manager->SetEnabled(true);
    RawPeer first(settings.managerPortLast, settings.profilePortLast, QHostAddress("127.0.0.2"));
    RawPeer second(settings.managerPortLast - 1, settings.profilePortLast - 1, QHostAddress("127.0.0.3"));
    ASSERT_TRUE(first.bound && second.bound);
    QList<ByteReader*> links;
    for (RawPeer* peer : {&first, &second}) {
        ASSERT_TRUE(peer->pairWith(server.manager->ManagerPort(), kGroup));
        ASSERT_TRUE(waitFor([&] { return server.remoteProfile(peer->id).has_value(); }, 60000));
        ByteReader* link = nullptr;
        ByteReader* back = nullptr;
        ASSERT_TRUE(peer->linkProfileWith(server, link, back));
        links << link;
    }
    const QList<QByteArray> contents{bytePattern(100003, 1), bytePattern(77777, 2)};
    for (int i = 0; i < 2; ++i) {
        links[i]->write(QStringLiteral("SND_STREAM$1$From%1").arg(i).toUtf8());
        ASSERT_TRUE(links[i]->expect(QStringLiteral("SND_STROK$1$From%1").arg(i).toUtf8()));
    }
    // The length in two pieces, then the content cut across the shares.
    for (int i = 0; i < 2; ++i)
        links[i]->write(lengthOf(contents[i]).left(2));
    QTest::qWait(30);
    for (int i = 0; i < 2; ++i)
        links[i]->write(lengthOf(contents[i]).mid(2) + contents[i].left(1));
    QTest::qWait(30);
    for (const auto& [from, count] : {std::pair{1, 699}, std::pair{700, 701}, std::pair{1401, 1000}}) {
        for (int i = 0; i < 2; ++i)
            links[i]->write(contents[i].mid(from, count));
        QTest::qWait(10);
    }
    for (int i = 0; i < 2; ++i)
        links[i]->write(contents[i].mid(2401));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(links[i]->expect("RES_STRCNT$1$", 60000));
    ASSERT_TRUE(server.waitEvent("resource:From0") && server.waitEvent("resource:From1"));
    for (const TRemoteResource& r : std::as_const(server.resources))
        EXPECT_EQ(r.StreamValue, contents[r.Name == QLatin1String("From1") ? 1 : 0]) << r.Name.toStdString();
}

namespace {

// A raw peer paired with a server and its profile link connected (no link
// back is asked for: the link only carries the peer's requests).
struct RequestLink {
    explicit RequestLink(const TetheringSettings& settings)
        : server(settings, kServerName, "Instrument")
        , raw(settings.managerPortLast, settings.profilePortLast)
    {
        server.manager->SetEnabled(true);
    }
    bool open()
    {
        if (!raw.bound || !raw.pairWith(server.manager->ManagerPort(), kGroup) || !server.waitEvent("endProfiles:1"))
            return false;
        link = raw.connectProfile(server.profile->ProfilePort());
        if (!link->expect("Ok"))
            return false;
        link->write(profileRequest(QStringLiteral("CON_PROFIL"), raw.id, raw.profileId));
        return link->expect("RES_OKCON$1$");
    }
    TestSide server;
    RawPeer raw;
    ByteReader* link = nullptr;
};

} // namespace

TEST(TetheringStreams, AStreamRequestInOnePieceIsAnsweredWithoutTheIdleGap)
{
    auto settings = settingsForSlot(53);
    settings.idleGapMs = 600000; // beyond every wait here: only the settle time can end the request
    RequestLink r(settings);
    ASSERT_TRUE(r.open());
    r.link->write("SND_STREAM$1$Report.dde");
    ASSERT_TRUE(r.link->expect("SND_STROK$1$Report.dde"));
    const QByteArray content = bytePattern(70001, 3);
    r.link->write(lengthOf(content) + content);
    EXPECT_TRUE(r.link->expect("RES_STRCNT$1$"));
    ASSERT_TRUE(r.server.waitEvent("resource:Report.dde"));
    EXPECT_EQ(r.server.resources.last().StreamValue, content);
}

// A peer that cuts its request across writes may have its first piece
// answered after the settle time; what it sends next within the idle gap is
// the rest of its request as long as it cannot begin a stream's length.
TEST(TetheringStreams, TheRestOfAStreamRequestAfterItsAnswerJoinsItWithinTheIdleGap)
{
    auto settings = settingsForSlot(46);
    settings.idleGapMs = 600000; // every rest comes within the gap
    RequestLink r(settings);
    ASSERT_TRUE(r.open());
    struct Case {
        QByteArray first;
        QByteArray rest;
        bool lengthWithRest; // the length and content in the same write as the rest
        QString description;
    };
    const QList<Case> cases{
        {"SND_STREAM$1$Rep", "ort.dde", false, "Report.dde"},
        {"SND_STREAM$1$sgScheduled", "Cal", true, "sgScheduledCal"},
        {"SND_STREAM$1$Ma",
            "\xC3\x9F"
            "e.dat",
            true, QStringLiteral("Ma\u00DFe.dat")},
        {"SND_STREAM$1$Run", "\\#1", false, "Run#1"}, // an escape that the rest completes
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.description.toStdString());
        r.link->write(c.first);
        ASSERT_TRUE(r.link->expect("SND_STROK$1$" + c.first.mid(13)));
        const QByteArray content = bytePattern(4096 + i, i);
        if (c.lengthWithRest) {
            r.link->write(c.rest + lengthOf(content) + content);
        } else {
            r.link->write(c.rest);
            r.link->write(lengthOf(content) + content);
        }
        EXPECT_TRUE(r.link->expect("RES_STRCNT$1$"));
        ASSERT_TRUE(r.server.waitEvent("resource:" + c.description));
        EXPECT_EQ(r.server.resources.last().StreamValue, content);
    }
    // A negative length, though within the gap, reads as no text: refused.
    r.link->write("SND_STREAM$1$Negative");
    ASSERT_TRUE(r.link->expect("SND_STROK$1$Negative"));
    r.link->write(QByteArray::fromHex("ffffff00") + "x");
    EXPECT_TRUE(r.link->waitClosed());
}

// After the idle gap a request has ended: what follows it is its stream's
// length, and one that begins with text is beyond every limit.
TEST(TetheringStreams, TextAfterTheIdleGapOfAStreamRequestIsALengthAndRefused)
{
    auto settings = settingsForSlot(47);
    settings.idleGapMs = 1;
    RequestLink r(settings);
    ASSERT_TRUE(r.open());
    r.link->write("SND_STREAM$1$Rep");
    ASSERT_TRUE(r.link->expect("SND_STROK$1$Rep"));
    QTest::qWait(20); // beyond the gap, whenever the first piece was read
    r.link->write("ort.dde");
    EXPECT_TRUE(r.link->waitClosed());
    EXPECT_FALSE(r.server.has("resource:Rep") || r.server.has("resource:Report.dde"));

    // The peer connects again and sends its stream in one piece.
    ASSERT_TRUE(r.server.waitEvent("disconnect:Client"));
    r.link = r.raw.connectProfile(r.server.profile->ProfilePort());
    ASSERT_TRUE(r.link->expect("Ok"));
    r.link->write(profileRequest(QStringLiteral("CON_PROFIL"), r.raw.id, r.raw.profileId));
    ASSERT_TRUE(r.link->expect("RES_OKCON$1$"));
    r.link->write("SND_STREAM$1$Report.dde");
    ASSERT_TRUE(r.link->expect("SND_STROK$1$Report.dde"));
    const QByteArray content = bytePattern(1001, 4);
    r.link->write(lengthOf(content) + content);
    EXPECT_TRUE(r.link->expect("RES_STRCNT$1$"));
    ASSERT_TRUE(r.server.waitEvent("resource:Report.dde"));
}

TEST(TetheringStreams, AStreamRequestCutAcrossWritesIsJoinedAndEndsAfterTheIdleGap)
{
    auto settings = settingsForSlot(54);
    // Beyond every wait here: the request is answered only if its second
    // piece takes it off the short way.
    settings.streamRequestSettleMs = 600000;
    RequestLink r(settings);
    ASSERT_TRUE(r.open());
    r.link->write("SND_STREAM$1$Rep");
    QTest::qWait(30); // the first piece is read alone
    r.link->write("ort.dde");
    ASSERT_TRUE(r.link->expect("SND_STROK$1$Report.dde"));
    const QByteArray content = bytePattern(1001, 4);
    r.link->write(lengthOf(content) + content);
    EXPECT_TRUE(r.link->expect("RES_STRCNT$1$"));
    ASSERT_TRUE(r.server.waitEvent("resource:Report.dde"));
    EXPECT_EQ(r.server.resources.last().StreamValue, content);
}

namespace {

// One more raw peer, on an address of its own, pairs with the server,
// connects its profile and announces a stream of `length` bytes; the link is
// returned for the stream's body. Peer n uses the n-th ports from the top of
// the ranges and the address 127.0.0.(2 + n).
ByteReader* announceStream(LiveSession& live, std::vector<std::unique_ptr<RawPeer>>& peers, qint32 length)
{
    const int i = int(peers.size());
    peers.push_back(std::make_unique<RawPeer>(live.settings.managerPortLast - i, live.settings.profilePortLast - i,
        QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i))));
    RawPeer& peer = *peers.back();
    ByteReader* link = nullptr;
    [&] {
        ASSERT_TRUE(peer.bound);
        ASSERT_TRUE(peer.pairWith(live.server.manager->ManagerPort(), kGroup));
        ASSERT_TRUE(waitFor([&] { return live.server.remoteProfile(peer.id).has_value(); }));
        link = peer.connectProfile(live.server.profile->ProfilePort());
        ASSERT_TRUE(link->expect("Ok"));
        link->write(profileRequest(QStringLiteral("CON_PROFIL"), peer.id, peer.profileId));
        ASSERT_TRUE(link->expect("RES_OKCON$1$"));
        link->write("SND_STREAM$1$sgScheduledCal");
        ASSERT_TRUE(link->expect("SND_STROK$1$sgScheduledCal"));
        QByteArray announced(4, Qt::Uninitialized);
        qToBigEndian<qint32>(length, announced.data());
        link->write(announced);
    }();
    return link;
}

} // namespace

// A stream's announced length holds none of the buffers until its bytes
// come: four paired peers that announce streams as long as the limits allow
// and send nothing of them keep no genuine client from uploading a table.
TEST(TetheringStreams, AnnouncedStreamsThatDoNotComeLeaveTheBuffersToAGenuineUpload)
{
    LiveSession live(45); // the buffer limits as they ship
    live.enable();
    const qint64 announced[] = {256 << 20, 256 << 20, 256 << 20, (256 << 20) - 64 * 1024};
    std::vector<std::unique_ptr<RawPeer>> peers;
    for (int i = 0; i < 4; ++i) {
        ByteReader* link = nullptr;
        ASSERT_NO_FATAL_FAILURE(link = announceStream(live, peers, qint32(announced[i])));
        link->write("x"); // a first byte of the body, no more
    }

    ASSERT_TRUE(live.connect());
    const TTetheringProfileInfo toServer = live.client.profile->ConnectedProfiles().value(0);
    const QByteArray table = bytePattern(100 * 1024, 7);
    ASSERT_TRUE(live.client.profile->SendStream(toServer, "sgScheduledCal", table));
    ASSERT_TRUE(live.client.waitEvent("sent:sgScheduledCal:ok")) << live.client.events.join(", ").toStdString();
    ASSERT_TRUE(live.server.waitEvent("resource:sgScheduledCal"));
    EXPECT_EQ(live.server.resources.last().StreamValue, table);
    // What was held at most: the upload and what sockets buffered, far from
    // the gigabyte announced.
    EXPECT_LT(live.server.manager->PeakBufferedBytes(), 16 << 20);
}

// Four paired peers on four addresses, each within what an address may
// hold, send streams that together would take every buffer and stop just
// short of their end. Each holds no more than its share: the streams beyond
// it are refused (their links closed, the peers still paired), and a genuine
// client connects, uploads a table and receives an alarm meanwhile, and once
// the peers have left.
TEST(TetheringStreams, PairedPeersFillingTheirStreamsLeaveRoomForAGenuineSession)
{
    auto settings = settingsForSlot(48);
    settings.maxBufferedBytesTotal = 24 << 20;
    settings.maxBufferedBytesPerPeer = 12 << 20;
    settings.reservedBufferBytes = 4 << 20;
    LiveSession live(settings);
    live.enable();
    constexpr qint32 Length = 6 << 20; // four of them: the whole total
    const QByteArray body = bytePattern(Length - 16, 3);
    std::vector<std::unique_ptr<RawPeer>> peers;
    std::vector<ByteReader*> streams;
    for (int i = 0; i < 4; ++i) {
        ByteReader* link = nullptr;
        ASSERT_NO_FATAL_FAILURE(link = announceStream(live, peers, Length));
        link->write(body);
        streams.push_back(link);
    }
    // Every stream came as far as its share lets it: the first two whole
    // but for their last bytes, the others refused.
    ASSERT_TRUE(waitFor([&] {
        const qint64 held = live.server.manager->PeakBufferedBytes();
        return held >= 2 * body.size()
            && std::count_if(streams.cbegin(), streams.cend(), [](ByteReader* s) { return s->closed; }) >= 2;
    })) << live.server.manager->PeakBufferedBytes();
    EXPECT_LE(live.server.manager->PeakBufferedBytes(), settings.maxBufferedBytesTotal);
    const auto paired = live.server.manager->PairedManagers();
    for (const auto& peer : peers) {
        EXPECT_TRUE(std::any_of(paired.cbegin(), paired.cend(),
            [&](const TTetheringManagerInfo& m) { return m.ManagerIdentifier == peer->id; }));
    }

    const auto genuine = [&](const QString& tag) {
        const TTetheringProfileInfo toServer = live.client.profile->ConnectedProfiles().value(0);
        const QByteArray table = bytePattern(100 * 1024, int(tag.size()));
        const auto profiles = live.server.profile->ConnectedProfiles();
        const auto toClient = std::find_if(profiles.cbegin(), profiles.cend(),
            [&](const TTetheringProfileInfo& p) { return p.ManagerIdentifier == live.client.manager->Identifier(); });
        return live.client.profile->SendStream(toServer, tag, table)
            && live.client.waitEvent(QStringLiteral("sent:%1:ok").arg(tag)) && live.server.waitEvent("resource:" + tag)
            && live.server.resources.last().StreamValue == table && toClient != profiles.cend()
            && live.server.profile->SendString(*toClient, "sgAlarms" + tag, QStringLiteral("Pressure high"))
            && live.client.waitEvent("resource:sgAlarms" + tag);
    };
    ASSERT_TRUE(live.connect());
    EXPECT_TRUE(genuine(QStringLiteral("During")));
    peers.clear();
    EXPECT_TRUE(genuine(QStringLiteral("After")));
}
