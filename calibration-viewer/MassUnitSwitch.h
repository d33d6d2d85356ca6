#pragma once

#include "PointGrid.h"
#include "core/FormatSettings.h"

#include <QString>

namespace quorbit {

// The mass instrument's runs are in pg or ng.
inline const QString kPicogram = QStringLiteral("pg");
inline const QString kNanogram = QStringLiteral("ng");

enum class MassConversion { NanogramToPicogram, PicogramToNanogram };

// Converts the mass (column 1) of every point row, from row 1 while the
// channel is not empty: multiplied or divided by 1000 in extended precision
// and shown as "%11.4f" without the leading blanks. The grid keeps each
// mass unrounded behind its text, so the fit uses the exact value and a
// switch to ng and back gives the loaded masses again. Throws
// platform::Exception "Invalid calibration data" at the first mass that does
// not parse; the rows before it stay converted.
void convertMasses(PointGrid& grid, MassConversion conversion, const platform::FormatSettings& settings);

} // namespace quorbit
