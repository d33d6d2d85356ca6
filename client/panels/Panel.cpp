/*
 * Default panel behaviour: every table and chart is declined, clearing and connection changes do
 * nothing, and Log writes only when the context carries a log callback.
 */
#include "panels/Panel.h"

TPanel::TPanel(const TPanelContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
}

bool TPanel::showTable(const QString&, const QString&) { return false; }

bool TPanel::showChart(const QString&, const charts::ChartDocument&) { return false; }

void TPanel::clearInstrumentViews() { }

void TPanel::setOnline(bool) { }

void TPanel::Log(const QString& line) const
{
    if (context_.log)
        context_.log(line);
}
