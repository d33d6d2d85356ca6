/*
 * Checks reslopeLine, which raises a fit's line or curve by a reslope percentage, and reslopeText,
 * which formats that percentage for its box. Each ReslopeInput carries the grid, the fit type
 * name, the fitted line's points and three coefficient texts that only the quadratic fit reads.
 */
#include "ReslopeLine.h"
#include "TestLibraries.h"

#include <gtest/gtest.h>

using namespace quorbit;
using quorbit::test::gridOf;
using quorbit::test::usSettings;

namespace {

// Counts must match first; then EXPECT_DOUBLE_EQ compares each coordinate within a few units in
// the last place.
void expectPoints(const QList<QPointF>& actual, const QList<QPointF>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_DOUBLE_EQ(actual[i].x(), expected[i].x()) << i;
        EXPECT_DOUBLE_EQ(actual[i].y(), expected[i].y()) << i;
    }
}

} // namespace

TEST(QuorbitReslope, RaisesTheLeastSquaresLine)
{
    const PointGrid grid = gridOf({{"1", "1", "4", "0", "yes"}, {"2", "5", "12", "0", "yes"}});
    const ReslopeInput input{grid, "Least Squares", {{0, 2}, {5, 12}}, {}, {}, {}};
    // +10% multiplies each y by 1.1, so 2 → 2.2 and 12 → 13.2; −10% multiplies by 0.9, so 12 →
    // 10.8.
    expectPoints(reslopeLine(input, 10, usSettings()), {{0, 2.2}, {5, 13.2}});
    expectPoints(reslopeLine(input, -10, usSettings()), {{0, 1.8}, {5, 10.8}});
}

TEST(QuorbitReslope, EqualWeightSlopeAverageStartsWithTheOrigin)
{
    const PointGrid grid = gridOf({{"1", "1", "10", "0", "yes"}, {"2", "3", "30", "0", "yes"}});
    const ReslopeInput input{grid, "Equal Weight Slope Average", {{0, 0}, {3, 30}}, {}, {}, {}};
    // The origin is put before the line's own points, so a line that already starts there gives it
    // twice.
    expectPoints(reslopeLine(input, 10, usSettings()), {{0, 0}, {0, 0}, {3, 33}});
    // after a fit that stopped on bad data the line is empty: only the origin remains
    const ReslopeInput empty{grid, "Equal Weight Slope Average", {}, {}, {}, {}};
    expectPoints(reslopeLine(empty, 10, usSettings()), {{0, 0}});
}

TEST(QuorbitReslope, QuadraticUsesTheShownCoefficientsUpToTheLargestConcentration)
{
    // the ignored point has the largest concentration: the curve runs to it
    const PointGrid grid
        = gridOf({{"1", "1", "10", "0", "yes"}, {"2", "2", "20", "0", "yes"}, {"3", "4", "40", "0", "no"}});
    // The lowercase name still selects the quadratic. The texts give y = 0.5x² + 10x + 1, so at x
    // = 0 the raised curve is 1.1 × 1 = 1.1.
    const ReslopeInput input{grid, "quadratic", {}, "   10.00000", "    1.00000", "    0.50000"};
    const QList<QPointF> curve = reslopeLine(input, 10, usSettings());
    // About 400 samples from 0 up to the largest concentration, 4.
    ASSERT_GE(curve.size(), 400);
    ASSERT_LE(curve.size(), 402);
    EXPECT_DOUBLE_EQ(curve.front().y(), 1.1);
    const double x = curve.back().x();
    EXPECT_GT(x, 3.98);
    EXPECT_NEAR(curve.back().y(), 1.1 * (0.5 * x * x + 10 * x + 1), 1e-4);
}

TEST(QuorbitReslope, UnknownFitDrawsNothing)
{
    const PointGrid grid = gridOf({{"1", "1", "10", "0", "yes"}});
    const ReslopeInput input{grid, "Cubic", {{0, 0}, {1, 10}}, {}, {}, {}};
    EXPECT_TRUE(reslopeLine(input, 10, usSettings()).isEmpty());
}

TEST(QuorbitReslope, BoxText)
{
    // Right-aligned in eleven characters, with two decimals.
    EXPECT_EQ(reslopeText(10, usSettings()), "      10.00");
    EXPECT_EQ(reslopeText(2.5f, usSettings()), "       2.50");
    EXPECT_EQ(reslopeText(-3, usSettings()), "      -3.00");
}
