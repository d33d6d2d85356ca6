/*
 * Draws lines and text on a QPainter in print units of tenths of a millimetre, turning each point
 * into device coordinates through toDevice: x grows to the right of the origin and y grows upward,
 * so negative y runs down the device. Fonts are given a device pixel size from their point size
 * and the vertical resolution. LineTo starts from the point left by MoveTo or by the last LineTo.
 */
#include "grid/GridPrintCanvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace platform {

TGridPrintCanvas::TGridPrintCanvas(QPainter& painter, QPointF origin, double dotsPerInchX, double dotsPerInchY)
    : painter_(painter)
    , origin_(origin)
    , dpiX_(dotsPerInchX)
    , dpiY_(dotsPerInchY)
{
}

QPointF TGridPrintCanvas::toDevice(double x, double y) const
{
    // 254 units make an inch: at 300 dots per inch, x = 254 lands 300 dots right of the origin. y
    // is subtracted because print y grows upward.
    return {origin_.x() + x * dpiX_ / 254.0, origin_.y() - y * dpiY_ / 254.0};
}

QFont TGridPrintCanvas::deviceFont(const QFont& font) const
{
    QFont mapped(font);
    // A font sized in pixels reports no point size, so its pixels are read at 96 per inch: 12 px
    // gives 9 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    // At least one pixel, so tiny fonts still draw. For example, 9 points at 600 dots per inch
    // gives 75 px.
    mapped.setPixelSize(qMax(1, int(std::lround(points * dpiY_ / 72.0))));
    return mapped;
}

void TGridPrintCanvas::MoveTo(int x, int y) { pen_ = QPointF(x, y); }

void TGridPrintCanvas::LineTo(int x, int y)
{
    painter_.save();
    // The pen width in units becomes device pixels, never thinner than one. The default of 3 units
    // at 600 dots per inch gives about 7.
    painter_.setPen(QPen(penColor_, qMax(1.0, penWidth_ * dpiX_ / 254.0)));
    painter_.drawLine(toDevice(pen_.x(), pen_.y()), toDevice(x, y));
    painter_.restore();
    pen_ = QPointF(x, y);
}

void TGridPrintCanvas::TextOut(int x, int y, const QString& text)
{
    painter_.save();
    const QFont font = deviceFont(font_);
    painter_.setFont(font);
    painter_.setPen(penColor_);
    const QPointF topLeft = toDevice(x, y);
    // drawText takes the baseline, so the ascent is added to put the text's top at the given
    // point.
    painter_.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font, painter_.device()).ascent()), text);
    painter_.restore();
}

int TGridPrintCanvas::TextWidth(const QString& text) const
{
    const QFontMetricsF metrics(deviceFont(font_), painter_.device());
    // The device width is turned back into print units, the inverse of toDevice's scaling.
    return int(std::lround(metrics.horizontalAdvance(text) * 254.0 / dpiX_));
}

int TGridPrintCanvas::TextHeight(const QString&) const
{
    const QFontMetricsF metrics(deviceFont(font_), painter_.device());
    return int(std::lround(metrics.height() * 254.0 / dpiY_));
}

} // namespace platform
