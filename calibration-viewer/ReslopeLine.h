#pragma once

#include "PointGrid.h"
#include "core/FormatSettings.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace quorbit {

// What the reslope line is drawn from: the fitted line as the chart holds
// it, the boxes' texts (the quadratic coefficients as shown), the grid and
// the fit text.
struct ReslopeInput {
    const PointGrid& grid;
    QString fitText;
    QList<QPointF> fittedLine;
    QString slopeText;     // b of the quadratic
    QString interceptText; // c
    QString curvatureText; // a
};

// The reslope line: the fitted line with each signal raised by R percent.
// For the quadratic fit the curve is walked again from the coefficients as
// shown, up to the largest concentration of every point row, ignored ones
// included. A fit text that is none of the three draws nothing.
QList<QPointF> reslopeLine(const ReslopeInput& input, float reslopePercent, const platform::FormatSettings& settings);

// The reslope box text for a percentage: "%11.2f".
QString reslopeText(float reslopePercent, const platform::FormatSettings& settings);

} // namespace quorbit
