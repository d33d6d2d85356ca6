#include "ClockText.h"
#include "Delay.h"

#include <QTimer>
#include <gtest/gtest.h>

TEST(SecondsToTimeStr, PadsHoursWithABlankAndMinutesAndSecondsWithZeros)
{
    const struct {
        int seconds;
        const char* text;
    } cases[] = {
        {0, " 0:00:00"},
        {45, " 0:00:45"},
        {3725, " 1:02:05"},
        {36000, "10:00:00"},
        {359999, "99:59:59"},
        {360000, "100:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsToTimeStr(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// The whole time is waited: a timer of the same length started just before
// the delay has fired when it returns (an order no busy machine changes).
TEST(FarlinkDelay, WaitsTheWholeTimeWhileEventsAreHandled)
{
    QObject scope;
    bool queuedCallRan = false;
    bool wholeTime = false;
    QTimer::singleShot(0, &scope, [&] { queuedCallRan = true; });
    QTimer::singleShot(300, Qt::PreciseTimer, &scope, [&] { wholeTime = true; });
    Delay(0, 300);
    EXPECT_TRUE(wholeTime);
    EXPECT_TRUE(queuedCallRan);
}
