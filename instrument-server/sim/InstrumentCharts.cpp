/*
 * Builds two demonstration chart documents for one instrument: a signal trace with its marked
 * peaks, and a series of results drawn between two fixed limit lines. Both are pure functions of
 * their arguments, so the same instrument and injection numbers always give the same chart.
 */
#include "sim/InstrumentCharts.h"

#include <cmath>

namespace sim {

charts::ChartDocument signalChart(int instrument, int injection)
{
    charts::ChartDocument chart;
    chart.title = QStringLiteral("Signal Analyser - Instrument %1").arg(instrument);
    chart.bottomAxis = {QStringLiteral("Time (min)"), 0.0, 30.0};
    chart.leftAxis = {QStringLiteral("Signal (mV)"), std::nullopt, std::nullopt};
    struct Peak {
        double at, height, width;
    };
    // The second peak's height follows the injection number modulo 5 (88 to 92 for non-negative
    // numbers), and the fourth drops by 4 per instrument: 57 for instrument 1, 53 for instrument
    // 2.
    const Peak peaks[] = {{3.2, 42.0, 0.10}, {7.9, 88.0 + injection % 5, 0.14}, {12.4, 25.0, 0.12},
        {18.6, 61.0 - instrument * 4, 0.18}, {24.1, 15.0, 0.20}};
    charts::ChartSeries signal{QStringLiteral("Channel 1"), charts::SeriesKind::Line, QColor(0x00, 0x00, 0xFF), {}};
    // i runs from 0 to 600 inclusive, so the trace has 601 samples, one every 0.05 min across the
    // 30-minute axis.
    for (int i = 0; i <= 600; ++i) {
        const double t = i * 0.05;
        // A baseline of 1.5 mV with a slow drift of 0.02 per minute, plus a ripple of 0.15 whose
        // phase shifts with the injection number.
        double y = 1.5 + 0.02 * t + 0.15 * std::sin(t * 3.1 + injection);
        for (const Peak& p : peaks)
            y += p.height * std::exp(-0.5 * std::pow((t - p.at) / p.width, 2));
        // Values are rounded to three decimals, so a sample of 43.5641 is stored as 43.564.
        signal.points << QPointF(t, std::round(y * 1000.0) / 1000.0);
    }
    charts::ChartSeries found{QStringLiteral("Peaks"), charts::SeriesKind::Points, QColor(0xFF, 0x00, 0x00), {}};
    for (const Peak& p : peaks)
        found.points << QPointF(p.at, p.height + 1.5 + 0.02 * p.at);
    chart.series << signal << found;
    return chart;
}

charts::ChartDocument resultChart(int instrument)
{
    charts::ChartDocument chart;
    chart.title = QStringLiteral("Result Analyser - Instrument %1").arg(instrument);
    chart.bottomAxis = {QStringLiteral("Sample"), 0.0, 25.0};
    chart.leftAxis = {QStringLiteral("Concentration"), 0.0, 25.0};
    charts::ChartSeries results{QStringLiteral("Results"), charts::SeriesKind::Points, QColor(0x00, 0x80, 0x00), {}};
    for (int i = 1; i <= 24; ++i)
        results.points << QPointF(i, std::round((10.0 + 5.0 * std::sin(0.7 * i + instrument)) * 100.0) / 100.0);
    charts::ChartSeries upper{QStringLiteral("Upper limit"), charts::SeriesKind::Line, QColor(0xFF, 0x00, 0x00),
        {QPointF(0, 16.0), QPointF(25, 16.0)}};
    charts::ChartSeries lower{QStringLiteral("Lower limit"), charts::SeriesKind::Line, QColor(0xFF, 0x80, 0x00),
        {QPointF(0, 4.0), QPointF(25, 4.0)}};
    chart.series << results << upper << lower;
    return chart;
}

} // namespace sim
