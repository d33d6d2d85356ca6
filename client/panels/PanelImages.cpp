/*
 * Draws each dock panel image with antialiasing on a 16 x 16 transparent pixmap, using a dark ink
 * for outlines and a blue accent for fills. panelImages returns the images in a fixed list whose
 * positions must match the TPanelImage values, so each image sits at the index its enum value
 * names. Coordinates ending in .5 put one-pixel pen lines on pixel centres, so those lines cover
 * whole pixels instead of spreading over two.
 */
#include "panels/PanelImages.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

constexpr int ImageSize = 16;
const QColor Ink(0x30, 0x30, 0x30);
const QColor Accent(0x1E, 0x5A, 0xC8);

// Makes one image: fills it with transparency, then lets the callback paint on it.
QPixmap drawn(const std::function<void(QPainter&)>& draw)
{
    QPixmap image(ImageSize, ImageSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

// Shared by the history and trends images: an upright axis at x 2.5 and a base axis at y 13.5,
// meeting in the lower-left corner.
void axes(QPainter& painter)
{
    painter.setPen(Ink);
    painter.drawLine(QPointF(2.5, 1.5), QPointF(2.5, 13.5));
    painter.drawLine(QPointF(2.5, 13.5), QPointF(14.5, 13.5));
}

} // namespace

QList<QPixmap> panelImages()
{
    // The order here is the TPanelImage order: alarms, event log, test, history, trends,
    // schedules, sequence.
    return {
        drawn([](QPainter& p) {
            // A yellow warning triangle with its apex at the top centre; the bar and the dot drawn
            // below it form the exclamation mark.
            QPainterPath triangle;
            triangle.moveTo(8, 1.5);
            triangle.lineTo(14.5, 14);
            triangle.lineTo(1.5, 14);
            triangle.closeSubpath();
            p.setPen(Ink);
            p.setBrush(QColor(0xF0, 0xC0, 0x20));
            p.drawPath(triangle);
            p.fillRect(QRectF(7.25, 5.5, 1.5, 5), Ink);
            p.fillRect(QRectF(7.25, 11.25, 1.5, 1.5), Ink);
        }),
        drawn([](QPainter& p) {
            p.setPen(Ink);
            p.setBrush(Qt::white);
            // A white sheet with three text lines at y 4.5, 7.5 and 10.5.
            p.drawRect(QRectF(2.5, 1.5, 11, 13));
            for (const qreal y : {4.5, 7.5, 10.5})
                p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        }),
        drawn([](QPainter& p) {
            // The flask outline is left open at the top: a neck from x 6 to 10 that widens to a
            // base from x 2 to 14.
            QPainterPath flask;
            flask.moveTo(6, 1.5);
            flask.lineTo(6, 6);
            flask.lineTo(2, 14.5);
            flask.lineTo(14, 14.5);
            flask.lineTo(10, 6);
            flask.lineTo(10, 1.5);
            p.setPen(Ink);
            p.setBrush(Qt::white);
            p.drawPath(flask);
            p.setBrush(Accent);
            // The liquid's top corners at x 3.9 and 12.1 lie on the slanted walls. The left wall
            // runs from (6, 6) to (2, 14.5), so y 10.5 is 4.5/8.5 of the way down, giving x = 6 -
            // 4 x 0.53 ≈ 3.9.
            p.drawPolygon(QPolygonF({QPointF(3.9, 10.5), QPointF(12.1, 10.5), QPointF(14, 14.5), QPointF(2, 14.5)}));
        }),
        drawn([](QPainter& p) {
            axes(p);
            // A 1.5-wide zigzag over the axes that ends higher than it starts.
            p.setPen(QPen(Accent, 1.5));
            p.drawPolyline(QPolygonF({QPointF(4, 11), QPointF(7, 6), QPointF(10, 9), QPointF(14, 3)}));
        }),
        drawn([](QPainter& p) {
            axes(p);
            // The three bars have heights 5, 8 and 10.5, and all end at y 13, just above the base
            // axis at 13.5.
            p.fillRect(QRectF(4.5, 8, 2.5, 5), Accent);
            p.fillRect(QRectF(8, 5, 2.5, 8), Accent);
            p.fillRect(QRectF(11.5, 2.5, 2.5, 10.5), Accent);
        }),
        drawn([](QPainter& p) {
            p.setPen(Ink);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 2.5, 13, 12));
            // A red band across the top of the sheet, then two rows of three 2-pixel squares below
            // it.
            p.fillRect(QRectF(2, 3, 12, 3), QColor(0xD0, 0x20, 0x20));
            for (const qreal y : {8.0, 11.0})
                for (const qreal x : {4.0, 7.0, 10.0})
                    p.fillRect(QRectF(x, y, 2, 2), Ink);
        }),
        drawn([](QPainter& p) {
            p.setPen(Ink);
            for (const qreal y : {3.5, 8.0, 12.5}) {
                // Each row is a 3 x 3 marker centred on its y, followed by a line from x 6.5 to
                // 14.5.
                p.fillRect(QRectF(1.5, y - 1.5, 3, 3), Accent);
                p.drawLine(QPointF(6.5, y), QPointF(14.5, y));
            }
        }),
    };
}
