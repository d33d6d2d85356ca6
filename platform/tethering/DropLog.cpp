/*
 * Rate-limits log lines about refused input at two levels. admit() finds or makes an entry per
 * sender and reason, and passes a line only when that entry's last line is an interval old and the
 * shared window still has room. write() appends the held-back counts and resets them. drop() and
 * note() both run admit() and then write(). So a key's count appears on its next line that passes,
 * and the overall count on the next line any key writes.
 */
#include "tethering/DropLog.h"

#include "tethering/TetheringLog.h"

#include "tethering/MonotonicClock.h"

namespace tethering {

DropLog::DropLog(int intervalMs, int linesPerInterval, Clock clock, Sink sink)
    : intervalMs_(intervalMs)
    , linesPerInterval_(linesPerInterval)
    , clock_(clock ? std::move(clock) : Clock(monotonicMs))
    , sink_(sink ? std::move(sink) : Sink([](const QString& line) { qCWarning(lcTethering).noquote() << line; }))
{
    // Starting one interval back makes the first admit() open a fresh window.
    windowStart_ = clock_() - intervalMs_;
}

void DropLog::setLimits(int intervalMs, int linesPerInterval)
{
    intervalMs_ = intervalMs;
    linesPerInterval_ = linesPerInterval;
}

DropLog::Entry* DropLog::admit(const QHostAddress& source, const QString& reason)
{
    const qint64 now = clock_();
    if (now - windowStart_ >= intervalMs_) {
        windowStart_ = now;
        linesInWindow_ = 0;
    }
    const QString key = source.toString() + QLatin1Char(' ') + reason;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= kMaxEntries)
            entries_.clear(); // only counts of suppressed lines are lost
        // A new entry also starts one interval back, so its first line passes the per-key check.
        it = entries_.insert(key, Entry{now - intervalMs_, 0});
    }
    // Example with a 1000 ms interval: a key last written at 4000 and asked again at 4600 is held,
    // since 600 < 1000. At 5000 it passes if the shared window has room.
    if (now - it->windowStart < intervalMs_ || linesInWindow_ >= linesPerInterval_) {
        ++it->suppressed;
        // The overall count grows only for lines the shared cap held, even when the per-key limit
        // held them too.
        if (linesInWindow_ >= linesPerInterval_)
            ++suppressedInAll_;
        return nullptr;
    }
    it->windowStart = now;
    return &*it;
}

void DropLog::write(Entry& entry, QString line)
{
    if (entry.suppressed > 0)
        line += QStringLiteral(" (%1 more from this sender since the last line)").arg(entry.suppressed);
    if (suppressedInAll_ > 0)
        line += QStringLiteral(" (%1 lines held back in all)").arg(suppressedInAll_);
    // Both counts restart after each line, so each total covers only the time since the last line
    // written.
    entry.suppressed = 0;
    suppressedInAll_ = 0;
    ++linesInWindow_;
    sink_(line);
}

void DropLog::drop(const QHostAddress& source, const QString& reason, const QString& detail)
{
    const QString shownReason = peerText(reason);
    Entry* entry = admit(source, shownReason);
    if (!entry)
        return;
    QString line = QStringLiteral("Dropped input from %1 - %2").arg(source.toString(), shownReason);
    if (!detail.isEmpty())
        line += QStringLiteral(": ") + peerText(detail);
    write(*entry, std::move(line));
}

void DropLog::note(const QHostAddress& source, const QString& reason, const QString& line)
{
    if (Entry* entry = admit(source, reason))
        write(*entry, line);
}

} // namespace tethering
