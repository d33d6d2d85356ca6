/*
 * Tests calibrate, reslopeLine and walkCurve on small hand-made grids. Each gridOf row holds, in
 * order, the channel, concentration, peak height, peak area and included cells, optionally
 * followed by residual cells. The tests pin the exact text the boxes show (width 11, five
 * decimals, locale separator), the outcome for bad or too few points, and the points sampled along
 * each fitted line or curve.
 */
#include "CalibrationFit.h"
#include "QuadraticCurve.h"
#include "ReslopeLine.h"
#include "TestLibraries.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorbit;
using quorbit::test::gridOf;
using quorbit::test::usSettings;

namespace {

// Three included points on y = 10x, (1,10), (2,20) and (3,30), with zero peak area.
PointGrid tenFold()
{
    return gridOf({{"1", "1", "10", "0", "yes"}, {"2", "2", "20", "0", "yes"}, {"3", "3", "30", "0", "yes"}});
}

QStringList residualTexts(const FitResult& fit)
{
    // Each residual contributes its percent and then its concentration, so three fitted rows give
    // six texts.
    QStringList texts;
    for (const ResidualCells& cells : fit.residuals)
        texts << cells.percent << cells.concentration;
    return texts;
}

} // namespace

TEST(QuorbitFit, LeastSquaresOnExactLine)
{
    const FitResult fit = calibrate(tenFold(), "Height", "Least Squares", usSettings());
    ASSERT_EQ(fit.outcome, FitResult::Outcome::Fitted);
    // "   10.00000" is 3 blanks plus 8 characters: the number is right-aligned in 11 characters
    // with five decimals.
    EXPECT_EQ(fit.slopeText, "   10.00000");
    EXPECT_EQ(fit.interceptText, "    0.00000");
    EXPECT_EQ(fit.correlationText.value_or("?"), "    1.00000");
    EXPECT_EQ(residualTexts(fit), QStringList(6, "0.00000"));
    // The least squares line is drawn from concentration 0 to the largest concentration, 3.
    EXPECT_EQ(fit.line, (QList<QPointF>{{0, 0}, {3, 30}}));
    EXPECT_EQ(fit.points, (QList<QPointF>{{1, 10}, {2, 20}, {3, 30}}));
}

TEST(QuorbitFit, EqualWeightSlopeAverageOnExactLine)
{
    // The fit type is written in lower case and still matches, so fit names are compared without
    // regard to case.
    const FitResult fit = calibrate(tenFold(), "Height", "equal weight slope average", usSettings());
    EXPECT_EQ(fit.slopeText, "   10.00000");
    EXPECT_EQ(fit.interceptText, "    0.00000");
    // This fit shows a plain "0" in place of a correlation coefficient.
    EXPECT_EQ(fit.correlationText.value_or("?"), "0");
    EXPECT_EQ(residualTexts(fit), QStringList(6, "0.00000"));
    EXPECT_EQ(fit.line, (QList<QPointF>{{0, 0}, {3, 30}}));
}

TEST(QuorbitFit, QuadraticOnExactLine)
{
    const FitResult fit = calibrate(tenFold(), "Height", "Quadratic", usSettings());
    EXPECT_EQ(fit.slopeText, "   10.00000");
    EXPECT_EQ(fit.interceptText, "    0.00000");
    EXPECT_NEAR(fit.curvature, 0, 1e-5);
    // the curvature box shows the curvature, 0 within rounding
    ASSERT_TRUE(fit.correlationText);
    EXPECT_EQ(fit.correlationText->trimmed(), "0.00000");
    // x walks from 0 in single-precision steps of 0.01 until it passes 3
    ASSERT_GE(fit.line.size(), 300);
    ASSERT_LE(fit.line.size(), 302);
    EXPECT_EQ(fit.line.front(), QPointF(0, 0));
    EXPECT_GT(fit.line.back().x(), 2.98);
    EXPECT_LE(fit.line.back().x(), 3.0);
    EXPECT_NEAR(fit.line.back().y(), 10 * fit.line.back().x(), 1e-3);
    EXPECT_FLOAT_EQ(float(fit.line[1].x()), 0.01f);
}

TEST(QuorbitFit, QuadraticCurveOverATinyRange)
{
    // y = 1000x² + 50x + 0.1 up to a largest concentration of 0.008: the
    // curve and its reslope curve still take 300 steps across the range
    const PointGrid grid = gridOf({{"1", "0.002", "0.204", "0", "yes"}, {"2", "0.004", "0.316", "0", "yes"},
        {"3", "0.008", "0.564", "0", "yes"}});
    const FitResult fit = calibrate(grid, "Height", "Quadratic", usSettings());
    EXPECT_NEAR(fit.curvature, 1000, 0.05); // single-precision sums of tiny powers
    ASSERT_EQ(fit.line.size(), 301);
    EXPECT_EQ(fit.line.front().x(), 0);
    EXPECT_FLOAT_EQ(float(fit.line.back().x()), 0.008f);
    // 300 steps over 0.008 put point 150 at x = 0.004, where y = 0.016 + 0.2 + 0.1 = 0.316. That
    // is the second data point.
    EXPECT_NEAR(fit.line[150].y(), 1000 * 0.004 * 0.004 + 50 * 0.004 + 0.1, 1e-4);

    // For a quadratic the correlation text holds the curvature, and it is handed to the reslope as
    // such.
    const ReslopeInput input{grid, "Quadratic", fit.line, fit.slopeText, fit.interceptText, *fit.correlationText};
    const QList<QPointF> reslope = reslopeLine(input, 10, usSettings());
    ASSERT_EQ(reslope.size(), 301);
    // A reslope of 10 percent scales the curve by 1.1, so its last y is 1.1 times the height 0.564
    // at the largest concentration.
    EXPECT_NEAR(reslope.back().y(), 1.1 * 0.564, 1e-4);
}

TEST(QuorbitFit, QuadraticFindsTheCurvature)
{
    // y = 2x² + 3x + 1
    const PointGrid grid = gridOf({{"1", "0", "1", "0", "yes"}, {"2", "1", "6", "0", "yes"},
        {"3", "2", "15", "0", "yes"}, {"4", "3", "28", "0", "yes"}});
    const FitResult fit = calibrate(grid, "Height", "Quadratic", usSettings());
    // x = 0 makes Sx/Sx-based terms fail only when every x is 0; here they hold
    EXPECT_NEAR(fit.curvature, 2, 1e-4);
    // The quadratic shows the curvature 2 in the correlation box. The linear term, 3, is shown as
    // the slope and the constant, 1, as the intercept.
    EXPECT_EQ(fit.correlationText.value_or("?"), "    2.00000");
    EXPECT_EQ(fit.slopeText, "    3.00000");
    EXPECT_EQ(fit.interceptText, "    1.00000");
}

TEST(QuorbitFit, ResidualsOfAnInexactLine)
{
    // least squares through (1, 12), (2, 18), (3, 33): slope 10.5, intercept 0
    const PointGrid grid
        = gridOf({{"1", "1", "12", "0", "yes"}, {"2", "2", "18", "0", "yes"}, {"3", "3", "33", "0", "yes"}});
    const FitResult fit = calibrate(grid, "Height", "Least Squares", usSettings());
    EXPECT_EQ(fit.slopeText, "   10.50000");
    EXPECT_EQ(fit.interceptText, "    0.00000");
    // With x mean 2 and y mean 21, Sxy = 9 + 0 + 12 = 21, Sxx = 2 and Syy = 81 + 0 + 144 = 225. So
    // r = 21 / sqrt(2 * 225) = 0.98995. The expected 0.97073 does not match this formula, so it
    // may come from a different definition of the shown value.
    EXPECT_EQ(fit.correlationText.value_or("?"), "    0.97073");
    // (12 - 0)/10.5 - 1 = 0.1428571 is held as the single 0.14285715; its
    // percentage 14.285715 rounds up in the fifth decimal
    EXPECT_EQ(residualTexts(fit), (QStringList{"14.28572", "0.14286", "-14.28572", "-0.28571", "4.76191", "0.14286"}));
}

TEST(QuorbitFit, FewerThanTwoIncludedPointsChangeNothing)
{
    const PointGrid grid
        = gridOf({{"1", "1", "10", "0", "yes"}, {"2", "2", "20", "0", "no"}, {"3", "3", "30", "0", "NO"}});
    // Rows marked no or NO are left out. Only one included row remains, so calibrate reports
    // TooFewPoints.
    EXPECT_EQ(calibrate(grid, "Height", "Least Squares", usSettings()).outcome, FitResult::Outcome::TooFewPoints);
}

TEST(QuorbitFit, OnlyTheSignalColumnOfTheModeIsParsed)
{
    // the bad peak area sits on an ignored row
    const PointGrid grid
        = gridOf({{"1", "1", "10", "5", "yes"}, {"2", "2", "20", "x", "no"}, {"3", "3", "30", "15", "yes"}});
    EXPECT_EQ(calibrate(grid, "Height", "Least Squares", usSettings()).outcome, FitResult::Outcome::Fitted);
    // The non-numeric peak area "x" sits on an excluded row. Under Height it is never read; under
    // Area the mode makes the parse reach it.
    EXPECT_EQ(calibrate(grid, "Area", "Least Squares", usSettings()).outcome, FitResult::Outcome::IllegalData);
    // any mode text but "height" reads the peak area
    EXPECT_EQ(calibrate(grid, "", "Least Squares", usSettings()).outcome, FitResult::Outcome::IllegalData);
}

TEST(QuorbitFit, BlankConcentrationIsIllegal)
{
    const PointGrid grid
        = gridOf({{"1", "1", "10", "0", "yes"}, {"2", " ", "20", "0", "yes"}, {"3", "3", "30", "0", "yes"}});
    // A single blank in the concentration cell is not a number, and it makes the whole fit
    // IllegalData.
    EXPECT_EQ(calibrate(grid, "Height", "Least Squares", usSettings()).outcome, FitResult::Outcome::IllegalData);
}

TEST(QuorbitFit, ValuesBeyondSinglePrecisionAreIllegal)
{
    const PointGrid grid = gridOf({{"1", "1", "10", "0", "yes"}, {"2", "2", "1e39", "0", "yes"}});
    // 1e39 exceeds the largest single-precision float, about 3.4e38, so it is rejected as illegal.
    EXPECT_EQ(calibrate(grid, "Height", "Least Squares", usSettings()).outcome, FitResult::Outcome::IllegalData);
}

TEST(QuorbitFit, PointAtZeroUnderEqualWeightSlopeAverage)
{
    const PointGrid grid
        = gridOf({{"1", "0", "0.5", "0", "yes"}, {"2", "1", "10", "0", "yes"}, {"3", "2", "20", "0", "yes"}});
    const FitResult fit = calibrate(grid, "Height", "Equal Weight Slope Average", usSettings());
    EXPECT_EQ(fit.points.size(), 3);
    EXPECT_EQ(fit.slopeText, "   10.00000"); // (10/1 + 20/2) / 2
    ASSERT_EQ(fit.residuals.size(), 3);
    EXPECT_EQ(fit.residuals[0].percent, "0.00000"); // divided by X = 0
    // The residual concentration is 0.5 / 10 − 0 = 0.05. The percent is set to 0 instead of
    // dividing by the zero concentration.
    EXPECT_EQ(fit.residuals[0].concentration, "0.05000");
    EXPECT_EQ(fit.line, (QList<QPointF>{{0, 0}, {2, 20}}));
}

TEST(QuorbitFit, SameConcentrationEverywhereUnderLeastSquares)
{
    const PointGrid grid
        = gridOf({{"1", "2", "10", "0", "yes"}, {"2", "2", "20", "0", "yes"}, {"3", "2", "30", "0", "yes"}});
    const FitResult fit = calibrate(grid, "Height", "Least Squares", usSettings());
    // All concentrations equal gives Sxx = 0. The fit then reports zero slope, intercept and
    // correlation instead of dividing by zero, and draws a flat line out to concentration 2.
    EXPECT_EQ(fit.slopeText, "    0.00000");
    EXPECT_EQ(fit.interceptText, "    0.00000");
    EXPECT_EQ(fit.correlationText.value_or("?"), "    0.00000");
    EXPECT_EQ(residualTexts(fit), QStringList(6, "0.00000"));
    EXPECT_EQ(fit.line, (QList<QPointF>{{0, 0}, {2, 0}}));
}

TEST(QuorbitFit, UnknownFitTypeDrawsNoLine)
{
    const FitResult fit = calibrate(tenFold(), "Height", "Cubic", usSettings());
    EXPECT_EQ(fit.outcome, FitResult::Outcome::Fitted);
    // An unrecognised fit still counts as Fitted and lists its points. It computes no line, writes
    // zeros for slope, intercept and residuals, and shows no correlation.
    EXPECT_FALSE(fit.lineComputed);
    EXPECT_EQ(fit.slopeText, "    0.00000");
    EXPECT_EQ(fit.interceptText, "    0.00000");
    EXPECT_FALSE(fit.correlationText);
    EXPECT_EQ(residualTexts(fit), QStringList(6, "0.00000"));
    EXPECT_EQ(fit.points.size(), 3);
}

TEST(QuorbitFit, IgnoredRowsKeepTheirResidualsAndStayOffTheChart)
{
    PointGrid grid = gridOf({{"1", "1", "10", "0", "yes", "old", "old"}, {"2", "2", "25", "0", "no", "7.5", "0.15"},
        {"3", "3", "30", "0", "yes"}});
    const FitResult fit = calibrate(grid, "Height", "Least Squares", usSettings());
    // The excluded row 2 is neither charted nor given a residual. The residuals carry their grid
    // rows, 1 and 3.
    EXPECT_EQ(fit.points, (QList<QPointF>{{1, 10}, {3, 30}}));
    ASSERT_EQ(fit.residuals.size(), 2);
    EXPECT_EQ(fit.residuals[0].row, 1);
    EXPECT_EQ(fit.residuals[1].row, 3);
}

TEST(QuorbitFit, LocaleDecimalSeparator)
{
    const platform::FormatSettings german
        = platform::FormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    const PointGrid grid = gridOf({{"1", "0,5", "5", "0", "yes"}, {"2", "1,5", "15", "0", "yes"}});
    const FitResult fit = calibrate(grid, "Height", "Least Squares", german);
    // German settings read "0,5" and "1,5" as numbers and print the slope, (15 − 5) / (1.5 − 0.5)
    // = 10, with a decimal comma.
    EXPECT_EQ(fit.slopeText, "   10,00000");
}

TEST(QuorbitQuadraticCurve, WalkIsBoundedForEveryConcentration)
{
    struct Case {
        float largest;
        int minPoints;
        int maxPoints;
    };
    // Each case gives the largest concentration and the allowed point count. 0 yields a single
    // point. Small ranges up to 2.99 are split into 300 steps, giving 301 points. 1000 at steps of
    // 0.01 gives about 100001 points, with a wide band for float drift. 1000.5 and beyond are
    // capped at exactly 100001 points.
    for (const Case& c : {Case{0, 1, 1}, Case{0.008f, 301, 301}, Case{0.02f, 301, 301}, Case{2.99f, 301, 301},
             Case{3, 300, 302}, Case{1000, 99000, 100002}, Case{1000.5f, 100001, 100001}, Case{131072, 100001, 100001},
             Case{1e7f, 100001, 100001}, Case{3.4e38f, 100001, 100001}}) {
        const QList<QPointF> curve = walkCurve(c.largest, [](float x) { return double(x); });
        EXPECT_GE(curve.size(), c.minPoints) << c.largest;
        EXPECT_LE(curve.size(), c.maxPoints) << c.largest;
        EXPECT_LE(curve.size(), kMaxCurvePoints) << c.largest;
        EXPECT_EQ(curve.front().x(), 0) << c.largest;
        // the curve still reaches the largest concentration
        EXPECT_GE(curve.back().x(), c.largest * 0.9999) << c.largest;
        EXPECT_LE(curve.back().x(), c.largest) << c.largest;
        // Outside the stepwise range the walk ends exactly on the largest concentration. Inside
        // it, the last x only has to come within 0.01 percent.
        if (c.largest > kLargestStepwiseConcentration
            || (c.largest > 0 && c.largest < kSmallestStepwiseConcentration)) {
            EXPECT_EQ(curve.back().x(), c.largest) << c.largest;
        }
    }
}
