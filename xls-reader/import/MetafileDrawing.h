#pragma once

// A metafile picture in a grid cell: kept as its vector drawing, parsed
// once when it was loaded, and drawn into a bitmap once for each size it is
// shown at, so that a paint costs a bitmap's drawing, not the metafile's.

#include "grid/CellProperties.h"

#include <QImage>
#include <QSize>
#include <memory>
#include <vector>

class QSvgRenderer;

namespace xls {

class TMetafileDrawing final : public platform::TCellDrawing {
public:
    // Largest bitmap the drawing is kept in, in pixels: a picture shown
    // larger is kept at a lower resolution and drawn stretched.
    static constexpr qint64 MaxDrawnPixels = 4LL * 1024 * 1024;

    explicit TMetafileDrawing(std::shared_ptr<QSvgRenderer> Renderer);
    ~TMetafileDrawing() override;

    void draw(QPainter& painter, const QRectF& target) const override;
    // Draws the bitmap for a size now (the size the import shows it at),
    // before any paint asks for it.
    void Prepare(const QSize& Size) const;
    // Bitmaps drawn so far: one for each size shown, again for a size
    // shown after two others.
    int DrawnCount() const { return FDrawnCount; }

private:
    const QImage& At(QSize Size) const;

    std::shared_ptr<QSvgRenderer> FRenderer;
    mutable std::vector<QImage> FDrawn; // the last two sizes drawn (a screen's and a printer's), the latest last
    mutable int FDrawnCount = 0;
};

} // namespace xls
