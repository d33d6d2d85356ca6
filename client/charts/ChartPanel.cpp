#include "charts/ChartPanel.h"

#include <QApplication>
#include <QChart>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLegend>

namespace {

constexpr int Margin = 4;
constexpr int MinPlotWidth = 200;

} // namespace

TChartPanel::TChartPanel(QChart* chart, QWidget* parent)
    : QChartView(chart, parent)
{
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins(Margin, Margin, Margin, Margin));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignRight);
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(minimumSizeHint());
}

void TChartPanel::resizeEvent(QResizeEvent* event)
{
    QChartView::resizeEvent(event);
    setMinimumSize(minimumSizeHint());
}

QSize TChartPanel::minimumSizeHint() const
{
    // Above the plot the title, below it a line of labels and the axis
    // title, each with the chart's spacing; beside it the labels and title
    // of the left axis and the legend.
    const QFontMetrics title(chart()->titleFont());
    const QFontMetrics labels(QApplication::font());
    const int lines = title.height() + 2 * labels.height();
    const int spacing = 2 * Margin + 6 * labels.height() / 2;
    const int legend = chart()->legend()->isVisible() ? labels.horizontalAdvance(QLatin1Char('M')) * 8 : 0;
    return {MinPlotWidth + 4 * labels.height() + legend, MinPlotHeight + lines + spacing};
}
