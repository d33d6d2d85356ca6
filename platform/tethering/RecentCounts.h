#pragma once

#include <QHash>
#include <QHostAddress>

namespace tethering {

// Events per address in the current second and the one before. Room for as
// many addresses as a flood from a large network brings in two seconds: the
// counts tell a flood's senders, which come again and again, from a client
// that came once, and counts cleared in the midst of a flood would make them
// all look alike.
class RecentCounts {
public:
    static constexpr qsizetype kMaxAddresses = 16384;

    // Counts an event of the address in `second`: its events in that second.
    int add(const QHostAddress& address, qint64 second)
    {
        if (counts_.size() >= kMaxAddresses && !counts_.contains(address)) {
            forgetQuiet(second);
            if (counts_.size() >= kMaxAddresses) {
                counts_.clear();
                ++clearings_;
            }
        }
        Counts& c = counts_[address];
        if (c.second != second) {
            c.lastSecond = c.second == second - 1 ? c.thisSecond : 0;
            c.thisSecond = 0;
            c.second = second;
        }
        return ++c.thisSecond;
    }

    // The address's events in `second` and the one before.
    int recent(const QHostAddress& address, qint64 second) const
    {
        const auto it = counts_.constFind(address);
        if (it == counts_.constEnd())
            return 0;
        if (it->second == second)
            return it->thisSecond + it->lastSecond;
        return it->second == second - 1 ? it->thisSecond : 0;
    }

    // Addresses quiet for two seconds count nothing any more.
    void forgetQuiet(qint64 second)
    {
        counts_.removeIf(
            [&](const std::pair<const QHostAddress&, Counts&>& c) { return c.second.second < second - 1; });
    }

    // How often all counts were forgotten at once for want of room.
    int clearings() const { return clearings_; }

private:
    struct Counts {
        qint64 second = 0;
        int thisSecond = 0;
        int lastSecond = 0;
    };
    QHash<QHostAddress, Counts> counts_;
    int clearings_ = 0;
};

} // namespace tethering
