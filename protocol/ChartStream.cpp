/*
 * Converts a chart document to and from a compact JSON stream. writeChartStream builds one object
 * with format, version, title, two axes and the series, with colours as upper-case #RRGGBB and
 * points as [x, y] pairs. parseChartStream checks size, JSON syntax, format name and version
 * before reading anything else, then reads axes and series through helpers that throw a platform
 * Exception at the first bad value. Each message begins with "Invalid chart stream: " and names
 * the path of the value, such as series[2].points[5]. A missing title, name or axis reads as
 * empty.
 */
#include "ChartStream.h"

#include "core/Exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <cmath>

namespace charts {

namespace {

// Every rejection goes through here, so all parse errors share one prefix and one exception type.
[[noreturn]] void refuse(const QString& reason)
{
    throw platform::Exception(QStringLiteral("Invalid chart stream: ") + reason);
}

QJsonObject axisToJson(const ChartAxis& axis)
{
    // Limits are written only when set, so an unset limit stays absent and reads back unset.
    QJsonObject o{{"title", axis.title}};
    if (axis.minimum)
        o.insert("min", *axis.minimum);
    if (axis.maximum)
        o.insert("max", *axis.maximum);
    return o;
}

double finiteNumber(const QJsonValue& value, const QString& where)
{
    // A missing value reads as undefined and fails here too, as do strings and null.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        refuse(where + QStringLiteral(" is not a finite number"));
    return value.toDouble();
}

QString text(const QJsonObject& o, const char* key, const QString& where)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // An absent key gives an empty text; a present key of another type, even null, is an error.
    if (v.isUndefined())
        return {};
    if (!v.isString())
        refuse(where + QStringLiteral(".%1 is not a text").arg(QLatin1String(key)));
    return v.toString();
}

ChartAxis axisFromJson(const QJsonValue& value, const QString& where)
{
    // An absent axis is a default-constructed ChartAxis.
    if (value.isUndefined())
        return {};
    if (!value.isObject())
        refuse(where + QStringLiteral(" is not an object"));
    const QJsonObject o = value.toObject();
    ChartAxis axis;
    axis.title = text(o, "title", where);
    if (o.contains("min"))
        axis.minimum = finiteNumber(o.value("min"), where + QStringLiteral(".min"));
    if (o.contains("max"))
        axis.maximum = finiteNumber(o.value("max"), where + QStringLiteral(".max"));
    // Checked only when both limits are given; equal limits fail too, e.g. min 5 and max 5.
    if (axis.minimum && axis.maximum && *axis.minimum >= *axis.maximum)
        refuse(where + QStringLiteral(": min is not below max"));
    return axis;
}

SeriesKind kindFromName(const QString& name, const QString& where)
{
    if (name == QLatin1String("line"))
        return SeriesKind::Line;
    if (name == QLatin1String("points"))
        return SeriesKind::Points;
    if (name == QLatin1String("bars"))
        return SeriesKind::Bars;
    // Names are matched case-sensitively, so "Line" is refused.
    refuse(where + QStringLiteral(".kind \"%1\" is not line, points or bars").arg(name));
}

QColor colorFromName(const QString& name, const QString& where)
{
    // Exactly six hex digits after '#'; short forms such as #fff and colour names are refused,
    // though QColor would accept them.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!pattern.match(name).hasMatch())
        refuse(where + QStringLiteral(".color \"%1\" is not #RRGGBB").arg(name));
    return QColor(name);
}

ChartSeries seriesFromJson(const QJsonValue& value, const QString& where)
{
    if (!value.isObject())
        refuse(where + QStringLiteral(" is not an object"));
    const QJsonObject o = value.toObject();
    ChartSeries s;
    s.name = text(o, "name", where);
    if (!o.value("kind").isString())
        refuse(where + QStringLiteral(".kind is missing"));
    s.kind = kindFromName(o.value("kind").toString(), where);
    if (!o.value("color").isString())
        refuse(where + QStringLiteral(".color is missing"));
    s.color = colorFromName(o.value("color").toString(), where);
    if (!o.value("points").isArray())
        refuse(where + QStringLiteral(".points is not a list"));
    const QJsonArray points = o.value("points").toArray();
    // Checked before reserving, so an oversized list allocates nothing.
    if (points.size() > kMaxPointsPerSeries)
        refuse(where + QStringLiteral(" has more than %1 points").arg(kMaxPointsPerSeries));
    s.points.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QString at = where + QStringLiteral(".points[%1]").arg(i);
        const QJsonArray pair = points.at(i).toArray();
        // A non-array entry reads as an empty pair and a triple has size 3; both are refused.
        if (!points.at(i).isArray() || pair.size() != 2)
            refuse(at + QStringLiteral(" is not [x, y]"));
        s.points << QPointF(finiteNumber(pair.at(0), at), finiteNumber(pair.at(1), at));
    }
    return s;
}

} // namespace

QString seriesKindName(SeriesKind kind)
{
    switch (kind) {
    case SeriesKind::Line: return QStringLiteral("line");
    case SeriesKind::Points: return QStringLiteral("points");
    case SeriesKind::Bars: return QStringLiteral("bars");
    }
    // Reached only for a value outside the three enumerators; gives an empty name.
    return {};
}

QByteArray writeChartStream(const ChartDocument& chart)
{
    QJsonArray series;
    for (const ChartSeries& s : chart.series) {
        QJsonArray points;
        for (const QPointF& p : s.points)
            points.append(QJsonArray{p.x(), p.y()});
        series.append(QJsonObject{{"name", s.name}, {"kind", seriesKindName(s.kind)},
            {"color", s.color.name(QColor::HexRgb).toUpper()}, {"points", points}});
    }
    const QJsonObject root{{"format", QLatin1String(kChartFormatName)}, {"version", kChartFormatVersion},
        {"title", chart.title},
        {"axes", QJsonObject{{"bottom", axisToJson(chart.bottomAxis)}, {"left", axisToJson(chart.leftAxis)}}},
        {"series", series}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

ChartDocument parseChartStream(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        refuse(QStringLiteral("the stream is empty"));
    // The byte limit is checked before parsing, so an oversized stream is never parsed.
    if (bytes.size() > kMaxChartStreamBytes)
        refuse(QStringLiteral("the stream is larger than %1 bytes").arg(kMaxChartStreamBytes));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        refuse(QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        refuse(QStringLiteral("not a JSON object"));
    const QJsonObject root = document.object();
    if (root.value("format").toString() != QLatin1String(kChartFormatName))
        refuse(QStringLiteral("format is not \"%1\"").arg(QLatin1String(kChartFormatName)));
    const QJsonValue version = root.value("version");
    // The version must be a whole number: 2.5 or a string is reported as missing, while a whole
    // number other than kChartFormatVersion gets its own message.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()))
        refuse(QStringLiteral("version is missing"));
    if (version.toInt() != kChartFormatVersion)
        refuse(QStringLiteral("version %1 is not supported (only %2)").arg(version.toInt()).arg(kChartFormatVersion));

    ChartDocument chart;
    chart.title = text(root, "title", QStringLiteral("chart"));
    const QJsonValue axes = root.value("axes");
    // Axes may be absent; toObject then gives an empty object and both axes read as defaults.
    if (!axes.isUndefined() && !axes.isObject())
        refuse(QStringLiteral("axes is not an object"));
    chart.bottomAxis = axisFromJson(axes.toObject().value("bottom"), QStringLiteral("axes.bottom"));
    chart.leftAxis = axisFromJson(axes.toObject().value("left"), QStringLiteral("axes.left"));
    if (!root.value("series").isArray())
        refuse(QStringLiteral("series is not a list"));
    const QJsonArray series = root.value("series").toArray();
    if (series.size() > kMaxSeries)
        refuse(QStringLiteral("more than %1 series").arg(kMaxSeries));
    // Series are read in order and the first bad one stops the parse, naming its index.
    for (qsizetype i = 0; i < series.size(); ++i)
        chart.series << seriesFromJson(series.at(i), QStringLiteral("series[%1]").arg(i));
    return chart;
}

} // namespace charts
