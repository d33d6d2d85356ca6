#pragma once

#include <QHash>
#include <QHostAddress>
#include <memory>
#include <optional>

namespace tethering {

// The bytes that incoming links may hold at once: per peer address and in
// all (one budget per manager, that is per program). A link holds a lease
// and resizes it as its buffers grow; a refused resize ends the link.
//
// With shares, the total less a reserve is shared: a peer may hold no more
// than half of what the other peers leave of it, so that however many peers
// fill their buffers, room is left for one more. The reserve is for peers
// holding little (`ordinary` bytes at most: a greeting, requests, a turn's
// input), which may always grow into it, so that a genuine peer's link goes
// on while others hold all they may.
class BufferBudget {
public:
    struct Shares {
        qint64 reserve = 0;
        qint64 ordinary = 0;
    };
    BufferBudget(qint64 perPeer, qint64 total, std::optional<Shares> shares = std::nullopt)
        : perPeer_(perPeer)
        , total_(total)
        , shares_(shares)
    {
    }

    qint64 heldBy(const QHostAddress& peer) const { return byPeer_.value(peer.toString()); }
    qint64 held() const { return held_; }
    // The most held at once so far.
    qint64 peak() const { return peak_; }

private:
    friend class BufferLease;
    bool change(const QString& peer, qint64 from, qint64 to);

    qint64 perPeer_;
    qint64 total_;
    std::optional<Shares> shares_;
    qint64 held_ = 0;
    qint64 peak_ = 0;
    QHash<QString, qint64> byPeer_;
};

class BufferLease {
public:
    BufferLease() = default;
    BufferLease(std::shared_ptr<BufferBudget> budget, const QHostAddress& peer);
    ~BufferLease();
    BufferLease(const BufferLease&) = delete;
    BufferLease& operator=(const BufferLease&) = delete;
    BufferLease(BufferLease&& other) noexcept;
    BufferLease& operator=(BufferLease&& other) noexcept;

    // False (and the lease unchanged) when the budget cannot give that much.
    bool resize(qint64 bytes);
    qint64 size() const { return size_; }

private:
    std::shared_ptr<BufferBudget> budget_;
    QString peer_;
    qint64 size_ = 0;
};

} // namespace tethering
