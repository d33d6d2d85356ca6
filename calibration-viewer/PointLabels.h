#pragma once

#include <QFont>
#include <QGraphicsObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QChart;
class QAbstractSeries;

namespace quorbit {

// The X value of each calibration point, written above the point inside the
// plot. A label that would cross the plot's edge is moved inward (or below
// its point at the top), a label that would overlap one already placed is
// left out, and nothing is drawn outside the plot, so that labels neither
// get cut nor stay behind when the chart changes.
class PointLabels : public QGraphicsObject {
    Q_OBJECT
public:
    // A child item of the chart, labelling the series' points.
    PointLabels(QChart* chart, QAbstractSeries* series);

    void setPoints(const QList<QPointF>& points);

    // Where each shown label goes, in chart coordinates, with its text.
    struct Placed {
        QRectF rect;
        QString text;
    };
    QList<Placed> placed() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    static QString labelText(double x);

private:
    QChart* chart_;
    QAbstractSeries* series_;
    QList<QPointF> points_; // by X
    QFont font_;
};

} // namespace quorbit
