#pragma once

// A metafile picture in a grid cell: kept as its vector drawing, parsed
// once when it was loaded, and drawn at the resolution of the device it is
// shown on, in square tiles of the part that shows. A tile is drawn once and
// kept in a cache that all metafile pictures share, of a fixed number of
// tiles; a paint draws only the tiles that are not kept.

#include "grid/CellProperties.h"

#include <memory>

class QSvgRenderer;

namespace xls {

class TMetafileTileCache;

class TMetafileDrawing final : public platform::TCellDrawing {
public:
    // The side of a tile, in device pixels.
    static constexpr int TileSide = 256;
    // Tiles kept, of all the metafile pictures together: 8 M pixels (32 MiB).
    static constexpr int MaxKeptTiles = 128;
    // Tiles drawn in one pass over the drawing, where a paint finds tiles it
    // shows missing: those around the ones shown too, up to 4 M pixels
    // (more only where more shows), so that moving over the picture seldom
    // finds a tile missing.
    static constexpr int TilesDrawnAtOnce = 64;

    explicit TMetafileDrawing(std::shared_ptr<QSvgRenderer> Renderer);
    ~TMetafileDrawing() override;

    void draw(QPainter& painter, const QRectF& target) const override;
    // Tiles of this picture drawn so far, at any size.
    int DrawnTiles() const { return FDrawnTiles; }
    // Tiles kept now, of all the metafile pictures.
    static int KeptTiles();

private:
    struct TTiles; // the tiles shown by one paint
    // Draws the tiles of Shown that are missing, and those around them, in
    // one pass, and keeps them; false when there is no memory to draw them.
    bool DrawAround(TTiles& Shown) const;

    std::shared_ptr<QSvgRenderer> FRenderer;
    std::shared_ptr<TMetafileTileCache> FCache;
    mutable int FDrawnTiles = 0;
};

} // namespace xls
