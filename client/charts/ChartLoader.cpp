/*
 * Builds Qt Charts objects on a given QChart from a parsed chart document. loadChart reads the x
 * and y bounds of every series first, then clears the chart and makes two value axes whose ranges
 * come from setRange. It then adds one series per document series through makeSeries and attaches
 * each to both axes. Bar series are drawn by barSeries as an area under an outline of rectangles.
 */
#include "charts/ChartLoader.h"

#include "ChartStream.h"

#include <QAbstractAxis>
#include <QAreaSeries>
#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>

namespace {

// Bars are drawn as filled rectangles down to zero, each 80 % of the closest
// spacing between two bars wide.
QAbstractSeries* barSeries(const charts::ChartSeries& source)
{
    // The copy is sorted by x, so neighbouring points give the gaps between bars and the outline
    // runs left to right.
    QList<QPointF> points = source.points;
    std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    // With x at 0, 2 and 3 the gaps are 2 then 1, so spacing ends at 1 and each bar is 0.8 wide,
    // the one at x=2 spanning 1.6 to 2.4; one point, or all points at one x, keeps the default 1.
    double spacing = 1.0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const double gap = points[i].x() - points[i - 1].x();
        if (gap > 0 && (i == 1 || gap < spacing))
            spacing = gap;
    }
    const double half = 0.4 * spacing;
    QList<QPointF> outline;
    outline.reserve(points.size() * 4);
    // Each point adds four corners: up from zero at its left edge, across its top, and down to
    // zero at its right edge, so a negative y draws the bar below the axis.
    for (const QPointF& p : points)
        outline << QPointF(p.x() - half, 0) << QPointF(p.x() - half, p.y()) << QPointF(p.x() + half, p.y())
                << QPointF(p.x() + half, 0);
    auto* upper = new QLineSeries;
    upper->replace(outline);
    auto* area = new QAreaSeries(upper);
    // The area series does not own its outline.
    upper->setParent(area);
    area->setColor(source.color);
    area->setBorderColor(source.color);
    return area;
}

QAbstractSeries* makeSeries(const charts::ChartSeries& source)
{
    QAbstractSeries* series = nullptr;
    switch (source.kind) {
    case charts::SeriesKind::Line: {
        auto* line = new QLineSeries;
        line->replace(source.points);
        line->setColor(source.color);
        series = line;
        break;
    }
    case charts::SeriesKind::Points: {
        auto* scatter = new QScatterSeries;
        scatter->replace(source.points);
        scatter->setColor(source.color);
        scatter->setBorderColor(source.color);
        scatter->setMarkerSize(7);
        series = scatter;
        break;
    }
    case charts::SeriesKind::Bars: series = barSeries(source); break;
    }
    series->setName(source.name);
    return series;
}

// The axis range: the document's bounds, or the data's where one is missing.
void setRange(QValueAxis* axis, const charts::ChartAxis& source, double dataMin, double dataMax)
{
    // Where low is not below high, each end moves out by 1: with every y at 3 the axis runs from 2
    // to 4, and with no points at all both ends are 0 and it runs from -1 to 1.
    double low = source.minimum.value_or(dataMin);
    double high = source.maximum.value_or(dataMax);
    if (!(low < high)) {
        low -= 1;
        high += 1;
    }
    axis->setRange(low, high);
}

} // namespace

void clearChart(QChart* chart)
{
    // removeAllSeries deletes the series, but removeAxis only detaches an axis, so each axis is
    // deleted here.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

void loadChartFromStream(QChart* chart, const QByteArray& stream)
{
    loadChart(chart, charts::parseChartStream(stream));
}

void loadChart(QChart* chart, const charts::ChartDocument& document)
{
    // The flag lets the first point seed all four bounds, so the zeros stay only when the document
    // holds no points.
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool any = false;
    for (const charts::ChartSeries& s : document.series)
        for (const QPointF& p : s.points) {
            if (!any) {
                xMin = xMax = p.x();
                yMin = yMax = p.y();
                any = true;
            }
            xMin = std::min(xMin, p.x());
            xMax = std::max(xMax, p.x());
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
    // Bars rise from zero, so zero is kept inside the y range: bars with y from 2 to 5 give a
    // range from 0 to 5.
    for (const charts::ChartSeries& s : document.series)
        if (s.kind == charts::SeriesKind::Bars && !s.points.isEmpty()) {
            yMin = std::min(yMin, 0.0);
            yMax = std::max(yMax, 0.0);
        }

    // Clearing comes after the bounds are read, and the old axes are gone before the new pair is
    // added.
    clearChart(chart);
    chart->setTitle(document.title);
    auto* bottom = new QValueAxis;
    bottom->setTitleText(document.bottomAxis.title);
    setRange(bottom, document.bottomAxis, xMin, xMax);
    auto* left = new QValueAxis;
    left->setTitleText(document.leftAxis.title);
    setRange(left, document.leftAxis, yMin, yMax);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    for (const charts::ChartSeries& source : document.series) {
        QAbstractSeries* series = makeSeries(source);
        chart->addSeries(series);
        series->attachAxis(bottom);
        series->attachAxis(left);
    }
    chart->update();
}
