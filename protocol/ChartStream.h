#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <optional>

namespace charts {

// The chart streams the instrument server sends ("chartSignalAnalyser",
// "chartResultAnalyser"): a versioned JSON document, described in
// protocol/chart-stream-format.md. This is its model, writer and
// parser; the client loads its charts with parseChartStream.

inline constexpr char kChartFormatName[] = "instrument-chart";
inline constexpr int kChartFormatVersion = 1;

enum class SeriesKind { Line, Points, Bars };

struct ChartAxis {
    QString title;
    std::optional<double> minimum; // automatic when absent
    std::optional<double> maximum;

    friend bool operator==(const ChartAxis&, const ChartAxis&) = default;
};

struct ChartSeries {
    QString name;
    SeriesKind kind = SeriesKind::Line;
    QColor color = QColor(0, 0, 255);
    QList<QPointF> points;

    friend bool operator==(const ChartSeries&, const ChartSeries&) = default;
};

struct ChartDocument {
    QString title;
    ChartAxis bottomAxis;
    ChartAxis leftAxis;
    QList<ChartSeries> series;

    friend bool operator==(const ChartDocument&, const ChartDocument&) = default;
};

// Limits a parser applies, so that a stream cannot exhaust memory.
inline constexpr int kMaxSeries = 64;
inline constexpr int kMaxPointsPerSeries = 200000;
inline constexpr qsizetype kMaxChartStreamBytes = 64 * 1024 * 1024;

QByteArray writeChartStream(const ChartDocument& chart);

// Reads a chart stream. A stream that is not such a document (not JSON,
// another format or version, missing or wrong fields, numbers that are not
// finite, beyond the limits) is refused with platform::Exception whose
// message starts with "Invalid chart stream: ".
ChartDocument parseChartStream(const QByteArray& bytes);

QString seriesKindName(SeriesKind kind);

} // namespace charts
