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
    EXPECT_GE(timer.elapsed(), 140);
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST(PumpingWait, ZeroReturnsAtOnce)
{
    QElapsedTimer timer;
    timer.start();
    platform::pumpingWait(0);
    EXPECT_LT(timer.elapsed(), 50);
}
