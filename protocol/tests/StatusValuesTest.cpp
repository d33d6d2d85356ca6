// The status values both sides write and read.
#include "GreaterSplit.h"
#include "MethodTime.h"

#include <gtest/gtest.h>

TEST(StatusValues, SplittingAtGreaterGivesAtMostTwoParts)
{
    const struct {
        const char* text;
        QStringList parts;
    } cases[] = {
        {"", {}},
        {"itVantor", {"itVantor"}},
        {"itVantor>itOrvex", {"itVantor", "itOrvex"}},
        {"itVantor>", {"itVantor", ""}},
        {"itVantor>itOrvex>itLumet", {"itVantor", "itOrvex"}},
        {">x", {"", "x"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitAtGreater(QString::fromLatin1(c.text)), c.parts) << c.text;
        // Only two-part cases can be rebuilt, and not the one whose third part the split drops;
        // "itVantor>" joins back whole since its second part is empty.
        if (c.parts.size() == 2 && !QByteArray(c.text).contains("itLumet")) {
            EXPECT_EQ(joinAtGreater(c.parts), QString::fromLatin1(c.text));
        }
    }
}

TEST(StatusValues, MethodTimeNeedsTwoPartsAndAWholeNumber)
{
    auto parsed = parseMethodTime(QStringLiteral("120>Method A>step 2"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->seconds, 120);
    EXPECT_EQ(parsed->method, QStringLiteral("Method A"));
    parsed = parseMethodTime(QStringLiteral("-30>Idle"));
    ASSERT_TRUE(parsed);
    // A sign is accepted, so negative seconds parse.
    EXPECT_EQ(parsed->seconds, -30);
    // Writing then parsing keeps the method text.
    EXPECT_EQ(parseMethodTime(methodTimeText(95, QStringLiteral("Method B")))->method, QStringLiteral("Method B"));
    EXPECT_EQ(methodTimeText(95, QStringLiteral("Method B")), QStringLiteral("95>Method B"));
    // "120" has one part, "" none, "ten" and "1.5" are no whole number, and 99999999999 exceeds
    // int, so toInt fails.
    for (const char* bad : {"120", "", "ten>Idle", "1.5>Idle", "99999999999>Idle"})
        EXPECT_FALSE(parseMethodTime(QString::fromLatin1(bad))) << bad;

    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(secondsBetween(now.addSecs(-30), now), 30);
    // a lies 1999 ms after b, so msecsTo gives -1999; its absolute value divided by 1000 gives 1.
    EXPECT_EQ(secondsBetween(now.addMSecs(1999), now), 1);
}
