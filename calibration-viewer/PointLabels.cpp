#include "PointLabels.h"

#include <QChart>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QScatterSeries>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace quorbit {

namespace {

constexpr qreal kGapAbovePoint = 5; // clear of the point's marker
constexpr qreal kSamePoint = 0.5;   // pixels apart at which two points coincide
constexpr qreal kTextMargin = 1;    // on either side of a label's text
constexpr qreal kLabelGap = 3;      // between two labels, so that their texts read apart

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

bool segmentCrosses(const QLineF& segment, const QRectF& rect)
{
    if (rect.contains(segment.p1()) || rect.contains(segment.p2()))
        return true;
    const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    for (int i = 0; i < 4; ++i)
        if (segment.intersects(QLineF(corners[i], corners[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection)
            return true;
    return false;
}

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

namespace {

// One way of choosing the labels' places. The ways are tried in turn until
// one gives every label a place that keeps all the rules: a label placed
// close beside a crowd of points hides the way out from it for the labels
// placed after, so the later ways keep the crowd's labels off its points
// and further out, where each label hides less.
struct Attempt {
    bool besideInCrowd; // a point with others close by may take the place beside it
    qreal minLeader;    // a label moved aside keeps at least this far from its point
    // The grid's places by the angle they hide as seen from the point, the
    // least first, rather than by their distance: far out along the plot's
    // edges, where the most labels find a way out.
    bool leastHiding;
};
constexpr Attempt kAttempts[]
    = {{true, 0, false}, {false, 0, false}, {false, 30, false}, {false, 60, false}, {false, 0, true}};

// How strictly a place is judged, from the place wanted down to the place
// that at least keeps the label in the plot.
enum class Rule { ClearOfMarkers, ClearOfLeaders, ApartFromLabels, InsidePlot };
constexpr Rule kRulesKept[] = {Rule::ClearOfMarkers, Rule::ClearOfLeaders};
constexpr Rule kRulesBent[] = {Rule::ApartFromLabels, Rule::InsidePlot};

// A point to label, with the places it may take.
struct Wanted {
    QPointF at;
    QString text;
    bool crowded = false;
    QList<QRectF> beside;          // above the point, then below it
    QList<QRectF> grid;            // every place of a grid over the plot, the nearest first
    QList<QRectF> gridLeastHiding; // the same places, those hiding the least angle first
};

// The angle a rectangle takes up as seen from a point outside it.
qreal angleTaken(const QRectF& rect, const QPointF& from)
{
    const QPointF toCentre = rect.center() - from;
    const qreal towards = std::atan2(toCentre.y(), toCentre.x());
    qreal low = 0;
    qreal high = 0;
    for (const QPointF& corner : {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()}) {
        const QPointF d = corner - from;
        qreal angle = std::atan2(d.y(), d.x()) - towards;
        angle = std::remainder(angle, 2 * std::numbers::pi);
        low = std::min(low, angle);
        high = std::max(high, angle);
    }
    return high - low;
}

} // namespace

QList<PointLabels::Placed> PointLabels::layOut() const
{
    const QRectF plotArea = chart_->plotArea();
    if (plotArea.isEmpty())
        return {};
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

    QList<Wanted> wanted;
    for (qsizetype i = 0; i < points_.size(); ++i) {
        const QPointF at = positions[i];
        if (!plotArea.contains(at))
            continue;
        const QString text = labelText(points_[i].x());
        const bool coincides = std::any_of(wanted.cbegin(), wanted.cend(), [&](const Wanted& other) {
            const QPointF d = other.at - at;
            return other.text == text && std::abs(d.x()) <= kSamePoint && std::abs(d.y()) <= kSamePoint;
        });
        if (coincides)
            continue; // one label names both

        // Wide enough for the text's ink as well as its advance, with a margin.
        const qreal textWidth = std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).width());
        const QSizeF size(textWidth + 2 * kTextMargin, metrics.height());
        auto rectAround = [&](QPointF center) {
            QRectF rect(QPointF(), size);
            rect.moveCenter(center);
            return keptInside(rect, plotArea);
        };
        Wanted w{at, text, false, {}, {}, {}};
        for (qsizetype j = 0; j < positions.size(); ++j) {
            const QPointF d = positions[j] - at;
            if (j != i && std::hypot(d.x(), d.y()) < size.width())
                w.crowded = true;
        }
        w.beside = {rectAround({at.x(), at.y() - kGapAbovePoint - size.height() / 2}),
            rectAround({at.x(), at.y() + kGapAbovePoint + size.height() / 2})};
        const qreal step = std::max<qreal>(2, size.height() / 2);
        for (qreal y = plotArea.top() + size.height() / 2; y <= plotArea.bottom(); y += step)
            for (qreal x = plotArea.left() + size.width() / 2; x <= plotArea.right(); x += step)
                w.grid.append(rectAround({x, y}));
        std::stable_sort(w.grid.begin(), w.grid.end(),
            [&](const QRectF& a, const QRectF& b) { return distance(a, at) < distance(b, at); });
        if (w.crowded) {
            QList<std::pair<qreal, QRectF>> byAngle;
            byAngle.reserve(w.grid.size());
            for (const QRectF& rect : w.grid)
                byAngle.append({rect.contains(at) ? 2 * std::numbers::pi : angleTaken(rect, at), rect});
            std::stable_sort(
                byAngle.begin(), byAngle.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [angle, rect] : byAngle)
                w.gridLeastHiding.append(rect);
        }
        wanted.append(std::move(w));
    }

    auto labelAt = [](const Wanted& w, const QRectF& rect) {
        Placed label{rect, w.text, w.at, false, QLineF()};
        if (distance(rect, w.at) > kGapAbovePoint + kSamePoint) {
            label.moved = true;
            label.leader = QLineF(w.at, nearestOn(rect, w.at));
        }
        return label;
    };
    auto fits = [&](const Placed& label, Rule rule, const QList<Placed>& shown) {
        const QRectF& rect = label.rect;
        if (!plotArea.contains(rect))
            return false;
        if (rule == Rule::InsidePlot)
            return true;
        for (const QPointF& point : positions)
            if (rect.contains(point))
                return false;
        for (const Placed& other : shown)
            if (other.rect.adjusted(-kLabelGap, -kLabelGap, kLabelGap, kLabelGap).intersects(rect))
                return false;
        if (rule == Rule::ApartFromLabels)
            return true;
        for (const Placed& other : shown) {
            if (other.moved && segmentCrosses(other.leader, rect))
                return false;
            if (label.moved && segmentCrosses(label.leader, other.rect))
                return false;
        }
        if (rule == Rule::ClearOfLeaders)
            return true;
        for (const QRectF& marker : markers)
            if (marker.intersects(rect))
                return false;
        return true;
    };

    // Each attempt places the labels left to right, each at the first place
    // that keeps the rules, beside its point before the grid; a label that
    // finds none is placed by looser rules and counts against the attempt.
    QList<Placed> best;
    qsizetype bestBent = -1;
    for (const Attempt& attempt : kAttempts) {
        // Where the crowds keep off their points, the lone points take their
        // places beside them first.
        QList<qsizetype> order;
        for (qsizetype i = 0; i < wanted.size(); ++i)
            order.append(i);
        if (!attempt.besideInCrowd)
            std::stable_partition(order.begin(), order.end(), [&](qsizetype i) { return !wanted[i].crowded; });
        QList<Placed> shown;
        QList<qsizetype> shownFor; // the wanted label of each shown one
        qsizetype bent = 0;
        for (qsizetype index : order) {
            const Wanted& w = wanted[index];
            const bool besideAllowed = attempt.besideInCrowd || !w.crowded;
            auto firstFitting = [&](Rule rule, qreal minLeader) -> std::optional<Placed> {
                if (besideAllowed)
                    for (const QRectF& rect : w.beside)
                        if (const Placed label = labelAt(w, rect); fits(label, rule, shown))
                            return label;
                const bool leastHiding = attempt.leastHiding && w.crowded;
                for (const QRectF& rect : leastHiding ? w.gridLeastHiding : w.grid)
                    if (distance(rect, w.at) >= minLeader)
                        if (const Placed label = labelAt(w, rect); fits(label, rule, shown))
                            return label;
                return std::nullopt;
            };
            std::optional<Placed> found;
            for (Rule rule : kRulesKept)
                if ((found = firstFitting(rule, attempt.minLeader)))
                    break;
            if (!found) {
                ++bent;
                for (Rule rule : kRulesBent)
                    if ((found = firstFitting(rule, 0)))
                        break;
            }
            if (found) {
                shown.append(*found);
                shownFor.append(index);
            }
        }
        if (bestBent < 0 || bent < bestBent) {
            // Listed left to right, as the points are.
            QList<qsizetype> byPoint(shown.size());
            for (qsizetype i = 0; i < byPoint.size(); ++i)
                byPoint[i] = i;
            std::sort(
                byPoint.begin(), byPoint.end(), [&](qsizetype a, qsizetype b) { return shownFor[a] < shownFor[b]; });
            best.clear();
            for (qsizetype i : byPoint)
                best.append(shown[i]);
            bestBent = bent;
        }
        if (bent == 0)
            break;
    }
    return best;
}

QRectF PointLabels::boundingRect() const { return chart_->rect(); }

void PointLabels::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setFont(font_);
    for (const Placed& label : placed()) {
        if (label.moved) {
            painter->setPen(QPen(Qt::darkGray, 0));
            painter->drawLine(label.leader);
        }
        painter->setPen(Qt::black);
        painter->drawText(label.rect, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    }
    painter->restore();
}

} // namespace quorbit
