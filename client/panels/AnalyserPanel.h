#pragma once

#include "panels/Panel.h"

class TChartPanel;

// "Recent History" and "Result Trends": a chart that the server fills with
// the chart resource of the same name.
class TAnalyserPanel : public TPanel {
    Q_OBJECT
public:
    // `chartName` names the chart and the resource it shows.
    TAnalyserPanel(const TPanelContext& context, const QString& chartName);

    bool showChart(const QString& name, const charts::ChartDocument& chart) override;
    void clearInstrumentViews() override;

private:
    TChartPanel* chart_;
};
