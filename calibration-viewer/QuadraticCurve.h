#pragma once

#include "SinglePrecision.h"

#include <QList>
#include <QPointF>

#include <algorithm>

namespace quorbit {

// The quadratic curves are drawn by walking x from 0 in steps of 0.01 (x
// held in single precision) until x passes the largest concentration.
//
// A fixed step of 0.01 suits neither end of the range, so the walk takes
// equal steps in proportion to the largest concentration there:
//  - below a largest concentration of 3 (fewer than 300 steps of 0.01) it
//    takes 300 equal steps, so that a run of 0.008 still shows its curve;
//  - above 1000 a single-precision x stops advancing by 0.01 and a chart
//    cannot take millions of points, so it takes 100,000 equal steps.
// Either way the curve spans 0 to the largest concentration and always ends.
constexpr int kCurveSteps = 100000;
constexpr int kMinCurveSteps = 300;
constexpr float kLargestStepwiseConcentration = 1000.0f;
constexpr float kSmallestStepwiseConcentration = 3.0f;
// A guard above the stepwise walk's own length, in case rounding drags it out.
constexpr int kMaxCurvePoints = kCurveSteps + 1000;

// Walks x from 0 to `largest` and adds (x, y(x)) for each step; the point at
// x = 0 is always added.
template <typename CurveY> QList<QPointF> walkCurve(float largest, CurveY y)
{
    QList<QPointF> points;
    const bool small = largest > 0 && largest < kSmallestStepwiseConcentration;
    if (small || largest > kLargestStepwiseConcentration) {
        const int steps = small ? kMinCurveSteps : kCurveSteps;
        points.reserve(steps + 1);
        const long double step = static_cast<long double>(largest) / steps;
        for (int i = 0; i <= steps; ++i) {
            const float x = i == steps ? largest : toSingle(i * step);
            points.append(QPointF(x, y(x)));
        }
        return points;
    }
    points.reserve(qsizetype(std::max(0.0f, largest) * 100) + 2);
    float x = 0;
    do {
        points.append(QPointF(x, y(x)));
        // 0.01 is an extended constant; the sum is stored back in single.
        x = toSingle(x + 0.01L);
    } while (!(x > largest) && points.size() < kMaxCurvePoints);
    return points;
}

} // namespace quorbit
