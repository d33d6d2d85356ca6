#include "import/MetafileDrawing.h"

#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace xls {

namespace {

// A tile: the picture it belongs to, the size the picture is drawn at and
// the tile's column and row in it.
struct TileKey {
    const void* Owner;
    int Width;
    int Height;
    int Column;
    int Row;
    bool operator==(const TileKey&) const = default;
};

struct TileKeyHash {
    std::size_t operator()(const TileKey& k) const
    {
        std::size_t h = std::hash<const void*>()(k.Owner);
        for (const int v : {k.Width, k.Height, k.Column, k.Row})
            h = h * 1000003u ^ std::hash<int>()(v);
        return h;
    }
};

} // namespace

// The tiles last used, up to a fixed number: the one used the longest ago
// goes first.
class TMetafileTileCache {
public:
    explicit TMetafileTileCache(std::size_t Capacity)
        : FCapacity(Capacity)
    {
    }

    QImage Find(const TileKey& Key)
    {
        const std::lock_guard lock(FMutex);
        const auto found = FIndex.find(Key);
        if (found == FIndex.end())
            return {};
        FOrder.splice(FOrder.begin(), FOrder, found->second);
        return found->second->second;
    }

    // False where the tile is kept already.
    bool Insert(const TileKey& Key, const QImage& Tile)
    {
        const std::lock_guard lock(FMutex);
        if (FIndex.count(Key) != 0)
            return false;
        FOrder.emplace_front(Key, Tile);
        FIndex.emplace(Key, FOrder.begin());
        if (FOrder.size() > FCapacity) {
            FIndex.erase(FOrder.back().first);
            FOrder.pop_back();
        }
        return true;
    }

    void Forget(const void* Owner)
    {
        const std::lock_guard lock(FMutex);
        for (auto it = FOrder.begin(); it != FOrder.end();) {
            if (it->first.Owner == Owner) {
                FIndex.erase(it->first);
                it = FOrder.erase(it);
            } else {
                ++it;
            }
        }
    }

    int Size()
    {
        const std::lock_guard lock(FMutex);
        return int(FOrder.size());
    }

    static const std::shared_ptr<TMetafileTileCache>& Shared()
    {
        static const auto cache = std::make_shared<TMetafileTileCache>(TMetafileDrawing::MaxKeptTiles);
        return cache;
    }

private:
    using Entry = std::pair<TileKey, QImage>;
    const std::size_t FCapacity;
    std::mutex FMutex;
    std::list<Entry> FOrder; // the latest used first
    std::unordered_map<TileKey, std::list<Entry>::iterator, TileKeyHash> FIndex;
};

TMetafileDrawing::TMetafileDrawing(std::shared_ptr<QSvgRenderer> Renderer)
    : FRenderer(std::move(Renderer))
    , FCache(TMetafileTileCache::Shared())
{
}

TMetafileDrawing::~TMetafileDrawing() { FCache->Forget(this); }

int TMetafileDrawing::KeptTiles() { return TMetafileTileCache::Shared()->Size(); }

// The tiles one paint shows of the drawing at Size device pixels: columns
// and rows FirstColumn..LastColumn by FirstRow..LastRow, row by row in Images
// (null where not kept).
struct TMetafileDrawing::TTiles {
    QSize Size;
    int FirstColumn;
    int LastColumn;
    int FirstRow;
    int LastRow;
    std::vector<QImage> Images;

    int Columns() const { return LastColumn - FirstColumn + 1; }
    bool Holds(int Column, int Row) const
    {
        return Column >= FirstColumn && Column <= LastColumn && Row >= FirstRow && Row <= LastRow;
    }
    QImage& At(int Column, int Row) { return Images[std::size_t((Row - FirstRow) * Columns() + Column - FirstColumn)]; }
    TileKey Key(const void* Owner, int Column, int Row) const
    {
        return TileKey{Owner, Size.width(), Size.height(), Column, Row};
    }
};

namespace {

// First..Last widened to Length (at least its own, at most Total) around
// itself, within 0..Total - 1.
std::pair<int, int> widened(int First, int Last, int Length, int Total)
{
    Length = std::clamp(Length, Last - First + 1, Total);
    const int start = std::clamp(First - (Length - (Last - First + 1)) / 2, 0, Total - Length);
    return {start, start + Length - 1};
}

} // namespace

bool TMetafileDrawing::DrawAround(TTiles& Shown) const
{
    // Rows first: a sheet is mostly moved over up and down.
    const int side = TileSide;
    const auto [firstRow, lastRow] = widened(
        Shown.FirstRow, Shown.LastRow, TilesDrawnAtOnce / Shown.Columns(), (Shown.Size.height() + side - 1) / side);
    const auto [firstColumn, lastColumn] = widened(Shown.FirstColumn, Shown.LastColumn,
        TilesDrawnAtOnce / (lastRow - firstRow + 1), (Shown.Size.width() + side - 1) / side);
    const QRect region(QPoint(firstColumn * side, firstRow * side),
        QPoint(std::min((lastColumn + 1) * side, Shown.Size.width()) - 1,
            std::min((lastRow + 1) * side, Shown.Size.height()) - 1));
    QImage drawn(region.size(), QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull())
        return false;
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.translate(-region.topLeft());
    FRenderer->render(&painter, QRectF(QPointF(0, 0), Shown.Size));
    painter.end();
    // Those around first, the ones shown last: those are kept the longest.
    for (const bool shownPass : {false, true})
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column) {
                if (Shown.Holds(column, row) != shownPass || (shownPass && !Shown.At(column, row).isNull()))
                    continue;
                const QRect tile = QRect(column * side, row * side, side, side) & region;
                const QImage image = drawn.copy(tile.translated(-region.topLeft()));
                if (FCache->Insert(Shown.Key(this, column, row), image))
                    ++FDrawnTiles;
                if (shownPass)
                    Shown.At(column, row) = image;
            }
    return true;
}

void TMetafileDrawing::draw(QPainter& painter, const QRectF& target) const
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || !toDevice.isInvertible()) {
        // Turned or sheared: drawn as vectors, without tiles.
        FRenderer->render(&painter, target);
        return;
    }
    // Where the drawing lies on the device, in whole device pixels, and the
    // part of it that shows there, from the drawing's top left.
    const QRectF placed = toDevice.mapRect(target);
    const QPoint origin(qRound(placed.left()), qRound(placed.top()));
    const QSize size(qRound(placed.width()), qRound(placed.height()));
    if (size.isEmpty())
        return;
    QRectF shownArea = placed;
    if (painter.hasClipping())
        shownArea &= toDevice.mapRect(painter.clipBoundingRect());
    if (const QPaintDevice* device = painter.device(); device && device->devType() == QInternal::Image)
        shownArea &= QRectF(0, 0, device->width(), device->height());
    const QRect visible = shownArea.translated(-origin).toAlignedRect() & QRect(QPoint(0, 0), size);
    if (visible.isEmpty())
        return;

    TTiles shown{size, visible.left() / TileSide, visible.right() / TileSide, visible.top() / TileSide,
        visible.bottom() / TileSide, {}};
    bool missing = false;
    for (int row = shown.FirstRow; row <= shown.LastRow; ++row)
        for (int column = shown.FirstColumn; column <= shown.LastColumn; ++column) {
            shown.Images.push_back(FCache->Find(shown.Key(this, column, row)));
            missing = missing || shown.Images.back().isNull();
        }
    if (missing && !DrawAround(shown)) {
        // No memory for the tiles: drawn as vectors straight onto the device.
        FRenderer->render(&painter, target);
        return;
    }
    const QTransform toLogical = toDevice.inverted();
    for (int row = shown.FirstRow; row <= shown.LastRow; ++row)
        for (int column = shown.FirstColumn; column <= shown.LastColumn; ++column)
            if (const QImage& tile = shown.At(column, row); !tile.isNull())
                painter.drawImage(
                    toLogical.mapRect(QRectF(origin + QPoint(column * TileSide, row * TileSide), tile.size())), tile);
}

} // namespace xls
