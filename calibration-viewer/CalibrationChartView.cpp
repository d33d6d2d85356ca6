#include "CalibrationChartView.h"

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

void setRange(QValueAxis* axis, Range range)
{
    if (range.empty()) {
        axis->setRange(0, 1);
        return;
    }
    if (range.low == range.high) {
        const double pad = range.low == 0 ? 1 : std::fabs(range.low) * 0.1;
        range.low -= pad;
        range.high += pad;
    }
    axis->setRange(range.low, range.high);
    axis->applyNiceNumbers();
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
    points_->setPointLabelsFormat(QStringLiteral("@xPoint"));
    points_->setPointLabelsVisible(true);
    points_->setPointLabelsClipping(false);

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
    const QList<QPointF> line = drawable(data.line);
    const QList<QPointF> reslope = drawable(data.reslope);
    points_->replace(points);
    line_->replace(line);
    reslope_->replace(reslope);
    axisX_->setTitleText(data.bottomAxisTitle);

    Range xs, ys;
    for (const QList<QPointF>* series : {&points, &line, &reslope})
        for (const QPointF& p : *series) {
            xs.take(p.x());
            ys.take(p.y());
        }
    setRange(axisX_, xs);
    setRange(axisY_, ys);
}

} // namespace quorbit
