#pragma once

#include <QHash>
#include <QHostAddress>
#include <utility>

namespace tethering {

// Manager ports that refused our link or did not answer it in time. A
// request naming one of them is not answered with a link for a while, which
// doubles with each failure in a row: whoever asks from an address whose
// port takes no link gets nothing but the cost of reading the request. A
// link that connects ends the wait. Bounded: with no room left, destinations
// quiet for the longest wait twice over go, and if that frees less than a
// quarter of the table, all go (so a full table is swept at most once per
// quarter of its size in new destinations).
class DialBackoff {
public:
    static constexpr qsizetype kMaxDestinations = 16384;
    static constexpr qint64 kFirstWaitMs = 5000; // the time a connection may take
    static constexpr qint64 kLongestWaitMs = 30000;

    // Whether a link to the destination may be tried at `nowMs`.
    bool mayDial(const QHostAddress& address, quint16 port, qint64 nowMs) const
    {
        const auto it = waits_.constFind(Destination{address, port});
        return it == waits_.constEnd() || nowMs >= it->untilMs;
    }

    // The destination's failures in a row (0 once forgotten).
    int failures(const QHostAddress& address, quint16 port) const
    {
        const auto it = waits_.constFind(Destination{address, port});
        return it == waits_.constEnd() ? 0 : it->failures;
    }

    void failed(const QHostAddress& address, quint16 port, qint64 nowMs)
    {
        const Destination key{address, port};
        if (waits_.size() >= kMaxDestinations && !waits_.contains(key)) {
            waits_.removeIf([nowMs](const std::pair<const Destination&, Wait&>& w) {
                return nowMs - w.second.untilMs >= 2 * kLongestWaitMs;
            });
            if (waits_.size() > kMaxDestinations - kMaxDestinations / 4)
                waits_.clear();
        }
        Wait& w = waits_[key];
        // A failure long after the last wait ended starts the count again.
        if (nowMs - w.untilMs >= 2 * kLongestWaitMs)
            w.failures = 0;
        w.untilMs = nowMs + qMin(kFirstWaitMs << qMin(w.failures, 16), kLongestWaitMs);
        ++w.failures;
    }

    void connected(const QHostAddress& address, quint16 port) { waits_.remove(Destination{address, port}); }

    qsizetype size() const { return waits_.size(); }

private:
    using Destination = std::pair<QHostAddress, quint16>;
    struct Wait {
        int failures = 0;
        qint64 untilMs = 0;
    };
    QHash<Destination, Wait> waits_;
};

} // namespace tethering
