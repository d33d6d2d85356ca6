#pragma once

// Metafiles to SVG through Debian's renderers: libemf2svg for EMF, libwmf
// for WMF (a placeable WMF file). Both fail with "Wmf file is invalid".

#include <QByteArray>

namespace xls {

QByteArray EmfToSvg(const QByteArray& Emf);
QByteArray WmfToSvg(const QByteArray& Wmf);

} // namespace xls
