#pragma once

#include <QFont>
#include <QGraphicsObject>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QChart;
class QAbstractSeries;

namespace quorbit {

// Whether a segment runs through a rectangle: an end inside, or across an edge.
bool segmentCrosses(const QLineF& segment, const QRectF& rect);

// The X value of each calibration point, written beside the point inside the
// plot. A label goes above its point, or below it when it would cross the
// plot's top; where that place is taken by another label it is moved aside
// (to the nearest free place) and tied to its point by a thin leader line.
// Labels keep a gap between each other, cover no point, never leave the plot,
// and no leader line runs through another label; only a point that lies on
// one already labelled, with the same text, gets no label of its own.
class PointLabels : public QGraphicsObject {
    Q_OBJECT
public:
    // A child item of the chart, labelling the series' points.
    PointLabels(QChart* chart, QAbstractSeries* series);

    void setPoints(const QList<QPointF>& points);

    // Where each shown label goes, in chart coordinates, with its text, the
    // point it names and whether it was moved away from its point, and so is
    // drawn with a leader line from the point to the label's edge.
    struct Placed {
        QRectF rect; // the text with a margin on either side
        QString text;
        QPointF point;
        bool moved = false;
        QLineF leader; // null when not moved
    };
    QList<Placed> placed() const;
    const QFont& font() const { return font_; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static QString labelText(double x);

private:
    QList<Placed> layOut() const;
    void invalidate();

    QChart* chart_;
    QAbstractSeries* series_;
    QList<QPointF> points_; // by X
    QFont font_;
    // The placement, worked out once for the points and the plot's geometry
    // and kept until either changes.
    mutable QList<Placed> placed_;
    mutable bool placedValid_ = false;
};

} // namespace quorbit
