/*
 * Turns the bytes of a picture-store entry into a TXlsPicture. JPEG, PNG and BMP are decoded by
 * QImage with the format named. Metafiles are rebuilt, their records are counted against the
 * limits, and they are converted to SVG and parsed once into a shared renderer. Draw uses the
 * renderer first, then the raw SVG, then the image.
 */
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
        // With no renderer, the SVG is parsed again on every draw.
        Renderer->render(&Painter, Target);
    } else if (!Svg.isEmpty()) {
        QSvgRenderer renderer(Svg);
        renderer.render(&Painter, Target);
    } else if (!Image.isNull()) {
        Painter.drawImage(Target, Image);
    }
}

void LoadMetafileBlip(
    TXlsPicture& Picture, const QByteArray& Stream, TXlsImgTypes PicType, const TMetafileLimits& Limits)
{
    QByteArray metafile;
    RebuildMetafile(metafile, Stream, PicType, Limits.Bytes);
    // Counting stops at Limits.Records + 1, so a result above the limit means too many records.
    const qint64 records = CountMetafileRecords(metafile, PicType, Limits.Records);
    if (records > Limits.Records)
        XlsRaise(msg::ErrInvalidWmf);
    QByteArray svg = PicType == TXlsImgTypes::xli_Emf ? EmfToSvg(metafile) : WmfToSvg(metafile);
    // The rebuilt metafile is released before the SVG is parsed.
    metafile = QByteArray();
    if (svg.size() > Limits.DrawingBytes)
        XlsRaise(msg::ErrInvalidWmf);
    auto renderer = std::make_shared<QSvgRenderer>(svg);
    if (!renderer->isValid())
        XlsRaise(msg::ErrInvalidWmf);
    // Picture is filled only after every check has passed, so a failure leaves it as the caller
    // emptied it.
    Picture.Svg = std::move(svg);
    Picture.Renderer = std::move(renderer);
    Picture.Records = records;
}

void ImageFromBlip(
    const QByteArray& Stream, TXlsImgTypes PicType, TXlsPicture& Picture, bool& Handled, const TMetafileLimits& Limits)
{
    Handled = true;
    switch (PicType) {
    case TXlsImgTypes::xli_Emf:
    case TXlsImgTypes::xli_Wmf:
        // Each kind empties Picture before decoding, so a decode that raises leaves Picture empty.
        Picture = {};
        LoadMetafileBlip(Picture, Stream, PicType, Limits);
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
    // An unknown kind leaves Picture untouched.
    case TXlsImgTypes::xli_Unknown: Handled = false; break;
    }
}

} // namespace xls
