#include "tethering/LinkDeadlines.h"

#include <limits>
#include <vector>

namespace tethering {

LinkDeadlines::LinkDeadlines(std::function<qint64()> clock)
    : clock_(std::move(clock))
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { runDue(); });
}

LinkDeadlines::Key LinkDeadlines::add(LinkDeadline* deadline, qint64 dueMs)
{
    const Key key{dueMs, ++order_};
    byDue_.emplace(key, deadline);
    arm();
    return key;
}

void LinkDeadlines::remove(const Key& key) { byDue_.erase(key); }

void LinkDeadlines::arm()
{
    if (byDue_.empty())
        return;
    const qint64 earliest = byDue_.begin()->first.first;
    if (timer_.isActive() && armedFor_ <= earliest)
        return;
    const qint64 wait = qBound(qint64(0), earliest - now(), qint64(std::numeric_limits<int>::max()));
    armedFor_ = earliest;
    timer_.start(int(wait));
}

void LinkDeadlines::runDue()
{
    // What runs may drop the last link holding the set.
    const std::shared_ptr<LinkDeadlines> keep = weak_from_this().lock();
    const qint64 at = now();
    // What is due now, as it stands: what runs may stop, move or drop any
    // of these, or set new ones, which then wait.
    std::vector<Key> due;
    for (auto it = byDue_.cbegin(); it != byDue_.cend() && it->first.first <= at; ++it)
        due.push_back(it->first);
    for (const Key& key : due) {
        const auto it = byDue_.find(key);
        if (it == byDue_.end())
            continue;
        LinkDeadline* deadline = it->second;
        byDue_.erase(it);
        deadline->active_ = false;
        // May destroy the deadline's link.
        const std::function<void()> onDue = deadline->onDue_;
        onDue();
    }
    arm();
}

LinkDeadline::LinkDeadline(std::shared_ptr<LinkDeadlines> deadlines, std::function<void()> onDue)
    : deadlines_(std::move(deadlines))
    , onDue_(std::move(onDue))
{
}

LinkDeadline::~LinkDeadline() { stop(); }

void LinkDeadline::start(qint64 ms)
{
    stop();
    key_ = deadlines_->add(this, deadlines_->now() + qMax(qint64(0), ms));
    active_ = true;
}

void LinkDeadline::stop()
{
    if (!active_)
        return;
    active_ = false;
    deadlines_->remove(key_);
}

} // namespace tethering
