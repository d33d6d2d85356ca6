#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

namespace platform {

// The drawing surface of one printed (or previewed) page in the grid's print
// coordinates: tenths of a millimetre, x to the right, y upwards, with (0, 0)
// at the top left of the printable area, so everything on the page lies at
// negative y. Text is placed by its top left corner. Font sizes are points
// and are mapped to the device here.
class TGridPrintCanvas {
public:
    // `origin`: device position of (0, 0); `dotsPerInch`: device resolution.
    TGridPrintCanvas(QPainter& painter, QPointF origin, double dotsPerInchX, double dotsPerInchY);

    QPainter& painter() { return painter_; }
    QFont Font() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }
    QColor PenColor() const { return penColor_; }
    void SetPenColor(const QColor& color) { penColor_ = color; }
    int PenWidth() const { return penWidth_; }
    void SetPenWidth(int units) { penWidth_ = units; }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void TextOut(int x, int y, const QString& text);
    int TextWidth(const QString& text) const;
    int TextHeight(const QString& text) const;

    // Device coordinates of a point in print units, and the other way.
    QPointF toDevice(double x, double y) const;
    double dotsPerInchX() const { return dpiX_; }
    double dotsPerInchY() const { return dpiY_; }
    // The font with its point size turned into device pixels.
    QFont deviceFont(const QFont& font) const;

private:
    QPainter& painter_;
    QPointF origin_;
    double dpiX_;
    double dpiY_;
    QFont font_;
    QColor penColor_ = Qt::black;
    int penWidth_ = 3;
    QPointF pen_;
};

} // namespace platform
