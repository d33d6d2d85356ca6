#include "PointLabels.h"

#include <QChart>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quorbit {

namespace {

constexpr qreal kGapAbovePoint = 5; // clear of the point's marker

} // namespace

PointLabels::PointLabels(QChart* chart, QAbstractSeries* series)
    : QGraphicsObject(chart)
    , chart_(chart)
    , series_(series)
    , font_(chart->font())
{
    setZValue(10); // above the series
    plotArea_ = chart->plotArea();
    connect(chart, &QChart::plotAreaChanged, this, [this] { plotAreaChanged(); });
}

void PointLabels::setPoints(const QList<QPointF>& points)
{
    points_ = points;
    update();
}

void PointLabels::setLabelFont(const QFont& font)
{
    font_ = font;
    update();
}

void PointLabels::plotAreaChanged()
{
    prepareGeometryChange();
    plotArea_ = chart_->plotArea();
    update();
}

QString PointLabels::labelText(double x) { return QString::number(x); }

QList<PointLabels::Placed> PointLabels::placed() const
{
    QList<Placed> shown;
    if (plotArea_.isEmpty())
        return shown;
    const QFontMetricsF metrics(font_);
    // Left to right, so that of two crowded labels the one nearer the origin stays.
    QList<QPointF> ordered = points_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    for (const QPointF& point : ordered) {
        const QPointF at = chart_->mapToPosition(point, series_);
        if (!plotArea_.contains(at))
            continue;
        const QString text = labelText(point.x());
        QRectF rect(0, 0, metrics.horizontalAdvance(text), metrics.height());
        rect.moveCenter(QPointF(at.x(), at.y() - kGapAbovePoint - rect.height() / 2));
        if (rect.top() < plotArea_.top())
            rect.moveTop(at.y() + kGapAbovePoint);
        if (rect.left() < plotArea_.left())
            rect.moveLeft(plotArea_.left());
        if (rect.right() > plotArea_.right())
            rect.moveRight(plotArea_.right());
        // Twelve points at most: a pairwise check is cheap.
        const bool crowded = std::any_of(shown.cbegin(), shown.cend(),
                                         [&](const Placed& other) { return other.rect.intersects(rect); });
        if (!crowded)
            shown.append({rect, text});
    }
    return shown;
}

QRectF PointLabels::boundingRect() const { return plotArea_; }

void PointLabels::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setClipRect(plotArea_);
    painter->setFont(font_);
    painter->setPen(Qt::black);
    for (const Placed& label : placed())
        painter->drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    painter->restore();
}

} // namespace quorbit
