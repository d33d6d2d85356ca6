#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <functional>

namespace tethering {

// The log of input we drop or refuse. A flood must not become a flood of log
// lines: per sender and reason, the first line of each interval is written
// and the others are counted and summed up on the next line written for
// them; over all senders no more than a set number of lines go out per
// interval. What a peer chose shows only as peerText() shows it.
class DropLog {
public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic
    using Sink = std::function<void(const QString& line)>;

    DropLog(int intervalMs, int linesPerInterval, Clock clock = {}, Sink sink = {});

    void setLimits(int intervalMs, int linesPerInterval);
    // "Dropped input from <source> - <reason>: <detail>"; reason and detail
    // may hold what the peer sent.
    void drop(const QHostAddress& source, const QString& reason, const QString& detail = {});
    // A line of the caller's own, written under the same limits, counted
    // per sender and `reason`: any text of the peer's in it must come
    // through peerText().
    void note(const QHostAddress& source, const QString& reason, const QString& line);

private:
    struct Entry {
        qint64 windowStart = 0;
        qint64 suppressed = 0;
    };
    static constexpr int kMaxEntries = 1024;

    // The sender's entry when a line for it may be written now, else null
    // (the line is counted as held back).
    Entry* admit(const QHostAddress& source, const QString& reason);
    void write(Entry& entry, QString line);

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
