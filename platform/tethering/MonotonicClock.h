#pragma once

#include <QElapsedTimer>

namespace tethering {

// Milliseconds on a clock that never goes back, for the layer's expiries
// and intervals (tests give their own clock instead).
inline qint64 monotonicMs()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace tethering
