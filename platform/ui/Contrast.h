#pragma once

#include <QColor>

namespace platform {

// Legibility of text on a background, by relative luminance as the web's
// accessibility guidelines define it.

// 0 for black to 1 for white.
double relativeLuminance(const QColor& color);
// From 1 (the same luminance) to 21 (black on white); order does not matter.
double contrastRatio(const QColor& a, const QColor& b);

// The least contrast that keeps normal text legible.
inline constexpr double MinTextContrast = 4.5;

// White or black, whichever reads better on `background`.
QColor blackOrWhiteOn(const QColor& background);

// `wanted` where it is legible on `background`; otherwise the same hue made
// lighter (on a dark background) or darker (on a light one) until it is.
QColor legibleOn(const QColor& wanted, const QColor& background, double minimum = MinTextContrast);

} // namespace platform
