#pragma once

#include "tethering/LinkDeadlines.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tethering {

// The incoming links (manager and profile ports) that no peer has yet
// authenticated, counted together so that they stay below the descriptors
// the process may open: at the limit, the link idle the longest is closed to
// make room for a new one. Authenticated links are not counted. The links'
// deadlines (manager and profile ports) share one timer, held here.
class DropLog;

class IncomingLinkCap {
public:
    // Connections a listener's queue holds before the system accepts them:
    // as many as it allows (it caps this at its own maximum). Connections are
    // taken from the queue as fast as they come and shed here once taken, so
    // that a flood of links cannot keep a genuine peer's connection waiting
    // for the system's retries behind a full queue.
    static constexpr int kListenBacklog = 4096;

    explicit IncomingLinkCap(int limit)
        : limit_(limit)
        , deadlines_(std::make_shared<LinkDeadlines>())
    {
    }

    // The setting when it is positive, else half of the open-file limit
    // (at least 16, at most 4096).
    static int effectiveLimit(int setting);

    int limit() const { return limit_; }
    qsizetype count() const { return links_.size(); }
    const std::shared_ptr<LinkDeadlines>& deadlines() const { return deadlines_; }

    // Closes links idle the longest until one more fits; false when none
    // can be closed.
    bool makeRoom();
    // Whether a new connection from `source`, which holds `fromSource` links
    // on the port already, may be taken: no more than `perSource` from one
    // address, and room made among all. A refusal is logged with
    // `tooManyFromOne` or that links are too many.
    bool admit(
        const QHostAddress& source, qsizetype fromSource, int perSource, const char* tooManyFromOne, DropLog& dropLog);
    // `lastActiveMs` tells when bytes last came, and never goes back;
    // `close` closes the link (its owner then calls remove, which may come
    // later).
    void add(const QObject* link, std::function<qint64()> lastActiveMs, std::function<void()> close);
    // Gone or authenticated: no longer counted.
    void remove(const QObject* link);

private:
    // (lastActiveMs, order): order breaks ties between links equally idle,
    // the older goes.
    using IdleKey = std::pair<qint64, quint64>;
    struct Entry {
        std::function<qint64()> lastActiveMs;
        std::function<void()> close;
        IdleKey seen; // lastActiveMs when last looked at, and order
    };
    int limit_;
    std::shared_ptr<LinkDeadlines> deadlines_;
    quint64 added_ = 0;
    QHash<const QObject*, Entry> links_;
    // The links of links_ by their key as last seen. A link's key only grows
    // as bytes come, so the first whose key has not moved since it was seen
    // is the one idle the longest.
    std::map<IdleKey, const QObject*> bySeen_;
};

} // namespace tethering
