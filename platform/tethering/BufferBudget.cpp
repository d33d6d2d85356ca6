/*
 * Keeps the shared byte budget and the leases that links hold against it: a lease records its own
 * size and asks the budget for each change, and the budget keeps the per-peer, total and peak
 * counts.
 */
#include "tethering/BufferBudget.h"

#include <utility>

namespace tethering {

bool BufferBudget::change(const QString& peer, qint64 from, qint64 to)
{
    const qint64 delta = to - from;
    qint64& mine = byPeer_[peer];
    const qint64 after = mine + delta;
    // With shares, a peer past `ordinary` bytes may hold at most half of what the reserve and the
    // other peers leave: total 100, reserve 20, others holding 40 gives (100 - 20 - 40) / 2 = 20.
    const bool beyondShare
        = shares_ && after > shares_->ordinary && after > (total_ - shares_->reserve - (held_ - mine)) / 2;
    // Only growth is checked; shrinking always succeeds, so releasing bytes never fails.
    if (delta > 0 && (after > perPeer_ || held_ + delta > total_ || beyondShare)) {
        // operator[] created an entry for a new peer; a refusal removes it again, so no zero entry
        // is left behind.
        if (mine == 0)
            byPeer_.remove(peer);
        return false;
    }
    mine += delta;
    held_ += delta;
    peak_ = qMax(peak_, held_);
    if (mine == 0)
        byPeer_.remove(peer);
    return true;
}

BufferLease::BufferLease(std::shared_ptr<BufferBudget> budget, const QHostAddress& peer)
    : budget_(std::move(budget))
    , peer_(peer.toString())
{
}

BufferLease::BufferLease(BufferLease&& other) noexcept
    : budget_(std::move(other.budget_))
    , peer_(std::move(other.peer_))
    , size_(std::exchange(other.size_, 0))
{
}

BufferLease& BufferLease::operator=(BufferLease&& other) noexcept
{
    if (this != &other) {
        // This lease's own bytes are released before it takes the other's; the moved-from lease is
        // left at size 0, so its destructor releases nothing.
        resize(0);
        budget_ = std::move(other.budget_);
        peer_ = std::move(other.peer_);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

BufferLease::~BufferLease() { resize(0); }

bool BufferLease::resize(qint64 bytes)
{
    // A default or moved-from lease has no budget and accepts any size.
    if (!budget_ || bytes == size_)
        return true;
    if (!budget_->change(peer_, size_, bytes))
        return false;
    size_ = bytes;
    return true;
}

} // namespace tethering
