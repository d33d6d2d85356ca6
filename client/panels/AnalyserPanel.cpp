#include "panels/AnalyserPanel.h"

#include "DesignControls.h"
#include "charts/ChartLoader.h"
#include "charts/ChartPanel.h"

#include <QChart>
#include <QVBoxLayout>

namespace {

const QString DesignTitle = QStringLiteral("TChart");

} // namespace

TAnalyserPanel::TAnalyserPanel(const TPanelContext& context, const QString& chartName)
    : TPanel(context)
{
    auto* chart = new QChart;
    chart->setTitle(DesignTitle);
    chart->setTitleFont(verdana(11));
    chart_ = new TChartPanel(chart, this);
    chart_->setObjectName(chartName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(chart_);
}

bool TAnalyserPanel::showChart(const QString& name, const charts::ChartDocument& chart)
{
    if (name != chart_->objectName())
        return false;
    loadChart(chart_->chart(), chart);
    chart_->update();
    return true;
}

// Back to the chart as it was made: the title of a server's chart goes with
// its axes and series.
void TAnalyserPanel::clearInstrumentViews()
{
    clearChart(chart_->chart());
    chart_->chart()->setTitle(DesignTitle);
}
