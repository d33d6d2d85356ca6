#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <functional>

namespace tethering {

// The log of input we drop. A flood must not become a flood of log lines:
// per sender and reason, the first drop of each interval is written and the
// others are counted and summed up on the next line written for them; over
// all senders no more than a set number of lines go out per interval.
class DropLog {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic
    using Sink = std::function<void(const QString& line)>;

    DropLog(int intervalMs, int linesPerInterval, Clock clock = {}, Sink sink = {});

    void setLimits(int intervalMs, int linesPerInterval);
    void drop(const QHostAddress& source, const QString& reason, const QString& detail = {});

private:
    struct Entry {
        qint64 windowStart = 0;
        qint64 suppressed = 0;
    };
    static constexpr int kMaxEntries = 1024;

    int intervalMs_;
    int linesPerInterval_;
    Clock clock_;
    Sink sink_;
    QHash<QString, Entry> entries_;
    qint64 windowStart_ = 0;
    int linesInWindow_ = 0;
    qint64 suppressedInAll_ = 0;
};

} // namespace tethering
