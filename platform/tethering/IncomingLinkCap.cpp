#include "tethering/IncomingLinkCap.h"

#include <sys/resource.h>

namespace tethering {

int IncomingLinkCap::effectiveLimit(int setting)
{
    if (setting > 0)
        return setting;
    rlimit limit{};
    qint64 files = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        files = qint64(limit.rlim_cur);
    else if (limit.rlim_cur == RLIM_INFINITY)
        files = 8192;
    // Half for the rest: listeners, our own links, authenticated peers, files.
    return int(qBound(qint64(16), files / 2, qint64(4096)));
}

bool IncomingLinkCap::makeRoom()
{
    while (links_.size() >= limit_) {
        auto oldest = links_.end();
        std::pair<qint64, quint64> oldestKey;
        for (auto it = links_.begin(); it != links_.end(); ++it) {
            const std::pair key{it->lastActiveMs(), it->order};
            if (oldest == links_.end() || key < oldestKey) {
                oldest = it;
                oldestKey = key;
            }
        }
        if (oldest == links_.end())
            return false;
        const std::function<void()> close = oldest->close;
        links_.erase(oldest);
        close();
    }
    return true;
}

void IncomingLinkCap::add(const QObject* link, std::function<qint64()> lastActiveMs, std::function<void()> close)
{
    links_.insert(link, Entry{std::move(lastActiveMs), std::move(close), ++added_});
}

} // namespace tethering
