// The receipt table and the chart loading, without a server.
#include "charts/ChartLoader.h"
#include "resources/ResourceReceipt.h"

#include "ChartStream.h"
#include "core/Exception.h"

#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <gtest/gtest.h>

// Handlers are found by case-sensitive name. An unknown name such as "table" is dropped without a
// log line, while a known name with the wrong form or undecodable bytes is dropped and logged.
TEST(ResourceReceipt, ActsByExactNameAndLogsWhatItDrops)
{
    QStringList log;
    QStringList handled;
    TResourceReceipt receipt([&](const QString& line) { log << line; });
    receipt.on(QStringLiteral("Table"), TResourceForm::Stream,
        [&](const tethering::TRemoteResource& r) { handled << resourceText(r); });
    // A Text handler accepts both a stream, decoded as UTF-8, and a plain text value.
    receipt.on(QStringLiteral("Status"), TResourceForm::Text,
        [&](const tethering::TRemoteResource& r) { handled << resourceText(r); });

    // Builds a resource whose Name and Hint are equal, with the value in StreamValue or
    // StringValue according to its kind.
    auto resource = [](const char* name, bool stream, const QByteArray& value) {
        tethering::TRemoteResource r;
        r.Name = r.Hint = QString::fromLatin1(name);
        r.ResType = stream ? tethering::TResourceType::Stream : tethering::TResourceType::Data;
        if (stream)
            r.StreamValue = value;
        else
            r.StringValue = QString::fromUtf8(value);
        return r;
    };
    receipt.receive(resource("Table", true, "A,B\r\n"));
    receipt.receive(resource("Status", true, "\xC2\xB5"));
    receipt.receive(resource("Status", false, "plain"));
    receipt.receive(resource("table", true, "ignored"));
    EXPECT_EQ(handled, (QStringList{"A,B\r\n", QStringLiteral("\u00B5"), "plain"}));
    EXPECT_TRUE(log.isEmpty());

    // A Stream handler refuses a text value, and a stream that is not UTF-8 is refused too.
    // handled stays at three.
    receipt.receive(resource("Table", false, "A,B"));
    receipt.receive(resource("Table", true, "\xFF\xFE\xC3"));
    EXPECT_EQ(handled.size(), 3);
    EXPECT_EQ(log,
        (QStringList{
            "Table dropped: a text value where a stream was expected", "Table dropped: the stream is not UTF-8 text"}));
}

// Each series kind maps to its own chart series type, and an axis bound left as nullopt is taken
// from the data.
TEST(ChartLoading, AStreamReplacesTheChartAndABadOneLeavesItAsItWas)
{
    charts::ChartDocument document;
    document.title = QStringLiteral("Signal");
    document.bottomAxis = {QStringLiteral("Time (min)"), 0.0, 30.0};
    document.leftAxis = {QStringLiteral("Signal (mV)"), std::nullopt, std::nullopt};
    document.series << charts::ChartSeries{QStringLiteral("Channel 1"), charts::SeriesKind::Line, Qt::blue,
        {{0, 1}, {1, 5}, {2, 3}}}
                    << charts::ChartSeries{QStringLiteral("Peaks"), charts::SeriesKind::Points, Qt::red, {{1, 5}}}
                    << charts::ChartSeries{
                           QStringLiteral("Area"), charts::SeriesKind::Bars, Qt::green, {{1, 2}, {2, 4}}};
    QChart chart;
    loadChartFromStream(&chart, charts::writeChartStream(document));
    ASSERT_EQ(chart.series().size(), 3);
    EXPECT_EQ(chart.title(), QStringLiteral("Signal"));
    auto* line = qobject_cast<QLineSeries*>(chart.series().at(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->points(), document.series[0].points);
    EXPECT_NE(qobject_cast<QScatterSeries*>(chart.series().at(1)), nullptr);
    auto* bottom = qobject_cast<QValueAxis*>(chart.axes(Qt::Horizontal).value(0));
    auto* left = qobject_cast<QValueAxis*>(chart.axes(Qt::Vertical).value(0));
    ASSERT_TRUE(bottom && left);
    EXPECT_EQ(bottom->max(), 30.0);
    EXPECT_EQ(bottom->titleText(), QStringLiteral("Time (min)"));
    EXPECT_EQ(left->min(), 0.0) << "bars stand on zero";
    // 5 is the largest y among all three series.
    EXPECT_EQ(left->max(), 5.0);

    // Empty input, non-JSON, an unsupported version and a point with one coordinate must each
    // throw with the prefix. Each must leave the earlier three-series chart and its title
    // untouched.
    for (const QByteArray& bad :
        {QByteArray(), QByteArray("not json"), QByteArray(R"({"format":"instrument-chart","version":2,"series":[]})"),
            QByteArray(
                R"({"format":"instrument-chart","version":1,"series":[{"kind":"line","color":"#000000","points":[[1]]}]})")}) {
        try {
            loadChartFromStream(&chart, bad);
            ADD_FAILURE() << "accepted " << bad.constData();
        } catch (const platform::Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Invalid chart stream: "))) << e.what();
        }
        EXPECT_EQ(chart.series().size(), 3);
        EXPECT_EQ(chart.title(), QStringLiteral("Signal"));
    }

    // Clearing removes the axes as well as the series.
    clearChart(&chart);
    EXPECT_TRUE(chart.series().isEmpty());
    EXPECT_TRUE(chart.axes().isEmpty());
}
