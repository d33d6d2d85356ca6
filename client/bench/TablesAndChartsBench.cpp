// Times what a busy instrument costs the client: a full sequence table into
// its grid and back, an oversized table (only the grid's rows are kept), and
// a chart stream at the format's limits.
#include "InstrumentGrid.h"
#include "charts/ChartLoader.h"
#include "tables/TableText.h"

#include "ChartStream.h"

#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <cmath>
#include <cstdio>

namespace {

// Converts nanoseconds to fractional milliseconds, so loads under a millisecond still show a
// value.
double milliseconds(const QElapsedTimer& timer) { return double(timer.nsecsElapsed()) / 1e6; }

// A sequence table as CSV with CRLF ends: a 16-column header and numbered rows, each with a quoted
// description holding a comma, so that quoting is part of what is timed.
QString sequenceText(int rows)
{
    QString text = QStringLiteral("#,Sample,Run,Type,Vial,Method,Volume,Description,Dilution,Status,Injections,"
                                  "Interval,Start,End,Result,Comment\r\n");
    // The result column grows by 0.01 a row with two decimals: 10.01 for row 1 and 10.02 for row
    // 2.
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("%1,S1-%1,Yes,Sample,%1,\"Method A\",1.0,\"Sample %1, batch 7\",1,Waiting,2,"
                               "00:15:00,08:00,08:12,%2,\r\n")
                    .arg(i)
                    .arg(10.0 + i * 0.01, 0, 'f', 2);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A 16-column grid of 131 rows, a header plus 130, with one fixed column 28 pixels wide and
    // column 7 stretching.
    std::unique_ptr<TInstrumentGrid> grid(
        createInstrumentGrid({"sgSequence", 16, 1, 131, {28}, 7, "MS Sans Serif"}, nullptr));

    const QString full = sequenceText(130);
    QElapsedTimer timer;
    timer.start();
    // Each of the first two figures is the mean over 200 rounds.
    constexpr int Rounds = 200;
    for (int i = 0; i < Rounds; ++i)
        LoadGridFromText(grid.get(), full);
    std::printf("sequence of 130 rows into its grid: %.3f ms a load\n", milliseconds(timer) / Rounds);

    timer.restart();
    QByteArray saved;
    for (int i = 0; i < Rounds; ++i)
        saved = SaveGridToStream(grid.get());
    std::printf("sequence grid to its stream (%lld bytes): %.3f ms a save\n", static_cast<long long>(saved.size()),
        milliseconds(timer) / Rounds);

    // Far more rows than the 131-row grid holds.
    const QString huge = sequenceText(200000);
    timer.restart();
    LoadGridFromText(grid.get(), huge);
    // QString stores UTF-16 at two bytes a character, hence the size times 2 for the megabytes.
    std::printf("table of 200000 rows (%.1f MB) into the 131-row grid: %.1f ms\n", double(huge.size()) * 2 / 1e6,
        milliseconds(timer));

    charts::ChartDocument document;
    for (int s = 0; s < 8; ++s) {
        charts::ChartSeries series;
        series.name = QStringLiteral("Channel %1").arg(s + 1);
        // Each of the 8 series is filled up to kMaxPointsPerSeries points.
        for (int i = 0; i < charts::kMaxPointsPerSeries; ++i)
            series.points << QPointF(i * 0.001, std::sin(i * 0.01 + s));
        document.series << series;
    }
    const QByteArray stream = charts::writeChartStream(document);
    timer.restart();
    // The parse result is discarded; only the time is wanted.
    charts::parseChartStream(stream);
    std::printf("chart stream of 8 x %d points (%.1f MB) read: %.1f ms\n", charts::kMaxPointsPerSeries,
        double(stream.size()) / 1e6, milliseconds(timer));
    QChart chart;
    timer.restart();
    // This figure includes parsing the stream again, so its difference from the previous figure is
    // the cost of loading the chart.
    loadChartFromStream(&chart, stream);
    std::printf("the same read again and loaded into a chart: %.1f ms\n", milliseconds(timer));
    return 0;
}
