/*
 * Paints the status bar's three 16 x 16 images at run time on transparent pixmaps, so no image
 * files are needed; their order in the list matches TStatusImage.
 */
#include "StatusImages.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

constexpr int ImageSize = 16;

QPixmap blankImage()
{
    QPixmap image(ImageSize, ImageSize);
    image.fill(Qt::transparent);
    return image;
}

QPixmap windowSymbol()
{
    QPixmap image = blankImage();
    QPainter painter(&image);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.setBrush(Qt::white);
    painter.drawRect(1, 2, 13, 11);
    painter.fillRect(2, 3, 12, 3, QColor(0x1E, 0x5A, 0xC8));
    return image;
}

QPixmap lamp(const QColor& colour)
{
    QPixmap image = blankImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The highlight sits up and left of centre at (6, 6) and fades over 8 pixels to the base
    // colour, which gives the lamp a lit look.
    QRadialGradient glow(QPointF(6, 6), 8);
    glow.setColorAt(0, colour.lighter(170));
    glow.setColorAt(1, colour);
    painter.setPen(colour.darker(160));
    painter.setBrush(glow);
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    return image;
}

} // namespace

QList<QPixmap> statusBarImages()
{
    return {windowSymbol(), lamp(QColor(0x20, 0xB0, 0x30)), lamp(QColor(0xD0, 0x20, 0x20))};
}
