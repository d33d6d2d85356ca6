#include "tethering/ReadPacer.h"

#include <QTimer>

namespace tethering {

ReadPacer::ReadPacer(qint64 bytesPerTurn, QObject* parent)
    : QObject(parent)
    , perTurn_(qMax<qint64>(bytesPerTurn, 1))
    , left_(perTurn_)
{
}

qint64 ReadPacer::grant(qint64 wanted, QObject* link, std::function<void()> resume)
{
    if (wanted <= 0)
        return 0;
    if (!turnEndQueued_) {
        // An event posted now is delivered on the loop's next pass, not
        // during this one: that is where this turn ends.
        turnEndQueued_ = true;
        QTimer::singleShot(0, this, &ReadPacer::nextTurn);
    }
    if (left_ == 0) {
        waiting_.append({link, std::move(resume)});
        return 0;
    }
    const qint64 granted = qMin(wanted, left_);
    left_ -= granted;
    return granted;
}

bool ReadPacer::spent(QObject* link, std::function<void()> resume)
{
    // Spent only by a grant, which has queued the turn's end.
    if (left_ > 0)
        return false;
    waiting_.append({link, std::move(resume)});
    return true;
}

void ReadPacer::nextTurn()
{
    turnEndQueued_ = false;
    left_ = perTurn_;
    const QList<Waiting> waiting = std::exchange(waiting_, {});
    for (const Waiting& w : waiting) {
        if (w.link)
            w.resume();
    }
}

} // namespace tethering
