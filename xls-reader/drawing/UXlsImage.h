#pragma once

// Picture bytes to a picture on screen: JPEG, PNG and bitmaps through Qt's
// image readers, metafiles rebuilt and drawn as vector graphics.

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
};

// Decodes one picture's bytes (as the picture-store entry wrote them) into
// Picture. Handled is false for a kind that is not decoded (nothing loaded);
// bytes that cannot be decoded fail with an exception.
void ImageFromBlip(const QByteArray& Stream, TXlsImgTypes PicType, TXlsPicture& Picture, bool& Handled);

// Rebuilds a metafile blip into a metafile file and loads it into Picture.
void LoadMetafileBlip(TXlsPicture& Picture, const QByteArray& Stream, TXlsImgTypes PicType);

} // namespace xls
