/*
 * Waits by running a nested event loop that a single precise timer ends, so events are handled
 * while the caller stays blocked.
 */
#include "core/PumpingWait.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace platform {

void pumpingWait(int milliseconds, QEventLoop::ProcessEventsFlags flags)
{
    // A zero or negative wait returns at once, without entering a loop.
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(flags);
}

} // namespace platform
