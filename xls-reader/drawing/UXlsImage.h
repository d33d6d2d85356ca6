#pragma once

// Picture bytes to a picture on screen: JPEG, PNG and bitmaps through Qt's
// image readers, metafiles rebuilt and drawn as vector graphics.

#include "drawing/UXlsMetafileLimits.h"
#include "text/UXlMessages.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace xls {

// One decoded graphic of any kind: a raster image or a vector drawing (SVG).
class TXlsPicture {
public:
    bool IsEmpty() const { return Image.isNull() && Svg.isEmpty(); }
    // Draws the graphic stretched into Target.
    void Draw(QPainter& Painter, const QRectF& Target) const;

    QImage Image;
    QByteArray Svg;
    // The drawing's SVG parsed once, where a metafile was loaded.
    std::shared_ptr<QSvgRenderer> Renderer;
    // The records of the metafile loaded (0 for other kinds).
    qint64 Records = 0;
};

// The limits of a metafile whose shown size is not known: the largest.
inline TMetafileLimits UnknownSizeMetafileLimits() { return TMetafileLimits::ForShownPixels(1LL << 40); }

// Decodes one picture's bytes (as the picture-store entry wrote them) into
// Picture. Handled is false for a kind that is not decoded (nothing loaded);
// bytes that cannot be decoded, and a metafile over Limits, fail with an
// exception.
void ImageFromBlip(const QByteArray& Stream, TXlsImgTypes PicType, TXlsPicture& Picture, bool& Handled,
    const TMetafileLimits& Limits = UnknownSizeMetafileLimits());

// Rebuilds a metafile blip into a metafile file and loads it into Picture;
// one over Limits fails with "Wmf file is invalid" before it is drawn.
void LoadMetafileBlip(TXlsPicture& Picture, const QByteArray& Stream, TXlsImgTypes PicType,
    const TMetafileLimits& Limits = UnknownSizeMetafileLimits());

} // namespace xls
