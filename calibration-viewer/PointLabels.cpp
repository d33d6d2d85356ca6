#include "PointLabels.h"

#include <QChart>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>

namespace quorbit {

namespace {

constexpr qreal kGapAbovePoint = 5; // clear of the point's marker
constexpr qreal kSamePoint = 0.5;   // pixels apart at which two points coincide

// The point of `rect` nearest to `p` (p itself when inside).
QPointF nearestOn(const QRectF& rect, const QPointF& p)
{
    return {std::clamp(p.x(), rect.left(), rect.right()), std::clamp(p.y(), rect.top(), rect.bottom())};
}

qreal distance(const QRectF& rect, const QPointF& p)
{
    const QPointF d = nearestOn(rect, p) - p;
    return std::hypot(d.x(), d.y());
}

// `rect` shifted sideways into `area` where it sticks out; its height is left
// alone, so a rect that crosses the top or bottom stays outside.
QRectF keptInside(QRectF rect, const QRectF& area)
{
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    return rect;
}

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
    // labels; they are placed afresh when the plot moves or resizes.
    connect(chart, &QGraphicsWidget::geometryChanged, this, [this] {
        prepareGeometryChange();
        invalidate();
    });
    connect(chart, &QChart::plotAreaChanged, this, [this] { invalidate(); });
}

void PointLabels::setPoints(const QList<QPointF>& points)
{
    // Left to right, so that of two crowded labels the one nearer the origin
    // keeps the place beside its point and the other moves aside.
    points_ = points;
    std::stable_sort(points_.begin(), points_.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    invalidate();
}

void PointLabels::invalidate()
{
    placedValid_ = false;
    update();
}

QString PointLabels::labelText(double x) { return QString::number(x); }

QList<PointLabels::Placed> PointLabels::placed() const
{
    if (!placedValid_) {
        placed_ = layOut();
        placedValid_ = true;
    }
    return placed_;
}

QList<PointLabels::Placed> PointLabels::layOut() const
{
    QList<Placed> shown;
    const QRectF plotArea = chart_->plotArea();
    if (plotArea.isEmpty())
        return shown;
    const QFontMetricsF metrics(font_);

    // The markers of all points, which a label avoids where it can.
    qreal markerSize = 7;
    if (const auto* scatter = qobject_cast<const QScatterSeries*>(series_))
        markerSize = scatter->markerSize();
    QList<QPointF> positions;
    QList<QRectF> markers;
    for (const QPointF& point : points_) {
        const QPointF at = chart_->mapToPosition(point, series_);
        positions.append(at);
        QRectF marker(0, 0, markerSize, markerSize);
        marker.moveCenter(at);
        markers.append(marker);
    }

    for (qsizetype i = 0; i < points_.size(); ++i) {
        const QPointF at = positions[i];
        if (!plotArea.contains(at))
            continue;
        const QString text = labelText(points_[i].x());
        const bool coincides = std::any_of(shown.cbegin(), shown.cend(), [&](const Placed& other) {
            const QPointF d = other.point - at;
            return other.text == text && std::abs(d.x()) <= kSamePoint && std::abs(d.y()) <= kSamePoint;
        });
        if (coincides)
            continue; // one label names both

        const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
        auto rectAround = [&](QPointF center) {
            QRectF rect(QPointF(), size);
            rect.moveCenter(center);
            return keptInside(rect, plotArea);
        };
        // Above the point, or below it; then every place of a grid over the
        // plot, the nearest first.
        QList<QRectF> candidates{
            rectAround({at.x(), at.y() - kGapAbovePoint - size.height() / 2}),
            rectAround({at.x(), at.y() + kGapAbovePoint + size.height() / 2}),
        };
        auto appendGrid = [&] {
            const qreal step = std::max<qreal>(2, size.height() / 2);
            QList<QRectF> grid;
            for (qreal y = plotArea.top() + size.height() / 2; y <= plotArea.bottom(); y += step)
                for (qreal x = plotArea.left() + size.width() / 2; x <= plotArea.right(); x += step)
                    grid.append(rectAround({x, y}));
            std::stable_sort(grid.begin(), grid.end(),
                [&](const QRectF& a, const QRectF& b) { return distance(a, at) < distance(b, at); });
            candidates.append(grid);
        };

        auto fits = [&](const QRectF& rect, bool clearOfMarkers) {
            if (!plotArea.contains(rect) || rect.contains(at))
                return false;
            for (const Placed& other : shown)
                if (other.rect.intersects(rect))
                    return false;
            if (clearOfMarkers)
                for (const QRectF& marker : markers)
                    if (marker.intersects(rect))
                        return false;
            return true;
        };
        auto firstFitting = [&](bool clearOfMarkers) {
            return std::find_if(
                candidates.cbegin(), candidates.cend(), [&](const QRectF& rect) { return fits(rect, clearOfMarkers); });
        };
        // Clear of every marker where there is room, else clear of the labels
        // only. The grid, which costs most, is laid only when neither place
        // beside the point is free.
        auto found = firstFitting(true);
        if (found == candidates.cend()) {
            appendGrid();
            found = firstFitting(true);
            if (found == candidates.cend())
                found = firstFitting(false);
        }
        if (found != candidates.cend())
            shown.append({*found, text, at, distance(*found, at) > kGapAbovePoint + kSamePoint});
    }
    return shown;
}

QRectF PointLabels::boundingRect() const { return chart_->rect(); }

void PointLabels::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setFont(font_);
    for (const Placed& label : placed()) {
        if (label.moved) {
            painter->setPen(QPen(Qt::darkGray, 0));
            painter->drawLine(label.point, nearestOn(label.rect, label.point));
        }
        painter->setPen(Qt::black);
        painter->drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    }
    painter->restore();
}

} // namespace quorbit
