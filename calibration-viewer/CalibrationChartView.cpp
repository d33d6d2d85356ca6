#include "CalibrationChartView.h"

#include "PointLabels.h"

#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include <cmath>
#include <limits>

namespace quorbit {

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// Points that a chart cannot place (an overflowed curve value) are left out.
QList<QPointF> drawable(const QList<QPointF>& points)
{
    for (const QPointF& p : points)
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            QList<QPointF> finite;
            for (const QPointF& q : points)
                if (std::isfinite(q.x()) && std::isfinite(q.y()))
                    finite.append(q);
            return finite;
        }
    return points;
}

// A long curve is drawn from a thinned copy: its points are cut into runs of
// consecutive points and each run keeps its first, lowest, highest and last
// point. With more runs than the plot has pixels across, the drawn line is the
// same, and laying out and painting a hundred thousand points no longer costs
// a tenth of a second on every refit.
constexpr qsizetype kThinningRuns = 2048;
constexpr qsizetype kThinningThreshold = 4 * kThinningRuns;

QList<QPointF> thinned(const QList<QPointF>& points)
{
    const qsizetype n = points.size();
    if (n <= kThinningThreshold)
        return points;
    QList<QPointF> kept;
    kept.reserve(4 * kThinningRuns);
    for (qsizetype run = 0; run < kThinningRuns; ++run) {
        const qsizetype first = run * n / kThinningRuns;
        const qsizetype last = (run + 1) * n / kThinningRuns - 1;
        qsizetype lowest = first, highest = first;
        for (qsizetype i = first + 1; i <= last; ++i) {
            if (points[i].y() < points[lowest].y())
                lowest = i;
            if (points[i].y() > points[highest].y())
                highest = i;
        }
        qsizetype keep[] = {first, std::min(lowest, highest), std::max(lowest, highest), last};
        for (qsizetype k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1])
                kept.append(points[keep[k]]);
    }
    return kept;
}

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void take(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool empty() const { return low > high; }
};

// A step of 1, 2 or 5 times a power of ten giving about five intervals.
double niceStep(double span)
{
    const double rough = span / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (rough <= factor * magnitude)
            return factor * magnitude;
    return 10 * magnitude;
}

// Room left around the data, as shares of its span: points at the ends of
// the range are drawn whole, and the top leaves room for the labels above
// the highest points.
struct Margins {
    double below;
    double above;
};
constexpr Margins kXMargins{0.05, 0.05};
constexpr Margins kYMargins{0.05, 0.12};

void setRange(QValueAxis* axis, Range range, Margins margins)
{
    if (range.empty()) {
        range.low = 0;
        range.high = 1;
    }
    if (range.low == range.high) {
        const double pad = range.low == 0 ? 1 : std::fabs(range.low) * 0.1;
        range.low -= pad;
        range.high += pad;
    }
    const double span = range.high - range.low;
    const double low = range.low - span * margins.below;
    const double high = range.high + span * margins.above;
    const double step = niceStep(span);
    if (!std::isfinite(step) || !std::isfinite(low) || !std::isfinite(high) || step <= 0) {
        axis->setTickType(QValueAxis::TicksFixed);
        axis->setRange(range.low, range.high);
        return;
    }
    // The ticks stay on round values from 0; the range ends between them.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setRange(low, high);
}

} // namespace

CalibrationChartView::CalibrationChartView(const QString& title)
    : chart_(new QChart)
    , points_(new QScatterSeries)
    , line_(new QLineSeries)
    , reslope_(new QLineSeries)
    , axisX_(new QValueAxis)
    , axisY_(new QValueAxis)
{
    chart_->setTitle(title);
    chart_->legend()->hide();
    chart_->setAnimationOptions(QChart::NoAnimation);

    points_->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    points_->setMarkerSize(7);
    points_->setColor(kRed);
    points_->setBorderColor(kRed);

    QPen linePen(kGreen);
    linePen.setWidth(1);
    line_->setPen(linePen);
    QPen reslopePen(kRed);
    reslopePen.setWidth(1);
    reslope_->setPen(reslopePen);

    chart_->addSeries(line_);
    chart_->addSeries(reslope_);
    chart_->addSeries(points_);

    axisX_->setTitleText(QStringLiteral("Concentration"));
    axisY_->setTitleText(QStringLiteral("Signal"));
    axisX_->setLabelFormat(QStringLiteral("%g"));
    axisY_->setLabelFormat(QStringLiteral("%g"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    for (QAbstractSeries* series : chart_->series()) {
        series->attachAxis(axisX_);
        series->attachAxis(axisY_);
    }
    labels_ = new PointLabels(chart_, points_);
}

CalibrationChartView::~CalibrationChartView()
{
    if (ownsChart_)
        delete chart_;
}

QChart* CalibrationChartView::releaseChart()
{
    ownsChart_ = false;
    return chart_;
}

void CalibrationChartView::show(const CalibrationChart& data)
{
    const QList<QPointF> points = drawable(data.points);
    const QList<QPointF> line = thinned(drawable(data.line));
    const QList<QPointF> reslope = thinned(drawable(data.reslope));

    // The axes are set first: every change of range lays all the points out
    // again, and a long curve should be laid out once.
    Range xs, ys;
    for (const QList<QPointF>* series : {&points, &line, &reslope})
        for (const QPointF& p : *series) {
            xs.take(p.x());
            ys.take(p.y());
        }
    points_->clear();
    line_->clear();
    reslope_->clear();
    axisX_->setTitleText(data.bottomAxisTitle);
    setRange(axisX_, xs, kXMargins);
    setRange(axisY_, ys, kYMargins);
    points_->replace(points);
    line_->replace(line);
    reslope_->replace(reslope);
    labels_->setPoints(points);
}

} // namespace quorbit
