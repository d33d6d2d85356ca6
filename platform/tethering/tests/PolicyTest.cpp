// The limits on what unauthenticated input can make a manager keep or do,
// on a clock of the test's own.
#include "tethering/BufferBudget.h"
#include "tethering/DialBackoff.h"
#include "tethering/DropLog.h"
#include "tethering/TetheringLog.h"
#include "tethering/IncomingLinkCap.h"
#include "tethering/LinkDeadlines.h"
#include "tethering/PeerTable.h"
#include "tethering/ReadPacer.h"
#include "tethering/TetheringSettings.h"

#include "core/Exception.h"
#include "core/IniFile.h"

#include <QObject>
#include <sys/resource.h>

#include <QHostAddress>
#include <QTest>
#include <gtest/gtest.h>

using namespace tethering;

namespace {

QString idOf(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

struct TableFixture {
    TableFixture()
    {
        settings.maxKnownManagers = 8;
        settings.maxManagersPerSender = 4;
        settings.unpairedManagerExpiryMs = 1000;
        settings.pairingIdleExpiryMs = 500;
        settings.failedPairingDelayMs = 100;
        settings.maxFailedPairingDelayMs = 1000;
    }
    TetheringSettings settings;
    qint64 clock = 0;
    PeerTable table{settings, [this] { return clock; }};
};

const QHostAddress kA("10.0.0.1");
const QHostAddress kB("10.0.0.2");
const QHostAddress kC("10.0.0.3");

// A claim on the record from `sender`, made at the fixture's time.
void claim(TableFixture& f, Peer& p, const QHostAddress& sender)
{
    Peer::Claim made;
    made.address = sender;
    made.sinceMs = f.clock;
    p.claims << made;
    f.table.refresh(p);
}

// A record that waits for the pass phrase of a claim made at the fixture's time.
Peer* waiting(TableFixture& f, int n, const QHostAddress& sender)
{
    Peer* p = f.table.admit(idOf(n), sender);
    if (p) {
        p->pairing = Peer::Pairing::AwaitingPassword;
        claim(f, *p, sender);
    }
    return p;
}

} // namespace

TEST(PeerTablePolicy, ASendersFloodDisplacesOnlyItsOwnIdleManagers)
{
    TableFixture f;
    Peer* genuine = f.table.admit(idOf(0), kB);
    ASSERT_TRUE(genuine);
    for (int i = 1; i <= 1000; ++i) {
        ++f.clock;
        ASSERT_TRUE(f.table.admit(idOf(i), kA)) << i;
    }
    EXPECT_EQ(f.table.size(), 1 + f.settings.maxManagersPerSender);
    EXPECT_EQ(f.table.find(idOf(0)), genuine);
    EXPECT_TRUE(f.table.find(idOf(1000)));
    EXPECT_FALSE(f.table.find(idOf(996)));
}

TEST(PeerTablePolicy, AFullTableForgetsTheLongestSilentIdleManagerNeverAPairedOne)
{
    TableFixture f;
    f.settings.maxManagersPerSender = 100;
    for (int i = 0; i < f.settings.maxKnownManagers; ++i) {
        ++f.clock;
        Peer* p = f.table.admit(idOf(i), kA);
        ASSERT_TRUE(p);
        if (i == 0) {
            p->pairing = Peer::Pairing::Paired;
            f.table.refresh(*p);
        }
        if (i == 1)
            f.table.setDiscovered(*p, true); // listed for the user: goes last
    }
    ASSERT_TRUE(f.table.admit(idOf(100), kB));
    EXPECT_TRUE(f.table.find(idOf(0)));
    EXPECT_TRUE(f.table.find(idOf(1)));
    EXPECT_FALSE(f.table.find(idOf(2)));
    // Nobody idle left to forget: refused.
    for (Peer* p : f.table.all()) {
        p->pairing = Peer::Pairing::Paired;
        f.table.refresh(*p);
    }
    EXPECT_FALSE(f.table.admit(idOf(101), kB));
}

TEST(PeerTablePolicy, SweepExpiresSilentManagersAndPairingsWithoutLinks)
{
    TableFixture f;
    Peer* silent = f.table.admit(idOf(1), kA);
    Peer* listed = f.table.admit(idOf(2), kA);
    f.table.setDiscovered(*listed, true);
    Peer* client = f.table.admit(idOf(3), kB);
    client->pairing = Peer::Pairing::Paired;
    client->pairedByPeer = true;
    f.table.refresh(*client);
    Peer* server = f.table.admit(idOf(4), kB);
    server->pairing = Peer::Pairing::Paired; // we asked: the program decides
    f.table.refresh(*server);
    Q_UNUSED(silent);

    f.clock = 400;
    EXPECT_TRUE(f.table.sweep([](const QString&) { return false; }).isEmpty());
    f.clock = 600;
    EXPECT_EQ(f.table.sweep([](const QString&) { return false; }), QStringList{idOf(3)});
    // A link seen keeps the pairing.
    client->lastLinkMs = 0;
    EXPECT_TRUE(f.table.sweep([&](const QString& id) { return id == idOf(3); }).isEmpty());
    f.clock = 1100;
    EXPECT_TRUE(f.table.sweep([&](const QString& id) { return id == idOf(3); }).isEmpty());
    EXPECT_FALSE(f.table.find(idOf(1)));
    EXPECT_TRUE(f.table.find(idOf(2)));
    EXPECT_TRUE(f.table.find(idOf(3)));
    EXPECT_TRUE(f.table.find(idOf(4)));
}

TEST(PeerTablePolicy, WrongPassPhrasesGrowTheSendersDelay)
{
    TableFixture f;
    const qint64 expected[] = {100, 200, 400, 800, 1000, 1000};
    for (qint64 delay : expected) {
        f.table.pairingFailed(kA);
        EXPECT_EQ(f.table.pairingDelay(kA), delay);
    }
    EXPECT_EQ(f.table.pairingDelay(kB), 0);
    f.clock += 1000;
    EXPECT_EQ(f.table.pairingDelay(kA), 0);
    f.table.pairingSucceeded(kA);
    f.table.pairingFailed(kA);
    EXPECT_EQ(f.table.pairingDelay(kA), 100);
}

TEST(PeerTablePolicy, WaitingPairingsGiveWayFirstOldestOfTheSenderHoldingMost)
{
    TableFixture f;
    f.settings.maxManagersPerSender = 100;
    // Full: 5 waiting from A, 2 waiting from B, one idle from C.
    for (int i = 0; i < 5; ++i, ++f.clock)
        ASSERT_TRUE(waiting(f, i, kA));
    for (int i = 5; i < 7; ++i, ++f.clock)
        ASSERT_TRUE(waiting(f, i, kB));
    ASSERT_TRUE(f.table.admit(idOf(7), kC));
    ++f.clock;
    // A newcomer displaces A's oldest, not B's (older than A's later ones) nor the idle one.
    ASSERT_TRUE(waiting(f, 8, kC));
    EXPECT_FALSE(f.table.find(idOf(0)));
    EXPECT_TRUE(f.table.find(idOf(5)));
    EXPECT_TRUE(f.table.find(idOf(7)));
    // Beyond a sender's quota its own oldest waiting pairing goes first.
    f.settings.maxManagersPerSender = 2;
    ASSERT_TRUE(waiting(f, 9, kB));
    EXPECT_FALSE(f.table.find(idOf(5)));
    EXPECT_TRUE(f.table.find(idOf(6)));
}

TEST(PeerTablePolicy, AmongSendersHoldingAlikeTheOldestWaitingPairingGoes)
{
    TableFixture f;
    f.settings.maxKnownManagers = 3;
    f.clock = 10;
    ASSERT_TRUE(waiting(f, 1, kB));
    f.clock = 5;
    ASSERT_TRUE(waiting(f, 2, kA));
    f.clock = 20;
    ASSERT_TRUE(f.table.admit(idOf(3), kC));
    ASSERT_TRUE(waiting(f, 4, kC));
    EXPECT_FALSE(f.table.find(idOf(2)));
    EXPECT_TRUE(f.table.find(idOf(1)));
}

// A sender's pairing requests count for two seconds: beyond the ceiling of a
// second they are refused, and its waiting pairings give way before those of
// a sender that holds more but asked long ago. Nothing keeps counting once
// a sender is quiet.
TEST(PeerTablePolicy, PairingRequestsAreCappedPerSenderAndTheMostEagerSenderGivesWayFirst)
{
    TableFixture f;
    f.settings.maxManagersPerSender = 100;
    f.settings.maxPairingRequestsPerSecond = 3;
    for (int i = 0; i < 4; ++i, f.clock += 400) {
        ASSERT_TRUE(f.table.pairingRequestAllowed(kB));
        ASSERT_TRUE(waiting(f, i, kB));
    }
    f.clock = 5000;
    for (int i = 4; i < 7; ++i, ++f.clock) {
        ASSERT_TRUE(f.table.pairingRequestAllowed(kA));
        ASSERT_TRUE(waiting(f, i, kA));
    }
    EXPECT_FALSE(f.table.pairingRequestAllowed(kA));
    EXPECT_TRUE(f.table.pairingRequestAllowed(kC));
    ASSERT_TRUE(f.table.admit(idOf(7), kC));
    // Full: the newcomer displaces A's oldest, not B's older ones.
    ASSERT_TRUE(waiting(f, 8, kC));
    EXPECT_FALSE(f.table.find(idOf(4)));
    EXPECT_TRUE(f.table.find(idOf(0)));
    f.clock = 6500;
    EXPECT_TRUE(f.table.pairingRequestAllowed(kA));
    f.clock = 9000;
    EXPECT_EQ(f.table.recentRequests(kA), 0);
    f.table.sweep({});
    EXPECT_TRUE(f.table.pairingRequestAllowed(kA));
}

// The choice follows what changed since the records were made: request
// counts that aged with the seconds, a pairing answered meanwhile.
TEST(PeerTablePolicy, TheWaitingPairingToGiveWayFollowsAgedRequestsAndAnsweredPairings)
{
    TableFixture f;
    f.settings.maxManagersPerSender = 100;
    const QHostAddress kD("10.0.0.4");
    const QHostAddress kE("10.0.0.5");
    // Full: A asked three times for its three, B once for its four, C idle.
    for (int i = 0; i < 7; ++i, ++f.clock) {
        if (i < 4) {
            ASSERT_TRUE(f.table.pairingRequestAllowed(i < 3 ? kA : kB));
        }
        ASSERT_TRUE(waiting(f, i, i < 3 ? kA : kB));
    }
    ASSERT_TRUE(f.table.admit(idOf(7), kC));
    f.clock = 500;
    ASSERT_TRUE(f.table.pairingRequestAllowed(kD));
    ASSERT_TRUE(waiting(f, 8, kD));
    EXPECT_FALSE(f.table.find(idOf(0))); // A asked most in this second
    // Two seconds on nobody has asked lately: B holds the most.
    f.clock = 2500;
    ASSERT_TRUE(waiting(f, 9, kC));
    EXPECT_FALSE(f.table.find(idOf(3)));
    EXPECT_TRUE(f.table.find(idOf(1)));
    // B's next is answered: B holds as many as A, whose oldest waits longer.
    Peer* answered = f.table.find(idOf(4));
    answered->claims.clear();
    answered->pairing = Peer::Pairing::Paired;
    f.table.refresh(*answered);
    ASSERT_TRUE(waiting(f, 10, kE));
    EXPECT_FALSE(f.table.find(idOf(1)));
    EXPECT_EQ(f.table.find(idOf(4)), answered);
    EXPECT_TRUE(f.table.find(idOf(5)));
    EXPECT_TRUE(f.table.find(idOf(7)));
}

TEST(PeerTablePolicy, UnansweredClaimsExpireAndTheirPairingGoesBackToIdle)
{
    TableFixture f;
    f.settings.pairingWaitExpiryMs = 300;
    Peer* p = waiting(f, 1, kA);
    f.clock = 200;
    claim(f, *p, kB);
    f.clock = 300;
    f.table.sweep({});
    ASSERT_EQ(p->claims.size(), 1);
    EXPECT_EQ(p->claims.first().address, kB);
    EXPECT_EQ(p->pairing, Peer::Pairing::AwaitingPassword);
    f.clock = 500;
    f.table.sweep({});
    EXPECT_TRUE(p->claims.isEmpty());
    EXPECT_EQ(p->pairing, Peer::Pairing::Idle);
}

TEST(PeerTablePolicy, WrongPassPhrasesInAllAreCappedPerSecondButNotForSendersWithoutFailures)
{
    TableFixture f;
    f.settings.maxWrongPassPhrasesPerSecond = 3;
    for (int i = 0; i < 3; ++i) {
        const QHostAddress sender(quint32(0x0A010000 + i));
        EXPECT_TRUE(f.table.mayJudge(sender));
        f.table.pairingFailed(sender);
    }
    // The ceiling is reached: senders with failures wait, a fresh one does not.
    EXPECT_FALSE(f.table.mayJudge(QHostAddress(quint32(0x0A010000))));
    EXPECT_TRUE(f.table.mayJudge(kC));
    f.clock += 1000;
    EXPECT_TRUE(f.table.mayJudge(QHostAddress(quint32(0x0A010000))));
}

TEST(DropLogPolicy, AFloodBecomesOneLinePerSenderAndIntervalWithItsCount)
{
    qint64 clock = 0;
    QStringList lines;
    DropLog log(
        1000, 3, [&] { return clock; }, [&](const QString& line) { lines << line; });
    for (int i = 0; i < 100000; ++i)
        log.drop(kA, QStringLiteral("not paired"));
    ASSERT_EQ(lines.size(), 1);
    clock = 1000;
    log.drop(kA, QStringLiteral("not paired"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().contains(QStringLiteral("99999 more"))) << lines.last().toStdString();
    // Many senders: no more than the lines of an interval in all.
    clock = 2000;
    for (int i = 0; i < 5000; ++i)
        log.drop(QHostAddress(quint32(0x0A000000 + i)), QStringLiteral("not paired"));
    EXPECT_EQ(lines.size(), 2 + 3);
}

TEST(DropLogPolicy, WhatAPeerChoseIsCutShortAndNotesShareTheLimits)
{
    qint64 clock = 0;
    QStringList lines;
    DropLog log(
        1000, 2, [&] { return clock; }, [&](const QString& line) { lines << line; });
    const QString flood = QString(60000, QLatin1Char('x')) + QStringLiteral("\nForged line");
    log.drop(kA, flood, flood);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_LT(lines.first().size(), 2 * kPeerTextChars + 100) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("(60012 characters)")));
    // A note goes under the same limits: one a sender and interval, and the
    // lines of an interval in all.
    for (int i = 0; i < 1000; ++i)
        log.note(kA, QStringLiteral("wrong password"), QStringLiteral("Wrong password"));
    log.note(kB, QStringLiteral("wrong password"), QStringLiteral("Wrong password"));
    EXPECT_EQ(lines, (QStringList{lines.first(), QStringLiteral("Wrong password")}));
    clock = 1000;
    log.note(kA, QStringLiteral("wrong password"), QStringLiteral("Wrong password"));
    EXPECT_TRUE(
        lines.last().startsWith(QStringLiteral("Wrong password (999 more from this sender since the last line)")))
        << lines.last().toStdString();

    // Control characters show as "?"; a character of two halves is not cut.
    EXPECT_EQ(peerText(QStringLiteral("a\r\nb\tc")), QStringLiteral("a??b?c"));
    const QString pair = QStringLiteral("\U0001F600");
    const QString cut = peerText(QString(kPeerTextChars - 1, QLatin1Char('a')) + pair + QStringLiteral("b"));
    EXPECT_TRUE(cut.startsWith(QString(kPeerTextChars - 1, QLatin1Char('a')) + QStringLiteral("... (202 characters)")))
        << cut.toStdString();
    EXPECT_EQ(peerText(QByteArray(300, 'y')), QString(kPeerTextChars, QLatin1Char('y')) + "... (300 bytes)");
}

TEST(BufferBudgetPolicy, LeasesShareOneCapPerPeerAndOneInAll)
{
    auto budget = std::make_shared<BufferBudget>(100, 150);
    BufferLease a1(budget, kA);
    BufferLease a2(budget, kA);
    EXPECT_TRUE(a1.resize(60));
    EXPECT_FALSE(a2.resize(41)); // beyond the peer's share
    EXPECT_TRUE(a2.resize(40));
    {
        BufferLease b(budget, kB);
        EXPECT_FALSE(b.resize(51)); // beyond what is left in all
        EXPECT_TRUE(b.resize(50));
        EXPECT_EQ(budget->held(), 150);
    }
    EXPECT_EQ(budget->peak(), 150);
    EXPECT_EQ(budget->held(), 100);
    BufferLease moved = std::move(a1);
    EXPECT_EQ(budget->heldBy(kA), 100);
    EXPECT_TRUE(moved.resize(0));
    EXPECT_EQ(budget->heldBy(kA), 40);
}

// Shared: a peer holds at most half of what the others leave of the total
// less the reserve; the reserve takes peers holding little, up to the total.
TEST(BufferBudgetPolicy, EachPeerHoldsHalfOfWhatOthersLeaveAndTheReserveTakesSmallHoldings)
{
    auto budget = std::make_shared<BufferBudget>(1000, 1000, BufferBudget::Shares{200, 50});
    const auto peer = [](int n) { return QHostAddress(quint32(0x0A000000 + n)); };
    std::vector<std::unique_ptr<BufferLease>> leases;
    const auto lease = [&](int n) -> BufferLease& {
        leases.push_back(std::make_unique<BufferLease>(budget, peer(n)));
        return *leases.back();
    };
    BufferLease& a = lease(1);
    EXPECT_FALSE(a.resize(401)); // half of the 800 shared
    EXPECT_TRUE(a.resize(400));
    BufferLease& b = lease(2);
    EXPECT_FALSE(b.resize(201));
    EXPECT_TRUE(b.resize(200));
    BufferLease& c = lease(3);
    EXPECT_TRUE(c.resize(100));
    // Nothing left to share beyond small holdings: they go into the reserve.
    for (int n = 4; n < 8; ++n)
        EXPECT_TRUE(lease(n).resize(50)) << n;
    EXPECT_EQ(budget->held(), 900);
    EXPECT_FALSE(lease(8).resize(51));
    EXPECT_TRUE(lease(9).resize(50));
    EXPECT_TRUE(lease(10).resize(50));
    EXPECT_FALSE(lease(11).resize(1)); // the total
    // A peer that lets go leaves its share to the others.
    EXPECT_FALSE(c.resize(101));
    EXPECT_TRUE(a.resize(0));
    EXPECT_FALSE(c.resize(151));
    EXPECT_TRUE(c.resize(150));
    // Without shares only the caps count.
    BufferBudget plain(1000, 1000);
    BufferLease whole(std::shared_ptr<BufferBudget>(&plain, [](BufferBudget*) {}), peer(1));
    EXPECT_TRUE(whole.resize(1000));
}

TEST(IncomingLinkCapPolicy, AtTheLimitTheLinkIdleLongestIsClosedForTheNewcomer)
{
    IncomingLinkCap cap(3);
    QObject links[4];
    const qint64 lastActive[4] = {50, 10, 30, 10};
    QList<int> closed;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(cap.makeRoom());
        cap.add(
            &links[i], [&, i] { return lastActive[i]; }, [&, i] { closed << i; });
    }
    ASSERT_TRUE(cap.makeRoom());
    EXPECT_EQ(closed, QList<int>{1});
    cap.add(
        &links[3], [&] { return lastActive[3]; }, [&] { closed << 3; });
    // Equally idle: the one added first goes.
    cap.remove(&links[0]); // authenticated: no longer counted
    cap.add(
        &links[0], [] { return qint64(10); }, [&] { closed << 0; });
    ASSERT_TRUE(cap.makeRoom());
    EXPECT_EQ(closed, (QList<int>{1, 3}));
}

// Bytes that came since a link was added count: the link idle the longest
// now goes, whatever the order they came in.
TEST(IncomingLinkCapPolicy, ALinkActiveSinceItCameIsNotTheOneIdleLongest)
{
    IncomingLinkCap cap(3);
    QObject links[4];
    qint64 lastActive[4] = {10, 20, 30, 35};
    QList<int> closed;
    const auto add = [&](int i) {
        ASSERT_TRUE(cap.makeRoom());
        cap.add(
            &links[i], [&, i] { return lastActive[i]; }, [&, i] { closed << i; });
    };
    for (int i = 0; i < 3; ++i)
        add(i);
    lastActive[0] = 40;
    add(3);
    EXPECT_EQ(closed, QList<int>{1});
    lastActive[3] = 45;
    lastActive[0] = 50;
    ASSERT_TRUE(cap.makeRoom());
    EXPECT_EQ(closed, (QList<int>{1, 2}));
    cap.add(
        &links[1], [] { return qint64(45); }, [&] { closed << 1; });
    ASSERT_TRUE(cap.makeRoom());
    // Equally idle: the one added first goes.
    EXPECT_EQ(closed, (QList<int>{1, 2, 3}));
}

TEST(IncomingLinkCapPolicy, TheDefaultLimitIsHalfTheOpenFileLimit)
{
    EXPECT_EQ(IncomingLinkCap::effectiveLimit(40), 40);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const qint64 files = limit.rlim_cur == RLIM_INFINITY ? 8192 : qint64(limit.rlim_cur);
    EXPECT_EQ(IncomingLinkCap::effectiveLimit(0), qBound(qint64(16), files / 2, qint64(4096)));
    EXPECT_LT(IncomingLinkCap::effectiveLimit(0), files);
}

// Deadlines of many links on one timer: they fall due in order (the one set
// first among equals); one stopped, moved or dropped by another's running
// does not run in that pass, and one set while they run waits for a later one.
TEST(LinkDeadlinesPolicy, DueInOrderAndWhatRunsMayStopMoveOrDropOthers)
{
    qint64 clock = 0;
    const auto deadlines = std::make_shared<LinkDeadlines>([&] { return clock; });
    QStringList ran;
    std::unique_ptr<LinkDeadline> dropped;
    LinkDeadline stopped(deadlines, [&] { ran << "stopped"; });
    LinkDeadline moved(deadlines, [&] { ran << "moved"; });
    LinkDeadline again(deadlines, [&] { ran << "again"; });
    LinkDeadline late(deadlines, [&] { ran << "late"; });
    LinkDeadline second(deadlines, [&] { ran << "second"; });
    LinkDeadline first(deadlines, [&] {
        ran << "first";
        stopped.stop();
        moved.start(50);
        dropped.reset();
        again.start(0);
    });
    dropped = std::make_unique<LinkDeadline>(deadlines, [&] { ran << "dropped"; });
    late.start(40);
    first.start(10);
    second.start(10);
    stopped.start(20);
    moved.start(20);
    dropped->start(30);

    clock = 9;
    deadlines->runDue();
    EXPECT_TRUE(ran.isEmpty());
    clock = 30;
    deadlines->runDue();
    EXPECT_EQ(ran, (QStringList{"first", "second"}));
    EXPECT_FALSE(stopped.isActive());
    EXPECT_TRUE(again.isActive());
    deadlines->runDue();
    EXPECT_EQ(ran, (QStringList{"first", "second", "again"}));
    clock = 80;
    deadlines->runDue();
    EXPECT_EQ(ran, (QStringList{"first", "second", "again", "late", "moved"}));
    EXPECT_EQ(deadlines->pending(), 0);
}

TEST(ReadPacerPolicy, ATurnsBytesAreSharedOutAndWhoGotNothingGoesOnNextTurnInOrder)
{
    ReadPacer pacer(100);
    QObject first;
    QObject second;
    QObject third;
    QStringList resumed;
    EXPECT_FALSE(pacer.spent(&third, [&] { resumed << "not spent"; }));
    EXPECT_EQ(pacer.grant(60, &first, {}), 60);
    EXPECT_EQ(pacer.grant(60, &second, {}), 40); // what is left of the turn
    EXPECT_TRUE(pacer.spent(&third, [&] { resumed << "third"; }));
    {
        QObject gone;
        EXPECT_EQ(pacer.grant(10, &gone, [&] { resumed << "gone"; }), 0);
    }
    EXPECT_EQ(pacer.grant(10, &first, [&] { resumed << "first"; }), 0);
    EXPECT_TRUE(resumed.isEmpty()); // not within the turn that spent the bytes
    ASSERT_TRUE(QTest::qWaitFor([&] { return !resumed.isEmpty(); }, 60000));
    EXPECT_EQ(resumed, (QStringList{"third", "first"}));
    EXPECT_EQ(pacer.leftThisTurn(), 100);
}

// A port that took none of our links waits longer with each failure in a
// row, up to the longest wait; a link that connects ends the wait, and a
// failure long after the last wait counts as the first again.
TEST(DialBackoffPolicy, FailuresInARowDoubleTheWaitAndAConnectionEndsIt)
{
    DialBackoff backoff;
    const QHostAddress flood(QStringLiteral("127.0.0.9"));
    const QHostAddress other(QStringLiteral("127.0.0.8"));
    constexpr qint64 first = DialBackoff::kFirstWaitMs;
    constexpr qint64 longest = DialBackoff::kLongestWaitMs;
    qint64 now = 1000;
    EXPECT_TRUE(backoff.mayDial(flood, 2020, now));
    for (qint64 wait : {first, 2 * first, 4 * first, longest, longest}) {
        SCOPED_TRACE(wait);
        backoff.failed(flood, 2020, now);
        EXPECT_FALSE(backoff.mayDial(flood, 2020, now + wait - 1));
        EXPECT_TRUE(backoff.mayDial(flood, 2020, now + wait));
        // Another port of the address, and another address, are not held.
        EXPECT_TRUE(backoff.mayDial(flood, 2021, now));
        EXPECT_TRUE(backoff.mayDial(other, 2020, now));
        now += wait;
    }
    EXPECT_EQ(backoff.failures(flood, 2020), 5);

    backoff.connected(flood, 2020);
    EXPECT_EQ(backoff.failures(flood, 2020), 0);
    backoff.failed(flood, 2020, now);
    EXPECT_TRUE(backoff.mayDial(flood, 2020, now + first));

    backoff.failed(flood, 2020, now + first);
    EXPECT_EQ(backoff.failures(flood, 2020), 2);
    now += first + 2 * first + 2 * longest;
    backoff.failed(flood, 2020, now);
    EXPECT_EQ(backoff.failures(flood, 2020), 1);
    EXPECT_TRUE(backoff.mayDial(flood, 2020, now + first));
}

// The table stays bounded: when full, destinations long quiet go first; if
// none is, all are forgotten (they may be tried again, nothing worse).
TEST(DialBackoffPolicy, TheTableOfPortsStaysBounded)
{
    DialBackoff backoff;
    const auto address = [](int n) { return QHostAddress(quint32(0x7F000000u + quint32(n))); };
    for (int n = 0; n < DialBackoff::kMaxDestinations; ++n)
        backoff.failed(address(n), 2020, 0);
    EXPECT_EQ(backoff.size(), DialBackoff::kMaxDestinations);
    backoff.failed(address(0), 2020, 1);
    EXPECT_EQ(backoff.size(), DialBackoff::kMaxDestinations);

    const qint64 later = DialBackoff::kFirstWaitMs + 2 * DialBackoff::kLongestWaitMs;
    backoff.failed(address(-1), 2020, later);
    EXPECT_EQ(backoff.size(), 2); // the one failed again was not quiet long enough
    EXPECT_EQ(backoff.failures(address(0), 2020), 2);

    for (int n = 1; backoff.size() < DialBackoff::kMaxDestinations; ++n)
        backoff.failed(address(n), 2020, later);
    backoff.failed(address(-2), 2020, later);
    EXPECT_EQ(backoff.size(), 1);

    // When sweeping the quiet ones frees too little, the table starts anew:
    // otherwise each new destination would sweep the whole table again.
    DialBackoff mostlyRecent;
    for (int n = 0; n < DialBackoff::kMaxDestinations; ++n)
        mostlyRecent.failed(address(n), 2020, n < DialBackoff::kMaxDestinations / 8 ? 0 : later);
    mostlyRecent.failed(address(-1), 2020, later);
    EXPECT_EQ(mostlyRecent.size(), 1);
}

TEST(TetheringSettingsLoad, LimitsOnSendersNobodyAuthenticatedAreReadAndChecked)
{
    const auto load = [](const QString& lines) {
        return TetheringSettings::load(platform::IniFile::parseText(QStringLiteral("[Tethering]\n") + lines));
    };
    const TetheringSettings defaults;
    const TetheringSettings none = load({});
    EXPECT_EQ(none.maxDatagramBytes, defaults.maxDatagramBytes);
    EXPECT_EQ(none.maxUnauthenticatedBytesTotal, defaults.maxUnauthenticatedBytesTotal);

    const TetheringSettings read
        = load(QStringLiteral("maxDatagramBytes=4096\nmaxUnauthenticatedBytesPerPeer=65536\n"
                              "maxUnauthenticatedBytesTotal=1048576\ncommandCompletionMs=2500\n"
                              "maxUnauthenticatedCommandsPerSecond=8\nmaxPairingRequestsPerSecond=2\n"
                              "maxUnauthenticatedQueuedBytes=4096\nreservedBufferBytes=1048576\n"
                              "maxUnauthenticatedCommandsPerTurn=16\n"));
    EXPECT_EQ(read.maxDatagramBytes, 4096);
    EXPECT_EQ(read.maxUnauthenticatedBytesPerPeer, 65536);
    EXPECT_EQ(read.maxUnauthenticatedBytesTotal, 1048576);
    EXPECT_EQ(read.commandCompletionMs, 2500);
    EXPECT_EQ(read.maxUnauthenticatedCommandsPerSecond, 8);
    EXPECT_EQ(read.maxPairingRequestsPerSecond, 2);
    EXPECT_EQ(read.maxUnauthenticatedQueuedBytes, 4096);
    EXPECT_EQ(read.reservedBufferBytes, 1048576);
    EXPECT_EQ(read.maxUnauthenticatedCommandsPerTurn, 16);

    // A datagram cannot be larger than 65,535 bytes; a budget needs room for a command.
    for (const char* bad : {"maxDatagramBytes=70000", "maxDatagramBytes=x", "maxUnauthenticatedBytesPerPeer=10",
             "maxUnauthenticatedBytesTotal=-1", "commandCompletionMs=0", "maxUnauthenticatedCommandsPerSecond=0",
             "maxPairingRequestsPerSecond=0", "maxUnauthenticatedQueuedBytes=0", "reservedBufferBytes=-1",
             "maxUnauthenticatedCommandsPerTurn=0"})
        EXPECT_THROW(load(QString::fromLatin1(bad)), platform::Exception) << bad;
}
