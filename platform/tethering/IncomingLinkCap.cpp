/*
 * Caps the incoming links that no peer has authenticated yet. effectiveLimit() picks the cap.
 * add() and remove() keep links_ and bySeen_ in step, with each entry storing the key bySeen_
 * holds it under. admit() checks one sender's share first, and then makeRoom() evicts by idleness.
 */
#include "tethering/IncomingLinkCap.h"

#include "tethering/DropLog.h"

#include <sys/resource.h>

namespace tethering {

int IncomingLinkCap::effectiveLimit(int setting)
{
    if (setting > 0)
        return setting;
    rlimit limit{};
    qint64 files = 1024;
    // If getrlimit fails, the zeroed rlim_cur is kept and 1024 is used. Examples: a limit of 1024
    // gives 512, 20 gives 16, and 100000 gives 4096.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        files = qint64(limit.rlim_cur);
    else if (limit.rlim_cur == RLIM_INFINITY)
        files = 8192;
    // Half for the rest: listeners, our own links, authenticated peers, files.
    return int(qBound(qint64(16), files / 2, qint64(4096)));
}

bool IncomingLinkCap::admit(
    const QHostAddress& source, qsizetype fromSource, int perSource, const char* tooManyFromOne, DropLog& dropLog)
{
    const char* refusal = nullptr;
    if (fromSource >= perSource)
        refusal = tooManyFromOne;
    else if (!makeRoom())
        refusal = "too many links open";
    if (refusal)
        dropLog.drop(source, QString::fromLatin1(refusal));
    return refusal == nullptr;
}

bool IncomingLinkCap::makeRoom()
{
    while (links_.size() >= limit_) {
        if (bySeen_.empty())
            return false;
        const auto first = bySeen_.begin();
        const QObject* link = first->second;
        Entry& entry = links_[link];
        const qint64 lastActiveMs = entry.lastActiveMs();
        bySeen_.erase(first);
        // The link got bytes since it was keyed, so it is re-keyed and the loop looks at the next
        // oldest.
        if (lastActiveMs != entry.seen.first) {
            // Active since it was seen: it takes its place again.
            entry.seen.first = lastActiveMs;
            bySeen_.emplace(entry.seen, link);
            continue;
        }
        // close is copied out before remove() destroys the entry, because the owner's later
        // remove() then finds nothing.
        const std::function<void()> close = entry.close;
        links_.remove(link);
        close();
    }
    return true;
}

void IncomingLinkCap::add(const QObject* link, std::function<qint64()> lastActiveMs, std::function<void()> close)
{
    remove(link);
    // lastActiveMs is read once here. The counter orders links added with the same time.
    const IdleKey seen{lastActiveMs(), ++added_};
    links_.insert(link, Entry{std::move(lastActiveMs), std::move(close), seen});
    bySeen_.emplace(seen, link);
}

void IncomingLinkCap::remove(const QObject* link)
{
    const auto it = links_.find(link);
    if (it == links_.end())
        return;
    bySeen_.erase(it->seen);
    links_.erase(it);
}

} // namespace tethering
