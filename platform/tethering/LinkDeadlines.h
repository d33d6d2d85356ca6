#pragma once

#include "tethering/MonotonicClock.h"

#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tethering {

class LinkDeadline;

// The deadlines of many links on one timer, armed for the earliest: setting,
// moving or dropping a deadline costs a step in an ordered set, where a timer
// of each link's own would cost a walk over every timer of the thread each
// time it starts or stops (and a flood opens and closes links by the
// thousand). Deadlines due at once run in the order they fall due, the
// earlier set first among equals.
class LinkDeadlines : public std::enable_shared_from_this<LinkDeadlines> {
public:
    // `clock` gives monotonic milliseconds.
    explicit LinkDeadlines(std::function<qint64()> clock = monotonicMs);
    LinkDeadlines(const LinkDeadlines&) = delete;
    LinkDeadlines& operator=(const LinkDeadlines&) = delete;

    qint64 now() const { return clock_(); }
    // Runs every deadline due by now that was set before this call; one set
    // meanwhile (by what runs) waits for a later call. The timer calls it.
    void runDue();
    qsizetype pending() const { return qsizetype(byDue_.size()); }

private:
    friend class LinkDeadline;
    using Key = std::pair<qint64, quint64>; // (due, order set)
    Key add(LinkDeadline* deadline, qint64 dueMs);
    void remove(const Key& key);
    // Arms the timer when the earliest deadline falls before the moment it
    // is armed for. A deadline dropped leaves it armed: when it fires
    // early it arms again for what is left.
    void arm();

    std::function<qint64()> clock_;
    std::map<Key, LinkDeadline*> byDue_;
    quint64 order_ = 0;
    QTimer timer_;
    qint64 armedFor_ = 0; // while the timer is active
};

// One deadline of a link, on the shared timer: `onDue` runs when it falls
// due, once per start. Dropped with the link; it holds the set, which lives
// as long as any of its deadlines.
class LinkDeadline {
public:
    LinkDeadline(std::shared_ptr<LinkDeadlines> deadlines, std::function<void()> onDue);
    ~LinkDeadline();
    LinkDeadline(const LinkDeadline&) = delete;
    LinkDeadline& operator=(const LinkDeadline&) = delete;

    // Due `ms` from now, in place of any earlier start.
    void start(qint64 ms);
    void stop();
    bool isActive() const { return active_; }

private:
    friend class LinkDeadlines;
    std::shared_ptr<LinkDeadlines> deadlines_;
    std::function<void()> onDue_;
    LinkDeadlines::Key key_{};
    bool active_ = false;
};

} // namespace tethering
