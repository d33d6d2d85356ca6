#include "core/PumpingWait.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

TEST(PumpingWait, HandlesEventsWhileWaiting)
{
    bool fired = false;
    QTimer::singleShot(20, [&] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    platform::pumpingWait(150);
    EXPECT_TRUE(fired);
    // The whole time is waited: a lower bound only, which a busy machine
    // cannot break.
    EXPECT_GE(timer.elapsed(), 140);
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
