#pragma once

#include "core/FormatSettings.h"

#include <QString>

namespace platform {

// Fixed notation with `decimals` places and at most `precision` significant
// digits (capped at 18, the extended type's digits); values with more integer
// digits than that come out in scientific notation. Rounding is half away
// from zero on the decimal digits, a result that rounds to zero carries no
// minus sign, and there is no thousands separator.
QString floatToStrFixed(long double value, int precision, int decimals, const FormatSettings& settings);

// "%W.Df": fixed notation with D decimals, right-aligned in W characters.
QString formatFixedWidth(long double value, int width, int decimals, const FormatSettings& settings);

// Scientific notation "d.ddddE+XX" with `precision` significant digits and at
// least `exponentDigits` exponent digits.
QString floatToStrExponent(long double value, int precision, int exponentDigits, const FormatSettings& settings);

// A number in the settings' notation: optional blanks, sign, digits with the
// decimal separator, optional exponent, optional blanks. Anything else, or
// nothing, fails.
bool tryStrToFloat(QStringView text, long double& value, const FormatSettings& settings);
bool tryStrToFloat(QStringView text, double& value, const FormatSettings& settings);

} // namespace platform
