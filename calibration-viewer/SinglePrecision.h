#pragma once

#include "core/FormatSettings.h"

#include <QString>

#include <cmath>

namespace quorbit {

// The calibration keeps its values in single precision and works out its
// formulas in extended precision (long double); each store into a single
// value rounds. These helpers make those two steps explicit.

// Rounds an extended value to single; a value beyond the single range
// becomes an infinity of its sign rather than undefined behaviour.
float toSingle(long double value);

// A formula step whose result is not a finite number has failed
// (division by zero, overflow or an invalid operation).
inline bool stepFailed(long double value) { return !std::isfinite(value); }

// The step's value, or 0 when it failed.
inline long double orZero(long double value) { return stepFailed(value) ? 0.0L : value; }

// Parses a cell with the user's locale settings into a single value; blanks
// around the number are allowed. A number beyond the single range does not
// parse either, since it cannot be held.
bool parseSingle(const QString& text, float& value, const platform::FormatSettings& settings);

// The same, with 0 for a text that does not parse.
float parseSingleOrZero(const QString& text, const platform::FormatSettings& settings);

} // namespace quorbit
