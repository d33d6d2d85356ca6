/*
 * Fits a line or a quadratic to the included point rows of the grid, using single-precision values
 * and extended sums. `calibrate` counts the included rows and reads every fit row into samples. It
 * then builds the sums and the included points, picks the fit from the fit text, and computes
 * residuals and a correlation from the resulting slope and intercept. A step that gives a
 * non-finite value usually yields 0 rather than an error. Counting and reading share the row bound
 * from `endOfFitRows`, so the two always agree.
 */
#include "CalibrationFit.h"

#include "QuadraticCurve.h"
#include "SinglePrecision.h"
#include "core/FloatFormat.h"

#include <cmath>

namespace quorbit {

namespace {

// One fit row: its grid row, its X and Y rounded to single, and whether it counts in the sums.
// Excluded rows are still parsed.
struct Sample {
    int row;
    float x;
    float y;
    bool included;
};

// The sums of one calibration. Sx, Sy and SumSlopes are single running
// sums; the power and product sums are extended.
struct Sums {
    int n = 0;
    float sx = 0;
    float sy = 0;
    long double sxx = 0;
    long double sx3 = 0;
    long double sx4 = 0;
    long double sxy = 0;
    long double sx2y = 0;
    int m = 0;
    float sumSlopes = 0;
    float maxX = 0;
};

// One past the last row of the fit: the rows from 1 while the concentration
// cell is not empty. The count of included points and every pass over the
// points take these same rows, so that the points counted are the points read.
int endOfFitRows(const PointGrid& grid)
{
    // Example: with concentrations in rows 1 to 4 and row 5 empty, this returns 5. A gap ends the
    // fit rows even if later rows are filled.
    int row = kFirstPointRow;
    while (row <= kLastPointRow && !grid.cell(row, ColConcentration).isEmpty())
        ++row;
    return row;
}

// Reads the rows of the fit. False when a concentration or signal does not parse.
bool readSamples(const PointGrid& grid, int yColumn, const platform::FormatSettings& settings, QList<Sample>& samples)
{
    const int end = endOfFitRows(grid);
    for (int row = kFirstPointRow; row < end; ++row) {
        Sample sample{row, 0, 0, grid.isIncluded(row)};
        // An excluded row must still parse: one bad cell anywhere in the fit rows gives false,
        // with `samples` left partly filled.
        if (!parseConcentration(grid, row, sample.x, settings)
            || !parseSingle(grid.cell(row, yColumn), sample.y, settings))
            return false;
        samples.append(sample);
    }
    return true;
}

Sums sumIncluded(const QList<Sample>& samples, QList<QPointF>& points)
{
    Sums s;
    for (const Sample& p : samples) {
        if (!p.included)
            continue;
        points.append(QPointF(p.x, p.y));
        const long double x = p.x;
        const long double y = p.y;
        // x² is rounded to single once, then used both in Sxx and in Sx²y, so both sums see the
        // same squared value.
        const float x2 = toSingle(x * x);
        ++s.n;
        // Sx and Sy are rounded to single after every addition, so their last digits depend on the
        // order of the rows.
        s.sx = toSingle(s.sx + x);
        s.sy = toSingle(s.sy + y);
        s.sxx += x2;
        s.sx3 += toSingle(x * x * x);
        s.sxy += x * y;
        s.sx4 += toSingle(x * x * x * x);
        s.sx2y += static_cast<long double>(x2) * y;
        // Only positive X enter the slope average, which avoids dividing by zero. `maxX` starts at
        // 0, so with no positive X the average line ends at X 0.
        if (p.x > 0) {
            if (p.x > s.maxX)
                s.maxX = p.x;
            s.sumSlopes = toSingle(s.sumSlopes + y / x);
            ++s.m;
        }
    }
    return s;
}

struct Line {
    QList<QPointF> points;
    float slope = 0;
    float intercept = 0;
};

Line leastSquares(const Sums& s, const QList<QPointF>& points)
{
    if (points.isEmpty())
        return {};
    const long double n = s.n;
    const long double sx = s.sx;
    const long double sy = s.sy;
    // d = n·Sxx − Sx² is 0 when every included X is the same. A failed d, a0 or a1 sets both
    // coefficients to 0.
    const long double d = n * s.sxx - sx * sx;
    long double a0 = (sy * s.sxx - sx * s.sxy) / d;
    long double a1 = (n * s.sxy - sx * sy) / d;
    if (stepFailed(d) || stepFailed(a0) || stepFailed(a1))
        a0 = a1 = 0;

    // The line spans the smallest to the largest included X, each rounded to single.
    float smallest = static_cast<float>(points.front().x());
    float largest = smallest;
    for (const QPointF& p : points) {
        smallest = std::min(smallest, static_cast<float>(p.x()));
        largest = std::max(largest, static_cast<float>(p.x()));
    }
    Line line;
    line.points.append(QPointF(smallest, toSingle(a1 * smallest + a0)));
    line.points.append(QPointF(largest, toSingle(a1 * largest + a0)));

    // Slope and intercept come back from the drawn line's two points.
    const long double x0 = static_cast<float>(line.points[0].x());
    const long double y0 = static_cast<float>(line.points[0].y());
    const long double x1 = static_cast<float>(line.points[1].x());
    const long double y1 = static_cast<float>(line.points[1].y());
    // Slope and intercept are taken again from the two rounded end points, so the shown values
    // match the drawn line. If either of them fails, both keep their default of 0.
    const long double slope = (y1 - y0) / (x1 - x0);
    const long double intercept = y0 - (y1 - y0) * x0 / (x1 - x0);
    if (!stepFailed(slope) && !stepFailed(intercept)) {
        line.slope = toSingle(slope);
        line.intercept = toSingle(intercept);
    }
    // The drawn line starts on the signal axis.
    if (x0 != 0)
        line.points[0] = QPointF(0, line.intercept);
    return line;
}

Line equalWeightSlopeAverage(const Sums& s)
{
    Line line;
    // The mean of y/x over the included points with positive X. The line runs through the origin
    // to maxX, and its intercept stays 0.
    line.slope = toSingle(orZero(static_cast<long double>(s.sumSlopes) / s.m));
    line.points.append(QPointF(0, 0));
    line.points.append(QPointF(s.maxX, static_cast<double>(static_cast<long double>(s.maxX) * line.slope)));
    return line;
}

struct Quadratic {
    long double a = 0; // curvature
    long double b = 0; // slope
    long double c = 0; // intercept
};

// y = a·x² + b·x + c by the sums; each value whose computation fails is 0
// and is used as 0 by the values after it.
Quadratic quadraticCoefficients(const Sums& s)
{
    const long double n = s.n;
    const long double sx = s.sx;
    const long double sy = s.sy;
    // With c removed from the normal equations, these give a3 = a·a2 + b·a1 (first equation paired
    // with the second) and b3 = a·b2 + b·b1 (second paired with the third).
    const long double a1 = orZero(sx / n - s.sxx / sx);
    const long double a2 = orZero(s.sxx / n - s.sx3 / sx);
    const long double a3 = orZero(sy / n - s.sxy / sx);
    const long double b1 = orZero(s.sxx / sx - s.sx3 / s.sxx);
    const long double b2 = orZero(s.sx3 / sx - s.sx4 / s.sxx);
    const long double b3 = orZero(s.sxy / sx - s.sx2y / s.sxx);
    Quadratic q;
    // Dividing each equation by its b factor and subtracting removes b, which leaves a. Then b and
    // c follow by substituting back.
    q.a = orZero((a3 / a1 - b3 / b1) / (a2 / a1 - b2 / b1));
    q.b = orZero(b3 / b1 - q.a * b2 / b1);
    q.c = orZero(sy / n - q.b * sx / n - q.a * s.sxx / n);
    return q;
}

// The value rounded to single precision; a value that is not finite there
// becomes 0, in `value` too.
float finiteSingleOrZero(long double& value)
{
    const float single = toSingle(value);
    if (std::isfinite(single))
        return single;
    value = 0;
    return 0;
}

QList<QPointF> quadraticCurve(const Quadratic& q, float maxX)
{
    return walkCurve(maxX, [&q](float x) {
        const long double x2 = toSingle(static_cast<long double>(x) * x);
        return static_cast<double>(toSingle(q.a * x2 + q.b * x + q.c));
    });
}

QString fixedWidth(float value, const platform::FormatSettings& settings)
{
    // Width 11 with 5 decimals, the format of the slope, intercept and correlation boxes.
    return platform::formatFixedWidth(value, 11, 5, settings);
}

QString fixedFive(float value, const platform::FormatSettings& settings)
{
    return platform::floatToStrFixed(value, 20, 5, settings);
}

} // namespace

FitKind fitKindOf(const QString& fitText)
{
    // Lowercasing the text makes the comparison case-insensitive; for example, "QUADRATIC" gives
    // Quadratic.
    const QString text = fitText.toLower();
    if (text == QLatin1String("least squares"))
        return FitKind::LeastSquares;
    if (text == QLatin1String("equal weight slope average"))
        return FitKind::EqualWeightSlopeAverage;
    if (text == QLatin1String("quadratic"))
        return FitKind::Quadratic;
    return FitKind::None;
}

bool parseConcentration(const PointGrid& grid, int row, float& x, const platform::FormatSettings& settings)
{
    // A row's exact mass takes precedence over its cell text. The mass is rounded to single and
    // rejected if that overflows.
    const auto& exact = grid.exactMass(row);
    if (!exact)
        return parseSingle(grid.cell(row, ColConcentration), x, settings);
    const float single = toSingle(exact->value());
    if (!std::isfinite(single))
        return false;
    x = single;
    return true;
}

int signalColumnFor(const QString& modeText)
{
    // Any text other than "height" selects the area column, an empty mode box included.
    return modeText.toLower() == QLatin1String("height") ? ColPkHeight : ColPkArea;
}

int countIncludedPoints(const PointGrid& grid)
{
    int count = 0;
    const int end = endOfFitRows(grid);
    for (int row = kFirstPointRow; row < end; ++row)
        if (grid.isIncluded(row))
            ++count;
    return count;
}

FitResult calibrate(
    const PointGrid& grid, const QString& modeText, const QString& fitText, const platform::FormatSettings& settings)
{
    FitResult result;
    // With fewer than two included points nothing is parsed, so bad cells do not produce
    // IllegalData here.
    if (countIncludedPoints(grid) < 2)
        return result;

    QList<Sample> samples;
    if (!readSamples(grid, signalColumnFor(modeText), settings, samples)) {
        result.outcome = FitResult::Outcome::IllegalData;
        return result;
    }
    const Sums sums = sumIncluded(samples, result.points);
    if (sums.n < 2) {
        result.points.clear();
        return result;
    }
    result.outcome = FitResult::Outcome::Fitted;

    const FitKind kind = fitKindOf(fitText);
    switch (kind) {
    case FitKind::LeastSquares: {
        Line line = leastSquares(sums, result.points);
        result.line = std::move(line.points);
        result.slope = line.slope;
        result.intercept = line.intercept;
        break;
    }
    case FitKind::EqualWeightSlopeAverage: {
        Line line = equalWeightSlopeAverage(sums);
        result.line = std::move(line.points);
        result.slope = line.slope;
        break;
    }
    case FitKind::Quadratic: {
        // A coefficient beyond single precision is 0, as a slope or
        // intercept that is not finite is below, and the curve is drawn with
        // the coefficients as they are shown.
        Quadratic q = quadraticCoefficients(sums);
        result.curvature = finiteSingleOrZero(q.a);
        result.slope = finiteSingleOrZero(q.b);
        result.intercept = finiteSingleOrZero(q.c);
        result.line = quadraticCurve(q, sums.maxX);
        break;
    }
    case FitKind::None: break;
    }
    // An unknown fit text still gives Fitted, with residuals and correlation, but no line.
    result.lineComputed = kind != FitKind::None;
    if (!std::isfinite(result.slope))
        result.slope = 0;
    if (!std::isfinite(result.intercept))
        result.intercept = 0;
    result.slopeText = fixedWidth(result.slope, settings);
    result.interceptText = fixedWidth(result.intercept, settings);

    // Residuals and the correlation use the slope and intercept of every fit;
    // for the quadratic fit these are b and c.
    const long double n = sums.n;
    // The means come from the single-precision Sx and Sy. If either is not finite, both become 0.
    float xBar = toSingle(sums.sx / n);
    float yBar = toSingle(sums.sy / n);
    if (!std::isfinite(xBar) || !std::isfinite(yBar))
        xBar = yBar = 0;
    float spd = 0;
    float xd2 = 0;
    float yd2 = 0;
    for (const Sample& p : samples) {
        if (!p.included)
            continue;
        const long double x = p.x;
        const long double y = p.y;
        // The residual is the X that the line gives for this Y, minus the point's X. Example:
        // slope 2, intercept 1 and point (3, 8) give (8−1)/2 − 3 = 0.5, and a percent of 0.5/3·100
        // = 16.66667.
        float residual = toSingle(orZero((y - result.intercept) / result.slope - x));
        if (!std::isfinite(residual))
            residual = 0;
        float residualPercent = toSingle(orZero(residual / x * 100));
        if (!std::isfinite(residualPercent))
            residualPercent = 0;
        result.residuals.append({p.row, fixedFive(residualPercent, settings), fixedFive(residual, settings)});
        // The deviation sums are rounded to single after each row, like Sx and Sy.
        spd = toSingle(spd + (x - xBar) * (y - yBar));
        xd2 = toSingle(xd2 + (x - xBar) * (x - xBar));
        yd2 = toSingle(yd2 + (y - yBar) * (y - yBar));
    }
    // Pearson r of the included points. It does not depend on the chosen fit, and the quadratic
    // fit shows its curvature instead.
    const long double r = static_cast<long double>(spd)
        / (std::sqrt(static_cast<long double>(yd2)) * std::sqrt(static_cast<long double>(xd2)));
    result.correlation = toSingle(orZero(r));
    if (!std::isfinite(result.correlation))
        result.correlation = 0;

    switch (kind) {
    // An unknown fit leaves the optional empty, so the correlation box keeps its text.
    case FitKind::LeastSquares: result.correlationText = fixedWidth(result.correlation, settings); break;
    case FitKind::EqualWeightSlopeAverage: result.correlationText = QStringLiteral("0"); break;
    case FitKind::Quadratic: result.correlationText = fixedWidth(result.curvature, settings); break;
    case FitKind::None: break;
    }
    return result;
}

QList<QPointF> linearTrend(const QList<QPointF>& points)
{
    // Computed in plain double arithmetic, without the single rounding that `calibrate` uses.
    if (points.size() < 2)
        return {};
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    double smallest = points.front().x();
    double largest = smallest;
    for (const QPointF& p : points) {
        sx += p.x();
        sy += p.y();
        sxx += p.x() * p.x();
        sxy += p.x() * p.y();
        smallest = std::min(smallest, p.x());
        largest = std::max(largest, p.x());
    }
    const double n = double(points.size());
    const double d = n * sxx - sx * sx;
    // When all points share one X, d is 0, and no line is returned rather than a vertical one.
    if (d == 0 || !std::isfinite(d))
        return {};
    const double slope = (n * sxy - sx * sy) / d;
    const double intercept = (sy - slope * sx) / n;
    // Example: (1,2), (2,4) and (3,7) give slope 2.5 and intercept −2/3, so the line runs from (1,
    // 1.8333) to (3, 6.8333).
    return {QPointF(smallest, slope * smallest + intercept), QPointF(largest, slope * largest + intercept)};
}

} // namespace quorbit
