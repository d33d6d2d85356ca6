#pragma once

// The two number renderers side by side: the prepared format that the grid
// import writes numbers with, and FormatCellValue. They must give the same
// text and colour for every format and number.

#include "core/FormatSettings.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace xls_fuzz {

// Renders Value with Format both ways; empty when the two agree (or the
// prepared format leaves the value or the format to FormatCellValue), else
// what each gave.
QString CompareNumberRenderers(
    const QString& Format, double Value, bool Dates1904, const platform::FormatSettings& Settings);

// The fuzz entry: the first 8 bytes are the number, the next one chooses
// the date system and the settings, the rest is the format in UTF-8.
// Aborts when the renderers disagree.
void FuzzNumberFormat(const uint8_t* Data, size_t Size);

} // namespace xls_fuzz
