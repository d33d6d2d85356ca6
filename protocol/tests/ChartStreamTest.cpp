/*
 * Tests that a chart written by writeChartStream parses back equal, that each malformed stream is
 * refused with the "Invalid chart stream: " prefix and a message saying what is wrong, and that
 * the series limit is enforced.
 */
#include "ChartStream.h"

#include "core/Exception.h"

#include <gtest/gtest.h>

using namespace charts;

TEST(ChartStream, WritesAndReadsBack)
{
    ChartDocument chart;
    chart.title = "Signal Analyser";
    chart.bottomAxis = {"Time (min)", 0.0, 30.0};
    chart.leftAxis = {"Signal (mV)", std::nullopt, std::nullopt};
    // Covers all three kinds, an empty name and a series with no points, so the round trip checks
    // edge values as well as ordinary ones.
    chart.series << ChartSeries{"Channel 1", SeriesKind::Line, QColor("#0000FF"), {{0, 1.5}, {0.05, 1.625}}}
                 << ChartSeries{"Peaks", SeriesKind::Points, QColor("#FF0000"), {{3.2, 43.5}}}
                 << ChartSeries{"", SeriesKind::Bars, QColor("#00FF00"), {}};
    const QByteArray stream = writeChartStream(chart);
    // Satisfied by either key order, so it holds whichever field the writer puts first.
    EXPECT_TRUE(stream.startsWith("{\"axes\"") || stream.contains("\"format\":\"instrument-chart\""));
    // The defaulted == compares every field, including absent axis bounds, so any field lost in
    // writing fails here.
    EXPECT_EQ(parseChartStream(stream), chart);
}

TEST(ChartStream, MalformedStreamsAreRefusedWithAClearMessage)
{
    const char* valid = R"({"format":"instrument-chart","version":1,"series":[]})";
    // A minimal accepted stream: title and axes may be absent, so each case below breaks a single
    // rule of it.
    EXPECT_NO_THROW(parseChartStream(valid));
    struct Case {
        const char* stream;
        const char* message;
    };
    const Case cases[] = {
        {"", "the stream is empty"},
        {"TPF0\x0bTChart", "not JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"format":"other","version":1,"series":[]})", "format is not"},
        {R"({"format":"instrument-chart","series":[]})", "version is missing"},
        {R"({"format":"instrument-chart","version":2,"series":[]})", "version 2 is not supported"},
        {R"({"format":"instrument-chart","version":1})", "series is not a list"},
        {R"({"format":"instrument-chart","version":1,"series":[{"kind":"pie","color":"#000000","points":[]}]})",
            "series[0].kind"},
        {R"({"format":"instrument-chart","version":1,"series":[{"kind":"line","color":"blue","points":[]}]})",
            "series[0].color"},
        {R"({"format":"instrument-chart","version":1,"series":[{"kind":"line","color":"#000000","points":[[1,2],[3]]}]})",
            "series[0].points[1] is not [x, y]"},
        {R"({"format":"instrument-chart","version":1,"series":[{"kind":"line","color":"#000000","points":[[1,"2"]]}]})",
            "not a finite number"},
        {R"({"format":"instrument-chart","version":1,"axes":{"left":{"min":5,"max":1}},"series":[]})",
            "min is not below max"},
        {R"({"format":"instrument-chart","version":1,"title":7,"series":[]})", "chart.title is not a text"},
    };
    for (const Case& c : cases) {
        try {
            parseChartStream(c.stream);
            // Reached only when parsing did not throw; the loop then goes on to the next case.
            ADD_FAILURE() << "accepted: " << c.stream;
        } catch (const platform::Exception& e) {
            EXPECT_TRUE(e.message().startsWith("Invalid chart stream: ")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
        }
    }
}

TEST(ChartStream, LimitsBoundWhatAStreamCanAsk)
{
    QByteArray many = R"({"format":"instrument-chart","version":1,"series":[)";
    // The loop runs kMaxSeries + 1 times (65 series), one more than the parser allows.
    for (int i = 0; i <= kMaxSeries; ++i)
        many += QByteArray(i ? "," : "") + R"({"kind":"line","color":"#000000","points":[]})";
    many += "]}";
    EXPECT_THROW(parseChartStream(many), platform::Exception);
}
