/*
 * Builds the reslope line, which is the fitted line with each signal raised by a percentage, and
 * the text for the reslope box. Least-squares and equal-weight fits reuse the chart's fitted
 * points. The equal-weight fit also starts from the origin. A quadratic fit is evaluated again
 * from its shown coefficients along walkCurve, up to the largest concentration that parses.
 */
#include "ReslopeLine.h"

#include "CalibrationFit.h"
#include "QuadraticCurve.h"
#include "SinglePrecision.h"
#include "core/FloatFormat.h"

namespace quorbit {

namespace {

// The percentage is added in long double. For example, y = 40 at 5 percent gives 40 × 0.05 + 40 =
// 42.
double raised(long double y, float percent) { return static_cast<double>(y * (percent / 100.0L) + y); }

// Reads rows until the last point row or the first blank concentration cell. Rows that do not
// parse are skipped, and a grid with no positive concentration gives 0.
float largestConcentration(const PointGrid& grid, const platform::FormatSettings& settings)
{
    float largest = 0;
    for (int row = kFirstPointRow; row <= kLastPointRow && !grid.cell(row, ColConcentration).isEmpty(); ++row) {
        float x = 0;
        if (parseConcentration(grid, row, x, settings))
            largest = std::max(largest, x);
    }
    return largest;
}

} // namespace

QList<QPointF> reslopeLine(const ReslopeInput& input, float reslopePercent, const platform::FormatSettings& settings)
{
    QList<QPointF> line;
    switch (fitKindOf(input.fitText)) {
    // The origin goes in first, then the case falls through so every fitted point is raised as for
    // least squares.
    case FitKind::EqualWeightSlopeAverage: line.append(QPointF(0, 0)); [[fallthrough]];
    case FitKind::LeastSquares:
        for (const QPointF& p : input.fittedLine)
            line.append(QPointF(p.x(), raised(p.y(), reslopePercent)));
        break;
    case FitKind::Quadratic: {
        // A coefficient box whose text does not parse counts as 0.
        const long double b = parseSingleOrZero(input.slopeText, settings);
        const long double c = parseSingleOrZero(input.interceptText, settings);
        const long double a = parseSingleOrZero(input.curvatureText, settings);
        line = walkCurve(largestConcentration(input.grid, settings), [&](float x) {
            // The polynomial is rounded to single precision before it is raised, as a stored
            // signal would be.
            const long double y = toSingle(a * x * x + b * x + c);
            return raised(y, reslopePercent);
        });
        break;
    }
    // Any other fit text gives an empty line.
    case FitKind::None: break;
    }
    return line;
}

QString reslopeText(float reslopePercent, const platform::FormatSettings& settings)
{
    return platform::formatFixedWidth(reslopePercent, 11, 2, settings);
}

} // namespace quorbit
