#pragma once

#include <QChartView>

// A chart as a dock panel shows it: little space around the plot, the legend
// beside it, and a minimum size at which the plot keeps a readable height
// under its title and axis labels.
class TChartPanel : public QChartView {
    Q_OBJECT
public:
    // The least height of the plot area, in pixels.
    static constexpr int MinPlotHeight = 100;

    explicit TChartPanel(QChart* chart, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    // The chart view sets its minimum from the chart's on every resize; the
    // legible minimum is put back.
    void resizeEvent(QResizeEvent* event) override;
};
