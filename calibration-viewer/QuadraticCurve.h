#pragma once

#include "SinglePrecision.h"

#include <QList>
#include <QPointF>

#include <algorithm>

namespace quorbit {

// The quadratic curves are drawn by walking x from 0 in steps of 0.01 (x
// held in single precision) until x passes the largest concentration.
//
// A single-precision x stops advancing by 0.01 at large values, and a chart
// cannot take millions of points, so the walk is bounded: up to a largest
// concentration of 1000 it takes the 0.01 steps (about 100,001 points);
// beyond that it takes 100,000 equal steps, x = i·(largest/100000), so the
// curve spans 0 to the largest concentration in 100,001 points and always ends.
constexpr int kCurveSteps = 100000;
constexpr float kLargestStepwiseConcentration = 1000.0f;
// A guard above the stepwise walk's own length, in case rounding drags it out.
constexpr int kMaxCurvePoints = kCurveSteps + 1000;

// Walks x from 0 to `largest` and adds (x, y(x)) for each step; the point at
// x = 0 is always added.
template <typename CurveY>
QList<QPointF> walkCurve(float largest, CurveY y)
{
    QList<QPointF> points;
    if (largest > kLargestStepwiseConcentration) {
        points.reserve(kCurveSteps + 1);
        const long double step = static_cast<long double>(largest) / kCurveSteps;
        for (int i = 0; i <= kCurveSteps; ++i) {
            const float x = i == kCurveSteps ? largest : toSingle(i * step);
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
