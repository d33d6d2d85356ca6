#include "import/MetafileDrawing.h"

#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

namespace xls {

TMetafileDrawing::TMetafileDrawing(std::shared_ptr<QSvgRenderer> Renderer)
    : FRenderer(std::move(Renderer))
{
}

TMetafileDrawing::~TMetafileDrawing() = default;

void TMetafileDrawing::draw(QPainter& painter, const QRectF& target) const
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage& shown = At((target.size() * ratio).toSize());
    if (shown.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shown);
    painter.restore();
}

void TMetafileDrawing::Prepare(const QSize& Size) const { At(Size); }

const QImage& TMetafileDrawing::At(QSize Size) const
{
    static const QImage none;
    const qint64 pixels = qint64(Size.width()) * Size.height();
    if (Size.isEmpty())
        return none;
    if (pixels > MaxDrawnPixels) {
        const double scale = std::sqrt(double(MaxDrawnPixels) / double(pixels));
        Size = QSize(qMax(1, int(Size.width() * scale)), qMax(1, int(Size.height() * scale)));
    }
    for (const QImage& kept : FDrawn)
        if (kept.size() == Size)
            return kept;
    QImage image(Size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return none;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    FRenderer->render(&painter, QRectF(QPointF(0, 0), Size));
    painter.end();
    ++FDrawnCount;
    if (FDrawn.size() == 2)
        FDrawn.erase(FDrawn.begin());
    FDrawn.push_back(std::move(image));
    return FDrawn.back();
}

} // namespace xls
