#include "panels/AnalyserPanel.h"

#include "DesignControls.h"
#include "charts/ChartLoader.h"
#include "charts/ChartPanel.h"

#include <QChart>
#include <QVBoxLayout>

TAnalyserPanel::TAnalyserPanel(const TPanelContext& context, const QString& chartName)
    : TPanel(context)
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("TChart"));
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

void TAnalyserPanel::clearInstrumentViews() { clearChart(chart_->chart()); }
