#pragma once

#include "PointGrid.h"
#include "core/FormatSettings.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace quorbit {

enum class FitKind { LeastSquares, EqualWeightSlopeAverage, Quadratic, None };

// The fit named by the fit box text, compared without regard to letter case;
// any other text fits nothing.
FitKind fitKindOf(const QString& fitText);

// The column the fit reads its Y values from: "Pk Height" when the mode text
// is "height" in any letter case, "Pk Area" otherwise.
int signalColumnFor(const QString& modeText);

// The X value of a point row in single precision: the row's exact mass after
// a pg/ng switch, else its concentration cell parsed with the locale. False
// when it does not parse or is beyond the single range.
bool parseConcentration(const PointGrid& grid, int row, float& x, const platform::FormatSettings& settings);

// Number of included points among the rows of the fit: rows from 1 while the
// concentration cell is not empty, the rows every pass of the fit reads.
int countIncludedPoints(const PointGrid& grid);

struct ResidualCells {
    int row;
    QString percent;       // column 5
    QString concentration; // column 6
};

// The outcome of one calibration of the point grid.
struct FitResult {
    enum class Outcome {
        TooFewPoints, // fewer than 2 included points: nothing changes
        IllegalData,  // a concentration or signal does not parse
        Fitted,
    };
    Outcome outcome = Outcome::TooFewPoints;

    QList<QPointF> points; // the included points, in grid order
    // The fitted line or curve; only meaningful when `lineComputed`.
    QList<QPointF> line;
    bool lineComputed = false; // false for a fit text that is none of the three

    float slope = 0;
    float intercept = 0;
    float curvature = 0;
    float correlation = 0;
    QString slopeText;     // "%11.5f"
    QString interceptText; // "%11.5f"
    // The correlation box text; empty when the fit text is none of the three
    // and the box keeps what it shows.
    std::optional<QString> correlationText;
    QList<ResidualCells> residuals; // one per included row
};

// Fits the grid's points by the fit text and the mode text. Single values and
// extended sums as the calibration has always computed them, so the boxes
// show the same digits.
FitResult calibrate(
    const PointGrid& grid, const QString& modeText, const QString& fitText, const platform::FormatSettings& settings);

// The straight line a chart draws as the linear trend of a point series:
// least squares over the points, from the smallest to the largest X. Empty
// for fewer than 2 points or points that all share one X.
QList<QPointF> linearTrend(const QList<QPointF>& points);

} // namespace quorbit
