#pragma once

#include <QHash>
#include <QObject>
#include <functional>

namespace tethering {

// The incoming links (manager and profile ports) that no peer has yet
// authenticated, counted together so that they stay below the descriptors
// the process may open: at the limit, the link idle the longest is closed to
// make room for a new one. Authenticated links are not counted.
class IncomingLinkCap {
public:
    explicit IncomingLinkCap(int limit)
        : limit_(limit)
    {
    }

    // The setting when it is positive, else half of the open-file limit
    // (at least 16, at most 4096).
    static int effectiveLimit(int setting);

    int limit() const { return limit_; }
    qsizetype count() const { return links_.size(); }

    // Closes links idle the longest until one more fits; false when none
    // can be closed.
    bool makeRoom();
    // `lastActiveMs` tells when bytes last came; `close` closes the link
    // (its owner then calls remove, which may come later).
    void add(const QObject* link, std::function<qint64()> lastActiveMs, std::function<void()> close);
    // Gone or authenticated: no longer counted.
    void remove(const QObject* link) { links_.remove(link); }

private:
    struct Entry {
        std::function<qint64()> lastActiveMs;
        std::function<void()> close;
        quint64 order = 0; // breaks ties between links equally idle: the older goes
    };
    int limit_;
    quint64 added_ = 0;
    QHash<const QObject*, Entry> links_;
};

} // namespace tethering
