#include "PointLabels.h"

#include <QChart>
#include <QFontInfo>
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
    // Sized in pixels of the chart, so that the labels scale with it when the
    // report renders the chart onto a printer of another resolution.
    font_.setPixelSize(QFontInfo(font_).pixelSize());
    setZValue(10); // above the series
    // Painted over the whole chart, so that a change anywhere repaints the
    // labels; the plot area is read afresh each time they are placed.
    connect(chart, &QGraphicsWidget::geometryChanged, this, [this] { prepareGeometryChange(); });
    connect(chart, &QChart::plotAreaChanged, this, [this] { update(); });
}

void PointLabels::setPoints(const QList<QPointF>& points)
{
    // Left to right, so that of two crowded labels the one nearer the origin stays.
    points_ = points;
    std::stable_sort(points_.begin(), points_.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    update();
}

QString PointLabels::labelText(double x) { return QString::number(x); }

QList<PointLabels::Placed> PointLabels::placed() const
{
    QList<Placed> shown;
    const QRectF plotArea = chart_->plotArea();
    if (plotArea.isEmpty())
        return shown;
    const QFontMetricsF metrics(font_);
    for (const QPointF& point : points_) {
        const QPointF at = chart_->mapToPosition(point, series_);
        if (!plotArea.contains(at))
            continue;
        const QString text = labelText(point.x());
        QRectF rect(0, 0, metrics.horizontalAdvance(text), metrics.height());
        rect.moveCenter(QPointF(at.x(), at.y() - kGapAbovePoint - rect.height() / 2));
        if (rect.top() < plotArea.top())
            rect.moveTop(at.y() + kGapAbovePoint);
        if (rect.left() < plotArea.left())
            rect.moveLeft(plotArea.left());
        if (rect.right() > plotArea.right())
            rect.moveRight(plotArea.right());
        if (!plotArea.contains(rect))
            continue; // a plot too small for the label
        // Twelve points at most: a pairwise check is cheap.
        const bool crowded = std::any_of(shown.cbegin(), shown.cend(),
                                         [&](const Placed& other) { return other.rect.intersects(rect); });
        if (!crowded)
            shown.append({rect, text});
    }
    return shown;
}

QRectF PointLabels::boundingRect() const { return chart_->rect(); }

void PointLabels::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setFont(font_);
    painter->setPen(Qt::black);
    for (const Placed& label : placed())
        painter->drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    painter->restore();
}

} // namespace quorbit
