#pragma once

// Number-format rendering: a cell value shown as text through the number
// format string of its cell format, as a spreadsheet displays it. The format
// is split into sections, one is chosen by the value's sign or by
// conditions, its optional colour is read, and it is turned into text piece
// by piece: literals, currency text, elapsed times, date-time runs,
// fractions and digit runs. Free functions without state, and a cache of
// parsed formats for rendering many cells.

#include "core/FormatSettings.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <unordered_map>

namespace xls {

// Colours are 0x00BBGGRR values.

// Renders Value with Format. Settings may be null (the user's locale). Color
// changes only when the chosen section names a colour.
void FormatCellValue(const QVariant& Value, const QString& Format, bool Dates1904, QString& Text,
    const platform::FormatSettings* Settings, quint32& Color);

struct TParsedSections;

// Formats split into their sections once, for rendering many cells; keyed by
// the format string.
class TNumberFormatCache {
public:
    TNumberFormatCache();
    ~TNumberFormatCache();
    TNumberFormatCache(const TNumberFormatCache&) = delete;
    TNumberFormatCache& operator=(const TNumberFormatCache&) = delete;

    const TParsedSections& Get(const QString& Format);

private:
    struct Hash {
        size_t operator()(const QString& Text) const { return qHash(Text); }
    };
    std::unordered_map<QString, std::unique_ptr<TParsedSections>, Hash> FParsed;
    QString FLastFormat;
    const TParsedSections* FLast = nullptr;
};

// FormatCellValue with the formats parsed once through Cache.
void FormatCellValue(const QVariant& Value, const QString& Format, bool Dates1904, QString& Text,
    const platform::FormatSettings* Settings, quint32& Color, TNumberFormatCache& Cache);

// The same, also telling whether the section showed a date or a time part.
void RenderFormattedValue(const QVariant& Value, const QString& Format, bool Dates1904, QString& Text,
    const platform::FormatSettings* Settings, bool& HasTime, bool& HasDate, quint32& Color);

// Appends what FormatCellValue gives for a number without a format (General),
// for filling many cells without a string for each.
void AppendGeneralNumber(double Value, const platform::FormatSettings* Settings, std::u16string& Text);

// True when Format shows a date or a time part (tried with the integer 10).
bool FormatHasDateTime(const QString& Format, bool& HasDate, bool& HasTime, const platform::FormatSettings* Settings);

} // namespace xls
