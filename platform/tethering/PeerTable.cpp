/*
 * Keeps the records of remote managers by identifier, along with ordered indexes that pick which
 * record gives way when a sender's quota or the whole table is full. The indexes cover waiting
 * pairings and idle records per sender, all idle records, and a ranking of the senders that hold
 * waiting pairings. index and unindex must bracket every change to a record's pairing, claims,
 * discovered flag or last-heard time, which is why the setters go through refresh. sweep expires
 * idle records and unanswered claims. It also reports idle pairings the peer made and prunes stale
 * penalties. Per-sender request counts and failure penalties bound what one sender can cause.
 */
#include "tethering/PeerTable.h"

#include "tethering/MonotonicClock.h"
#include <algorithm>
#include <tuple>

namespace tethering {

namespace {

// Bounds the per-sender caches; they are rebuilt as senders are heard again.
constexpr qsizetype kMaxCachedSenders = RecentCounts::kMaxAddresses;

} // namespace

// An empty clock falls back to the monotonic millisecond clock.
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

// The records are indexed as they change, so that choosing the one to give
// way costs the same however full the table is.
void PeerTable::index(Peer& p)
{
    // The keys used here are copied into `indexed`, so unindex can erase exactly these entries
    // even after the record's fields have changed. Precondition: the record is not indexed, or it
    // would be entered twice.
    Peer::Indexed& at = p.indexed;
    Sender& s = senders_[p.sender];
    const QString& id = p.info.ManagerIdentifier;
    // A record in AwaitingPassword with no claims left is in neither index, so it can never be
    // chosen to give way.
    at.waiting = p.pairing == Peer::Pairing::AwaitingPassword && !p.claims.isEmpty();
    at.idle = p.pairing == Peer::Pairing::Idle;
    if (at.waiting) {
        at.sinceMs = p.claims.first().sinceMs;
        s.waiting.emplace(at.sinceMs, id);
        // Adding an entry may change the sender's count and its oldest entry, so its rank is
        // rebuilt.
        rank(p.sender, s);
    }
    if (at.idle) {
        at.discovered = p.discovered;
        at.heardMs = p.lastHeardMs;
        s.idle.emplace(at.discovered, at.heardMs, id);
        idle_.emplace(at.discovered, at.heardMs, id);
    }
}

void PeerTable::unindex(Peer& p)
{
    Peer::Indexed& at = p.indexed;
    Sender& s = senders_[p.sender];
    const QString& id = p.info.ManagerIdentifier;
    if (at.waiting) {
        s.waiting.erase({at.sinceMs, id});
        rank(p.sender, s);
    }
    if (at.idle) {
        s.idle.erase({at.discovered, at.heardMs, id});
        idle_.erase({at.discovered, at.heardMs, id});
    }
    // Clearing the flags makes a second unindex do nothing, and lets index start fresh.
    at.waiting = at.idle = false;
}

void PeerTable::refresh(Peer& peer)
{
    unindex(peer);
    index(peer);
}

void PeerTable::heard(Peer& peer)
{
    peer.lastHeardMs = now();
    refresh(peer);
}

void PeerTable::setDiscovered(Peer& peer, bool discovered)
{
    peer.discovered = discovered;
    refresh(peer);
}

void PeerTable::rank(const QHostAddress& sender, Sender& s)
{
    // ranked_ is keyed by value, so the old key must go before the new one is inserted. Otherwise
    // the sender would sit in it twice.
    if (s.rank)
        ranked_.erase(*s.rank);
    s.rank.reset();
    if (s.waiting.empty())
        return;
    const WaitingKey& oldest = *s.waiting.begin();
    // The highest key gives way: first by most recent requests, then by most held, then by oldest
    // wait. The negation makes an older claim larger, so for equal senders one waiting since 1000
    // ms outranks one since 2000 ms, because -1000 > -2000.
    s.rank = RankKey{recentRequests(sender), qsizetype(s.waiting.size()), -oldest.first, oldest.second};
    ranked_.insert(*s.rank);
}

// The senders' request counts change with the second: their ranks are made
// afresh at most once a second.
void PeerTable::rankAllIfStale()
{
    // rank changes only ranked_, never senders_, so iterating senders_ here is fine.
    const qint64 second = now() / 1000;
    if (second == rankedSecond_)
        return;
    rankedSecond_ = second;
    for (auto it = senders_.begin(); it != senders_.end(); ++it) {
        if (it->rank)
            rank(it.key(), *it);
    }
}

// Waiting pairings first: the oldest of the sender that asked most lately (a
// flood gives way before a client that asked once), then of the sender
// holding the most, then of the sender whose oldest waits the longest. Else
// the longest-silent idle manager; managers that answered our discovery go
// last: the user picks from them.
Peer* PeerTable::victimOfAll()
{
    rankAllIfStale();
    // rbegin is the highest rank. In idle_, undiscovered records (false) sort first, then the
    // earliest heard.
    if (!ranked_.empty())
        return find(std::get<3>(*ranked_.rbegin()));
    return idle_.empty() ? nullptr : find(std::get<2>(*idle_.begin()));
}

Peer* PeerTable::victimOf(const QHostAddress& sender)
{
    const auto it = senders_.constFind(sender);
    if (it == senders_.constEnd())
        return nullptr;
    // Within one sender the oldest waiting pairing goes first, whatever the request count.
    if (!it->waiting.empty())
        return find(it->waiting.begin()->second);
    return it->idle.empty() ? nullptr : find(std::get<2>(*it->idle.begin()));
}

Peer* PeerTable::admit(const QString& id, const QHostAddress& sender)
{
    // A known identifier is returned as is, with no quota or room check.
    if (Peer* known = find(id))
        return known;
    // Each check evicts at most one record. Paired and AwaitingAnswer records are never indexed,
    // so a sender holding only those gets nullptr.
    if (madeKnownBy(sender) >= settings_.maxManagersPerSender) {
        Peer* gone = victimOf(sender);
        if (!gone)
            return nullptr;
        remove(gone->info.ManagerIdentifier);
    }
    if (qsizetype(peers_.size()) >= settings_.maxKnownManagers) {
        Peer* gone = victimOfAll();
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
    // Counted before indexing; remove decrements the count and drops the sender at zero.
    ++senders_[sender].known;
    index(*slot);
    // Runs after indexing, so the owner's hook sees a fully registered record.
    if (onCreated)
        onCreated(*slot);
    return slot.get();
}

qsizetype PeerTable::madeKnownBy(const QHostAddress& sender) const
{
    const auto it = senders_.constFind(sender);
    return it == senders_.constEnd() ? 0 : it->known;
}

void PeerTable::remove(const QString& id)
{
    const auto it = peers_.find(id);
    if (it == peers_.end())
        return;
    Peer& p = *it->second;
    unindex(p);
    const auto s = senders_.find(p.sender);
    // By now unindex has emptied the sender's sets and dropped its rank, so erasing it loses
    // nothing.
    if (--s->known == 0)
        senders_.erase(s);
    peers_.erase(it);
}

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
            // Only pairings the peer asked for expire for lack of links. They are returned for the
            // caller to unpair, not removed.
            if (hasLinks && hasLinks(id))
                p->lastLinkMs = t;
            else if (p->pairedByPeer && t - p->lastLinkMs >= settings_.pairingIdleExpiryMs)
                idlePairings << id;
        } else if (p->pairing == Peer::Pairing::AwaitingPassword) {
            const auto expired = [&](const Peer::Claim& c) { return t - c.sinceMs >= settings_.pairingWaitExpiryMs; };
            // Where nothing expired, the record's place in the indexes stays.
            if (p->claims.removeIf(expired) > 0) {
                if (p->claims.isEmpty())
                    p->pairing = Peer::Pairing::Idle;
                refresh(*p);
            }
        } else if (p->pairing == Peer::Pairing::Idle && !p->discovered
            && t - p->lastHeardMs >= settings_.unpairedManagerExpiryMs) {
            stale << id;
        }
    }
    // Removal is deferred because remove erases from peers_, which the loop above iterates.
    for (const QString& id : std::as_const(stale))
        remove(id);
    requests_.forgetQuiet(t / 1000);
    for (auto it = penalties_.begin(); it != penalties_.end();) {
        // A penalty is dropped after twice the maximum delay has passed since it ran out. With a
        // 60 s maximum, that is 120 s after untilMs.
        if (t - it->untilMs >= settings_.maxFailedPairingDelayMs * 2LL)
            it = penalties_.erase(it);
        else
            ++it;
    }
    return idlePairings;
}

int PeerTable::recentRequests(const QHostAddress& sender) const { return requests_.recent(sender, now() / 1000); }

bool PeerTable::pairingRequestAllowed(const QHostAddress& sender)
{
    const int clearings = requests_.clearings();
    // add returns the count including this request; with a limit of 3, the fourth in one second is
    // refused.
    const bool allowed = requests_.add(sender, now() / 1000) <= settings_.maxPairingRequestsPerSecond;
    // When RecentCounts cleared itself, every rank is stale, so the next victimOfAll re-ranks all
    // senders. Otherwise only this sender's count changed.
    if (requests_.clearings() != clearings)
        rankedSecond_ = -1;
    else if (const auto s = senders_.find(sender); s != senders_.end() && s->rank)
        rank(sender, *s);
    return allowed;
}

qint64 PeerTable::pairingDelay(const QHostAddress& sender) const
{
    const auto it = penalties_.constFind(sender.toString());
    // Clamped at 0 once the penalty time has passed.
    return it == penalties_.constEnd() ? 0 : qMax<qint64>(0, it->untilMs - now());
}

void PeerTable::pairingFailed(const QHostAddress& sender)
{
    // The cache is bounded by clearing it whole when a new sender would exceed it.
    if (penalties_.size() >= kMaxCachedSenders && !penalties_.contains(sender.toString()))
        penalties_.clear();
    Penalty& p = penalties_[sender.toString()];
    // The delay doubles with each earlier failure, with the shift capped at 20 and the result
    // capped at the maximum. With 1000 ms and a 30000 ms cap: 1000, 2000, 4000, 8000, 16000, then
    // 30000.
    const qint64 delay = qMin<qint64>(
        qint64(settings_.failedPairingDelayMs) << qMin(p.failures, 20), settings_.maxFailedPairingDelayMs);
    ++p.failures;
    p.untilMs = now() + delay;
    const qint64 second = now() / 1000;
    // One counter is shared by all senders and resets at each new second.
    if (second != wrongSecond_) {
        wrongSecond_ = second;
        wrongCount_ = 0;
    }
    ++wrongCount_;
}

int PeerTable::wrongInThisSecond() const { return now() / 1000 == wrongSecond_ ? wrongCount_ : 0; }

bool PeerTable::mayJudge(const QHostAddress& sender) const
{
    // A sender without a penalty is always judged. Penalized senders are judged only while the
    // shared wrong count for this second stays below the ceiling.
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
