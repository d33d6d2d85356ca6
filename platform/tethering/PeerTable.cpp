#include "tethering/PeerTable.h"

#include "tethering/MonotonicClock.h"
#include <algorithm>
#include <tuple>

namespace tethering {

namespace {

// Bounds the per-sender caches; they are rebuilt as senders are heard again.
// Room for as many senders as a flood from a large network brings in two
// seconds: the pairing requests counted per sender tell a flood's senders,
// which ask again and again, from a client that asked once, and a cache
// cleared in the midst of a flood would make them all look alike.
constexpr qsizetype kMaxCachedSenders = 16384;

} // namespace

PeerTable::PeerTable(const TetheringSettings& settings, Clock clock)
    : settings_(settings)
    , clock_(clock ? std::move(clock) : Clock(monotonicMs))
{
}

PeerTable::~PeerTable() = default;

Peer* PeerTable::find(const QString& id) const
{
    const auto it = peers_.find(id);
    return it == peers_.end() ? nullptr : it->second.get();
}

Peer* PeerTable::oldestIdle(const std::function<bool(const Peer&)>& among) const
{
    Peer* oldest = nullptr;
    for (const auto& [id, p] : peers_) {
        if (p->pairing != Peer::Pairing::Idle || !among(*p))
            continue;
        // Managers that answered our discovery go last: the user picks from them.
        if (!oldest || std::pair(p->discovered, p->lastHeardMs) < std::pair(oldest->discovered, oldest->lastHeardMs))
            oldest = p.get();
    }
    return oldest;
}

Peer* PeerTable::victim(const std::function<bool(const Peer&)>& among) const
{
    // Waiting pairings first: the oldest of the sender that asked most
    // lately (a flood gives way before a client that asked once), then of
    // the sender holding the most, then of the sender whose oldest waits
    // the longest.
    struct Holding {
        int requests = 0;
        int count = 0;
        Peer* oldest = nullptr;
    };
    QHash<QHostAddress, Holding> bySender;
    for (const auto& [id, p] : peers_) {
        if (p->pairing != Peer::Pairing::AwaitingPassword || p->claims.isEmpty() || !among(*p))
            continue;
        auto it = bySender.find(p->sender);
        if (it == bySender.end())
            it = bySender.insert(p->sender, Holding{recentRequests(p->sender), 0, nullptr});
        ++it->count;
        if (!it->oldest || p->claims.first().sinceMs < it->oldest->claims.first().sinceMs)
            it->oldest = p.get();
    }
    const Holding* chosen = nullptr;
    const auto key
        = [](const Holding& h) { return std::tuple(h.requests, h.count, -h.oldest->claims.first().sinceMs); };
    for (const Holding& h : std::as_const(bySender)) {
        if (!chosen || key(h) > key(*chosen))
            chosen = &h;
    }
    return chosen ? chosen->oldest : oldestIdle(among);
}

Peer* PeerTable::admit(const QString& id, const QHostAddress& sender)
{
    if (Peer* known = find(id))
        return known;
    if (madeKnownBy(sender) >= settings_.maxManagersPerSender) {
        Peer* gone = victim([&](const Peer& p) { return p.sender == sender; });
        if (!gone)
            return nullptr;
        remove(gone->info.ManagerIdentifier);
    }
    if (qsizetype(peers_.size()) >= settings_.maxKnownManagers) {
        Peer* gone = victim([](const Peer&) { return true; });
        if (!gone)
            return nullptr;
        remove(gone->info.ManagerIdentifier);
    }
    auto& slot = peers_[id];
    slot = std::make_unique<Peer>();
    slot->info.ManagerIdentifier = id;
    slot->sender = sender;
    slot->lastHeardMs = now();
    slot->pairTimer.setSingleShot(true);
    slot->profileTimer.setSingleShot(true);
    if (onCreated)
        onCreated(*slot);
    return slot.get();
}

qsizetype PeerTable::madeKnownBy(const QHostAddress& sender) const
{
    return std::count_if(
        peers_.cbegin(), peers_.cend(), [&](const auto& entry) { return entry.second->sender == sender; });
}

void PeerTable::remove(const QString& id) { peers_.erase(id); }

QList<Peer*> PeerTable::all() const
{
    QList<Peer*> list;
    for (const auto& [id, p] : peers_)
        list << p.get();
    return list;
}

QList<Peer*> PeerTable::pairedInOrder() const
{
    QList<Peer*> paired;
    for (const auto& [id, p] : peers_) {
        if (p->pairing == Peer::Pairing::Paired)
            paired << p.get();
    }
    std::sort(
        paired.begin(), paired.end(), [](const Peer* a, const Peer* b) { return a->pairedOrder < b->pairedOrder; });
    return paired;
}

QStringList PeerTable::sweep(const std::function<bool(const QString& id)>& hasLinks)
{
    const qint64 t = now();
    QStringList stale;
    QStringList idlePairings;
    for (const auto& [id, p] : peers_) {
        if (p->pairing == Peer::Pairing::Paired) {
            if (hasLinks && hasLinks(id))
                p->lastLinkMs = t;
            else if (p->pairedByPeer && t - p->lastLinkMs >= settings_.pairingIdleExpiryMs)
                idlePairings << id;
        } else if (p->pairing == Peer::Pairing::AwaitingPassword) {
            p->claims.removeIf([&](const Peer::Claim& c) { return t - c.sinceMs >= settings_.pairingWaitExpiryMs; });
            if (p->claims.isEmpty())
                p->pairing = Peer::Pairing::Idle;
        } else if (p->pairing == Peer::Pairing::Idle && !p->discovered
            && t - p->lastHeardMs >= settings_.unpairedManagerExpiryMs) {
            stale << id;
        }
    }
    for (const QString& id : std::as_const(stale))
        remove(id);
    forgetQuietSenders(t / 1000);
    for (auto it = penalties_.begin(); it != penalties_.end();) {
        if (t - it->untilMs >= settings_.maxFailedPairingDelayMs * 2LL)
            it = penalties_.erase(it);
        else
            ++it;
    }
    return idlePairings;
}

int PeerTable::recentRequests(const QHostAddress& sender) const
{
    const auto it = requests_.constFind(sender);
    if (it == requests_.constEnd())
        return 0;
    const qint64 second = now() / 1000;
    if (it->second == second)
        return it->thisSecond + it->lastSecond;
    return it->second == second - 1 ? it->thisSecond : 0;
}

// Senders quiet for two seconds count nothing any more.
void PeerTable::forgetQuietSenders(qint64 second)
{
    requests_.removeIf(
        [&](const std::pair<const QHostAddress&, Requests&>& r) { return r.second.second < second - 1; });
}

bool PeerTable::pairingRequestAllowed(const QHostAddress& sender)
{
    const QHostAddress& key = sender;
    const qint64 second = now() / 1000;
    if (requests_.size() >= kMaxCachedSenders && !requests_.contains(key)) {
        forgetQuietSenders(second);
        if (requests_.size() >= kMaxCachedSenders)
            requests_.clear();
    }
    Requests& r = requests_[key];
    if (r.second != second) {
        r.lastSecond = r.second == second - 1 ? r.thisSecond : 0;
        r.thisSecond = 0;
        r.second = second;
    }
    return ++r.thisSecond <= settings_.maxPairingRequestsPerSecond;
}

qint64 PeerTable::pairingDelay(const QHostAddress& sender) const
{
    const auto it = penalties_.constFind(sender.toString());
    return it == penalties_.constEnd() ? 0 : qMax<qint64>(0, it->untilMs - now());
}

void PeerTable::pairingFailed(const QHostAddress& sender)
{
    if (penalties_.size() >= kMaxCachedSenders && !penalties_.contains(sender.toString()))
        penalties_.clear();
    Penalty& p = penalties_[sender.toString()];
    const qint64 delay = qMin<qint64>(
        qint64(settings_.failedPairingDelayMs) << qMin(p.failures, 20), settings_.maxFailedPairingDelayMs);
    ++p.failures;
    p.untilMs = now() + delay;
    const qint64 second = now() / 1000;
    if (second != wrongSecond_) {
        wrongSecond_ = second;
        wrongCount_ = 0;
    }
    ++wrongCount_;
}

int PeerTable::wrongInThisSecond() const { return now() / 1000 == wrongSecond_ ? wrongCount_ : 0; }

bool PeerTable::mayJudge(const QHostAddress& sender) const
{
    return !penalties_.contains(sender.toString()) || wrongInThisSecond() < settings_.maxWrongPassPhrasesPerSecond;
}

void PeerTable::pairingSucceeded(const QHostAddress& sender) { penalties_.remove(sender.toString()); }

void PeerTable::rememberOwnHost(const QHostAddress& peer, const QString& host)
{
    if (ownHosts_.size() >= kMaxCachedSenders)
        ownHosts_.clear();
    ownHosts_.insert(peer.toString(), host);
}

} // namespace tethering
