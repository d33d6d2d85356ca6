#pragma once

#include "tethering/RecentCounts.h"
#include "tethering/TetheringInfo.h"
#include "tethering/TetheringSettings.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace tethering {

// A remote manager as we know it: where it is and how far our pairing with
// it has come.
struct Peer {
    enum class Pairing { Idle, AwaitingAnswer, AwaitingPassword, Paired };

    // Server: a peer that asked to pair under this identifier and has been
    // challenged. The identifier belongs to none of them until one answers
    // right, so several may wait at once, one per address.
    struct Claim {
        QHostAddress address;
        quint16 port = 0;
        quint64 link = 0; // the link its request came on
        QString name;
        QString text;
        int version = 1;
        QString nonce;               // the challenge sent
        bool tokenChallenge = false; // the challenge asked for the token
        qint64 sinceMs = 0;
    };

    TTetheringManagerInfo info;
    QHostAddress address;
    quint16 port = 0;
    QHostAddress sender; // the address that made it known (its quota)
    Pairing pairing = Pairing::Idle;
    QList<Claim> claims; // server, while AwaitingPassword: oldest first
    // The incoming manager links the peer authenticated on (pairing answer,
    // acceptance): what changes the pairing is taken from these alone.
    QSet<quint64> links;
    bool answeredPassword = false;
    QString passwordGiven; // client: until the acceptance brings the seed
    int pairAttempts = 0;
    bool pairedByPeer = false; // the peer asked for the pairing and we accepted
    qint64 pairedOrder = 0;
    qint64 lastHeardMs = 0;
    qint64 lastLinkMs = 0;       // when a profile link with it was last seen open
    bool discovered = false;     // answered our latest discovery
    qint64 shutdownUntilMs = -1; // an announced shutdown waits for its links to close
    QList<TTetheringProfileInfo> profiles;
    QTimer pairTimer;
    QTimer profileTimer;

    // Where the table's indexes hold the record (kept by the table).
    struct Indexed {
        bool waiting = false; // a pairing waiting for a pass phrase, since its oldest claim
        qint64 sinceMs = 0;
        bool idle = false;
        bool discovered = false;
        qint64 heardMs = 0;
    } indexed;
};

// The managers we know, with the limits on what unauthenticated input can
// make us keep: a bounded table, a quota per sender, expiry of managers we
// are not paired with, expiry of pairings without links, a growing delay
// after failed pairings per sender, and a bounded cache of our own address
// per peer address.
class PeerTable {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    explicit PeerTable(const TetheringSettings& settings, Clock clock = {}); // settings outlive the table
    ~PeerTable();

    // Called for each new record (the owner wires its timers).
    std::function<void(Peer&)> onCreated;

    qint64 now() const { return clock_(); }
    Peer* find(const QString& id) const;
    // The record of `id`, made known on behalf of `sender` when it is new.
    // To make room (beyond the sender's quota, or when the table is full) a
    // pairing that waits for a peer's pass phrase goes first: the oldest of
    // the sender that asked for pairings most in the last two seconds, among
    // equals of the sender holding the most; else the longest-silent idle
    // manager.
    // Managers we are paired with, or asked to pair with, are never forgotten
    // here. Nothing when no room can be made.
    Peer* admit(const QString& id, const QHostAddress& sender);
    void heard(Peer& peer);
    // To be called after a record's pairing or claims changed: keeps the
    // indexes that find the record to give way in step.
    void refresh(Peer& peer);
    void setDiscovered(Peer& peer, bool discovered);
    void remove(const QString& id);
    qsizetype size() const { return qsizetype(peers_.size()); }
    QList<Peer*> all() const;
    QList<Peer*> pairedInOrder() const;

    // Forgets idle managers not heard from for their expiry and challenges
    // unanswered for the pairing wait, and returns the managers that paired
    // with us and have had no profile link (as `hasLinks` tells) for the
    // pairing expiry: the caller unpairs them.
    QStringList sweep(const std::function<bool(const QString& id)>& hasLinks);

    // A pairing request from the sender, counted: whether it may be taken
    // now (no more than the setting's number in a second per sender).
    bool pairingRequestAllowed(const QHostAddress& sender);
    // The pairing requests of the sender in this second and the one before.
    int recentRequests(const QHostAddress& sender) const;
    // The records the sender made known.
    qsizetype madeKnownBy(const QHostAddress& sender) const;

    // Failed pairings per sender: the time still to wait before the sender
    // is heard again (0: none).
    qint64 pairingDelay(const QHostAddress& sender) const;
    void pairingFailed(const QHostAddress& sender);
    void pairingSucceeded(const QHostAddress& sender);
    // Whether an answer from the sender may be judged now: always for a
    // sender without failures; for the others while the wrong pass phrases
    // judged in the current second stay below the ceiling.
    bool mayJudge(const QHostAddress& sender) const;

    // Our own host part as the peer at that address sees us.
    QString ownHost(const QHostAddress& peer) const { return ownHosts_.value(peer.toString()); }
    void rememberOwnHost(const QHostAddress& peer, const QString& host);

private:
    struct Penalty {
        int failures = 0;
        qint64 untilMs = 0;
    };
    // Waiting pairings and idle managers in the order they give way:
    // (oldest claim, identifier) and (discovered, last heard, identifier).
    using WaitingKey = std::pair<qint64, QString>;
    using IdleKey = std::tuple<bool, qint64, QString>;
    // A sender holding waiting pairings, ranked: its pairing requests lately,
    // how many it holds, how long its oldest waits (negated); the oldest's
    // identifier tells equals apart.
    using RankKey = std::tuple<int, qsizetype, qint64, QString>;
    struct Sender {
        qsizetype known = 0; // records it made known
        std::set<WaitingKey> waiting;
        std::set<IdleKey> idle;
        std::optional<RankKey> rank;
    };
    void index(Peer& peer);
    void unindex(Peer& peer);
    void rank(const QHostAddress& sender, Sender& s);
    void rankAllIfStale();
    Peer* victimOf(const QHostAddress& sender);
    Peer* victimOfAll();
    int wrongInThisSecond() const;

    const TetheringSettings& settings_;
    Clock clock_;
    std::map<QString, std::unique_ptr<Peer>> peers_;
    QHash<QHostAddress, Sender> senders_;
    std::set<IdleKey> idle_;
    std::set<RankKey> ranked_;
    qint64 rankedSecond_ = -1; // the second the ranks' request counts are for
    QHash<QString, Penalty> penalties_;
    RecentCounts requests_;   // pairing requests per sender
    qint64 wrongSecond_ = -1; // the second the count below is for
    int wrongCount_ = 0;
    QHash<QString, QString> ownHosts_;
};

} // namespace tethering
