#pragma once

#include "CalibrationDisplay.h"

#include <QString>

class QChart;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace quorbit {

// A Qt chart laid out as the calibration chart: 2-D, no legend, a title,
// "Signal" on the left axis, the point, line and reslope series, and the
// points' X labels; the axes leave a margin around the data. The main
// window and the report each hold one.
class PointLabels;

class CalibrationChartView {
public:
    explicit CalibrationChartView(const QString& title);
    ~CalibrationChartView();
    CalibrationChartView(const CalibrationChartView&) = delete;
    CalibrationChartView& operator=(const CalibrationChartView&) = delete;

    // The chart; ownership passes to whoever takes it (a chart view or a
    // scene) through `releaseChart`, else it is deleted with this object.
    QChart* chart() const { return chart_; }
    QChart* releaseChart();

    // Shows the data: each series takes its points in one replace, so a curve
    // of a hundred thousand points costs one layout and repaint, not one per
    // point; curves longer than the plot can show are drawn thinned.
    void show(const CalibrationChart& data);

    QScatterSeries* pointSeries() const { return points_; }
    QLineSeries* lineSeries() const { return line_; }
    QLineSeries* reslopeSeries() const { return reslope_; }
    QValueAxis* bottomAxis() const { return axisX_; }
    QValueAxis* leftAxis() const { return axisY_; }
    // The X labels of the points.
    PointLabels* pointLabels() const { return labels_; }

private:
    QChart* chart_;
    bool ownsChart_ = true;
    QScatterSeries* points_;
    QLineSeries* line_;
    QLineSeries* reslope_;
    QValueAxis* axisX_;
    QValueAxis* axisY_;
    PointLabels* labels_;
};

} // namespace quorbit
