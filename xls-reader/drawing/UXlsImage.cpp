#include "drawing/UXlsImage.h"

#include "drawing/UXlsMetafileRender.h"
#include "drawing/UXlsPictures.h"
#include "base/XlsMessages.h"

#include <QPainter>
#include <QSvgRenderer>

namespace xls {

namespace {

constexpr const char* kInvalidPicture = "The picture data is not valid";

QImage decodeImage(const QByteArray& Stream, const char* Format)
{
    QImage image;
    if (!image.loadFromData(Stream, Format))
        XlsRaise(kInvalidPicture);
    return image;
}

} // namespace

void TXlsPicture::Draw(QPainter& Painter, const QRectF& Target) const
{
    if (Renderer) {
        Renderer->render(&Painter, Target);
    } else if (!Svg.isEmpty()) {
        QSvgRenderer renderer(Svg);
        renderer.render(&Painter, Target);
    } else if (!Image.isNull()) {
        Painter.drawImage(Target, Image);
    }
}

void LoadMetafileBlip(TXlsPicture& Picture, const QByteArray& Stream, TXlsImgTypes PicType)
{
    QByteArray metafile;
    RebuildMetafile(metafile, Stream, PicType);
    QByteArray svg = PicType == TXlsImgTypes::xli_Emf ? EmfToSvg(metafile) : WmfToSvg(metafile);
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid())
        XlsRaise(msg::ErrInvalidWmf);
    Picture.Svg = std::move(svg);
    Picture.Renderer = std::move(renderer);
}

void ImageFromBlip(const QByteArray& Stream, TXlsImgTypes PicType, TXlsPicture& Picture, bool& Handled)
{
    Handled = true;
    switch (PicType) {
    case TXlsImgTypes::xli_Emf:
    case TXlsImgTypes::xli_Wmf:
        Picture = {};
        LoadMetafileBlip(Picture, Stream, PicType);
        break;
    case TXlsImgTypes::xli_Jpeg:
        Picture = {};
        Picture.Image = decodeImage(Stream, "JPEG");
        break;
    case TXlsImgTypes::xli_Png:
        Picture = {};
        Picture.Image = decodeImage(Stream, "PNG");
        break;
    case TXlsImgTypes::xli_Bmp:
        Picture = {};
        Picture.Image = decodeImage(Stream, "BMP");
        break;
    case TXlsImgTypes::xli_Unknown: Handled = false; break;
    }
}

} // namespace xls
