#include "core/PumpingWait.h"

#include <QTimer>
#include <gtest/gtest.h>

// The whole time is waited: a timer of the same length started just before
// the wait has fired when it returns (an order no busy machine changes).
TEST(PumpingWait, HandlesEventsWhileWaiting)
{
    QObject scope;
    bool fired = false;
    bool wholeTime = false;
    QTimer::singleShot(20, &scope, [&] { fired = true; });
    QTimer::singleShot(150, Qt::PreciseTimer, &scope, [&] { wholeTime = true; });
    platform::pumpingWait(150);
    EXPECT_TRUE(fired);
    EXPECT_TRUE(wholeTime);
}

// Nothing to wait for: the call returns before the event loop runs at all.
TEST(PumpingWait, ZeroReturnsAtOnce)
{
    for (const int milliseconds : {0, -5}) {
        QObject scope; // the call is dropped with it
        bool ran = false;
        QTimer::singleShot(0, &scope, [&] { ran = true; });
        platform::pumpingWait(milliseconds);
        EXPECT_FALSE(ran) << milliseconds;
    }
}
