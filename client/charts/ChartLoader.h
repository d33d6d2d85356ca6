#pragma once

#include "ChartStream.h"

#include <QByteArray>

class QChart;

// Loads a chart from the server's chart stream: its title, axes and series
// replace the chart's own. The stream is read whole before the chart is
// touched, so a stream that does not parse leaves the chart as it was; it is
// refused with platform::Exception ("Invalid chart stream: ...").
void loadChartFromStream(QChart* chart, const QByteArray& stream);

// The same from a chart read already.
void loadChart(QChart* chart, const charts::ChartDocument& document);

// Empties a chart: no series, no axes.
void clearChart(QChart* chart);
