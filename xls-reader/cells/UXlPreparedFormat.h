#pragma once

// Number formats prepared once for rendering many numbers: each section of
// a format is turned into a list of steps (literal text, digit runs, date
// and time parts, elapsed times, fractions) that write straight into a text buffer,
// the digits without a string of their own and the dates worked out from
// the serial number by arithmetic. The text is the one FormatCellValue
// gives for the same number.

#include "core/FormatSettings.h"

#include <QString>

#include <memory>
#include <string>

namespace xls {

class TPreparedNumberFormat {
public:
    // Null when the format holds a part that only FormatCellValue renders
    // (the locale's long date and time forms and its own date pictures,
    // line breaks). Settings must outlive the prepared format.
    static std::unique_ptr<TPreparedNumberFormat> Prepare(
        const QString& Format, const platform::FormatSettings& Settings);
    ~TPreparedNumberFormat();
    TPreparedNumberFormat(const TPreparedNumberFormat&) = delete;
    TPreparedNumberFormat& operator=(const TPreparedNumberFormat&) = delete;

    // Appends the text of the number Value and sets Color as FormatCellValue
    // does. False, with nothing appended and Color unchanged, for a value
    // left to FormatCellValue (infinities, NaN). Renders one number at a
    // time (it keeps scratch buffers).
    bool AppendNumber(double Value, bool Dates1904, std::u16string& Text, quint32& Color) const;

private:
    struct TImpl;
    explicit TPreparedNumberFormat(std::unique_ptr<TImpl> Impl);
    std::unique_ptr<TImpl> FImpl;
};

} // namespace xls
