#pragma once

// From a picture-store entry to image file bytes: the kind of image, the
// bytes of JPEG, PNG and bitmap images as files, and metafiles rebuilt into
// metafile files (deflated data inflated, a placeable header for WMF).

#include "text/UXlMessages.h"

#include <QByteArray>
#include <span>

namespace xls {

// Largest metafile accepted, stated or inflated: a picture that claims or
// grows to more is refused as invalid.
inline constexpr qint64 MaxMetafileSize = 256LL * 1024 * 1024;

// The kind of image of a picture-store entry's Windows blip type.
TXlsImgTypes BlipImageType(quint8 BlipType);

// Writes the metafile file for the metafile blip bytes Source (as a
// picture-store entry writes them) into Dest. Fails with "Wmf file is
// invalid" when deflated data is broken, cut short or too large.
void RebuildMetafile(QByteArray& Dest, const QByteArray& Source, TXlsImgTypes PicType, qint64 Limit = MaxMetafileSize);

// Exclusive-or of the first ten 16-bit words of a placeable metafile header.
quint16 PlaceableHeaderChecksum(std::span<const quint8, 20> Header);

} // namespace xls
