#pragma once

// Definitions shared by the whole workbook reader and the grid import: the
// value types exchanged through the spreadsheet interface and a few helpers
// (column letters, cached format settings, strict float parse, wide upper
// case, date formatting with the 1904 date system).

#include "core/FormatSettings.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <vector>

namespace xls {

struct TXlsCellRange {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
};

struct TXlsCellValue {
    QVariant Value;
    qint32 XF = -1; // -1: there is no cell
    bool IsFormula = false;
};

struct TRTFRun {
    quint16 FirstChar = 0;
    quint16 FontIndex = 0;
    friend bool operator==(const TRTFRun&, const TRTFRun&) = default;
};

using TRTFRunList = std::vector<TRTFRun>;

struct TRichString {
    QString Value;
    TRTFRunList RTFRuns;
};

struct TClientAnchor {
    quint16 Flag = 0;
    quint16 Col1 = 0;
    quint16 Dx1 = 0;
    quint16 Row1 = 0;
    quint16 Dy1 = 0;
    quint16 Col2 = 0;
    quint16 Dx2 = 0;
    quint16 Row2 = 0;
    quint16 Dy2 = 0;
};

struct TImageProperties {
    qint32 Col1 = 0;
    qint32 dx1 = 0;
    qint32 Row1 = 0;
    qint32 dy1 = 0;
    qint32 Col2 = 0;
    qint32 dx2 = 0;
    qint32 Row2 = 0;
    qint32 dy2 = 0;
    QString FileName;
};

enum class TXlsImgTypes { xli_Emf, xli_Wmf, xli_Jpeg, xli_Png, xli_Bmp, xli_Unknown };

enum class TXlAnchorType { at_MoveAndResize, at_MoveAndDontResize, at_DontMoveAndDontResize };

struct TXlsMargins {
    long double Left = 0;
    long double Top = 0;
    long double Right = 0;
    long double Bottom = 0;
    long double Header = 0;
    long double Footer = 0;
};

struct TXlsNamedRange {
    QString Name;
    QString RangeFormula;
    qint32 OptionFlags = 0;
    qint32 NameSheetIndex = 0;
};

enum class TXlsSheetVisible { sv_Visible, sv_Hidden, sv_VeryHidden };

enum class THyperLinkType { hl_URL, hl_LocalFile, hl_UNC, hl_CurrentWorkbook };

struct THyperLink {
    THyperLinkType LinkType = THyperLinkType::hl_URL;
    QString Description;
    QString TargetFrame;
    QString TextMark;
    QString Text;
    QString Hint;
};

// An index into the workbook palette.
using TColorPaletteRange = int;
inline constexpr TColorPaletteRange ColorPaletteFirst = 1;
inline constexpr TColorPaletteRange ColorPaletteLast = 56;

// Column name of the 1-based column N: 1 "A", 26 "Z", 27 "AA", 703 "AAA".
QString ColumnLetters(int N);

// The user's locale settings as they were at first use in this run.
const platform::FormatSettings& DefaultFormatSettings();
// English (United States), for numbers inside formula text.
const platform::FormatSettings& EnglishUSFormatSettings();

// Fills empty morning and afternoon designators with "AM" and "PM".
void EnsureAmPmStrings(platform::FormatSettings& Settings);

// Locale-independent parse: optional sign, digits with "." as decimal point,
// optional exponent, nothing else. True only when the whole text is a number.
bool TryStrToXlsFloat(const QString& Text, long double& Value);

// Upper case of every Unicode letter, for comparing names without case.
QString UpperCaseWide(const QString& Text);

// Formats a workbook date serial; Is1904 adds the 1462 days between the two
// date systems. Any failure gives "##".
QString XlsFormatDateTime(const QString& Format, bool Is1904, const platform::FormatSettings& Settings, double Value);
QString XlsFormatDateTime(const QString& Format, bool Is1904, double Value);

// Text of a cell value as the platform's variant conversion gives it. Kept
// for the interface only: the import renders values through their formats.
QString VariantToText(const QVariant& Value);

} // namespace xls
