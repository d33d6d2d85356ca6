/*
 * A differential check of the two number renderers. CompareNumberRenderers prepares the format,
 * renders the value through the prepared form and then through FormatCellValue, and reports both
 * results when the text or the colour differ. FuzzNumberFormat turns fuzz bytes into a number, a
 * date-system flag, one of two settings sets and a format string, and aborts on any report.
 */
#include "FormatCompare.h"

#include "cells/UXlNumberFormat.h"
#include "cells/UXlPreparedFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace xls_fuzz {

QString CompareNumberRenderers(
    const QString& Format, double Value, bool Dates1904, const platform::FormatSettings& Settings)
{
    const auto prepared = xls::TPreparedNumberFormat::Prepare(Format, Settings);
    // With no prepared form the format goes only to FormatCellValue, so there is nothing to
    // compare.
    if (!prepared)
        return {};
    // Both colour outputs start at the same marker, so two renderers that leave the colour unset
    // still match.
    constexpr quint32 Unchanged = 0x123456;
    std::u16string written;
    quint32 preparedColor = Unchanged;
    // A false result means this value falls back to FormatCellValue, which counts as agreement.
    if (!prepared->AppendNumber(Value, Dates1904, written, preparedColor))
        return {};
    QString text;
    quint32 color = Unchanged;
    xls::FormatCellValue(Value, Format, Dates1904, text, &Settings, color);
    const QString preparedText = QString::fromStdU16String(written);
    if (preparedText == text && preparedColor == color)
        return {};
    return QStringLiteral("format [%1] with %2%3: prepared [%4] colour %5, general [%6] colour %7")
        .arg(Format)
        .arg(Value, 0, 'g', 17)
        .arg(Dates1904 ? QStringLiteral(" (1904)") : QString())
        .arg(preparedText)
        .arg(preparedColor, 6, 16, QChar(u'0'))
        .arg(text)
        .arg(color, 6, 16, QChar(u'0'));
}

void FuzzNumberFormat(const uint8_t* Data, size_t Size)
{
    if (Size < 9)
        return;
    double value = 0;
    // memcpy reads the first 8 bytes as a host-order double with no alignment needed, so any bit
    // pattern can arrive, NaN and infinities included.
    std::memcpy(&value, Data, sizeof value);
    const uint8_t choice = Data[8];
    static const platform::FormatSettings english = platform::FormatSettings::englishUS();
    // The second settings swap the separators and clear the AM/PM strings, so comma-decimal output
    // and missing AM/PM text are also compared.
    static const platform::FormatSettings comma = [] {
        platform::FormatSettings s = platform::FormatSettings::englishUS();
        s.decimalSeparator = u',';
        s.thousandSeparator = u'.';
        s.dateSeparator = u'.';
        s.timeAMString.clear();
        s.timePMString.clear();
        return s;
    }();
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(Data + 9), qsizetype(Size - 9));
    // Bit 0 selects 1904 dates and bit 1 selects the comma settings; a choice of 3 gives both.
    const QString difference
        = CompareNumberRenderers(format, value, (choice & 1) != 0, (choice & 2) != 0 ? comma : english);
    if (!difference.isEmpty()) {
        std::fprintf(stderr, "%s\n", difference.toUtf8().constData());
        std::abort();
    }
}

} // namespace xls_fuzz
