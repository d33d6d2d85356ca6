/*
 * Builds icons whose disabled state is drawn from the icon itself. For each size asked, the normal
 * pixmap is taken at 1x and at 2x and added beside a copy that is greyed and has its alpha cut to
 * a third.
 */
#include "ButtonIcons.h"

#include <QImage>
#include <QPixmap>

namespace {

constexpr double DisabledOpacity = 0.33;

QPixmap faded(const QPixmap& normal)
{
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            // Grey keeps the pixel's brightness; full alpha 255 becomes int(255 * 0.33) = 84.
            line[x] = qRgba(grey, grey, grey, int(qAlpha(line[x]) * DisabledOpacity));
        }
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(normal.devicePixelRatio());
    return pixmap;
}

} // namespace

QIcon withDisabledLook(const QIcon& icon, const QList<QSize>& sizes)
{
    QIcon result;
    for (const QSize& size : sizes) {
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap normal = icon.pixmap(size, ratio, QIcon::Normal);
            // A size and ratio the icon cannot render is skipped rather than added as an empty
            // pixmap.
            if (normal.isNull())
                continue;
            result.addPixmap(normal, QIcon::Normal);
            result.addPixmap(faded(normal), QIcon::Disabled);
        }
    }
    return result;
}
