/*
 * Decodes XF (cell format), FONT and FORMAT records into the reader's format structures.
 * TXFRecord's getters pull bit fields from fixed offsets once the constructor has checked for 20
 * bytes. XlFormat gathers those fields, resolving the font through the font list and the
 * number-format string through the format list. The format list is sorted by id only on the first
 * lookup after an Add. An id it lacks falls back to the built-in table, where ids 14 and 22 follow
 * the order of the user's short date format.
 */
#include "cells/UXlsXF.h"

#include "text/UXlMessages.h"
#include "text/UXlsStrings.h"
#include "base/XlsBytes.h"

#include <algorithm>

namespace xls {

namespace {

// BIFF colour index to the 1-based palette position callers use.
int paletteIndex(int biffIndex) { return biffIndex - 7; }

// Border colours: indexes up to 7 (the fixed system colours) become 1.
int borderPaletteIndex(int biffIndex) { return biffIndex > 7 ? biffIndex - 7 : 1; }

// The cast relies on the enum's values matching the stored codes in order.
TXlBorderStyle borderStyle(int code)
{
    // Codes 14 and 15 are not defined for BIFF8: no border.
    return code <= int(TXlBorderStyle::fbs_Slanted_dash_dot) ? TXlBorderStyle(code) : TXlBorderStyle::fbs_None;
}

} // namespace

// ---- XF ----------------------------------------------------------------

TXFRecord::TXFRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    // 20 bytes reaches the last field read, the colour word at offset 18.
    RequireDataSize(20);
}

quint16 TXFRecord::FontIndex() const { return GetWord(Body(), 0); }
quint16 TXFRecord::FormatIndex() const { return GetWord(Body(), 2); }

THXlAlignment TXFRecord::HAlign() const
{
    // Byte 6 holds the horizontal alignment in bits 0-2, the wrap flag in bit 3 (read by
    // FillMisc), and the vertical alignment in bits 4-6.
    const int code = Data()[6] & 0x07;
    // 7 (distributed, a later Excel's) is not one of the reader's alignments.
    return code <= int(THXlAlignment::fha_center_across_selection) ? THXlAlignment(code) : THXlAlignment::fha_general;
}

TVXlAlignment TXFRecord::VAlign() const
{
    const int code = (Data()[6] >> 4) & 0x07;
    // Codes above fva_distributed become bottom.
    return code <= int(TVXlAlignment::fva_distributed) ? TVXlAlignment(code) : TVXlAlignment::fva_bottom;
}

// The pattern is the top 6 bits of the word at 14. That word also holds the top, bottom and
// diagonal border colours in bits 0-6, 7-13 and 14-20, and the diagonal line style in bits 21-24.
int TXFRecord::CellPattern() const { return int(GetCardinal(Body(), 14) >> 26); }
// Word 18 packs the foreground colour in bits 0-6 and the background colour in bits 7-13.
int TXFRecord::CellFgColorIndex() const { return GetWord(Body(), 18) & 0x7F; }
int TXFRecord::CellBgColorIndex() const { return (GetWord(Body(), 18) >> 7) & 0x7F; }

TXlBorderStyle TXFRecord::GetBorderStyle(TXlBorderSide Side) const
{
    switch (Side) {
    // Byte 10 holds the left (low nibble) and right (high nibble) line styles, and byte 11 holds
    // the top and bottom ones.
    case TXlBorderSide::Left: return borderStyle(Data()[10] & 0x0F);
    case TXlBorderSide::Right: return borderStyle(Data()[10] >> 4);
    case TXlBorderSide::Top: return borderStyle(Data()[11] & 0x0F);
    case TXlBorderSide::Bottom: return borderStyle(Data()[11] >> 4);
    case TXlBorderSide::Diagonal: return borderStyle(int((GetCardinal(Body(), 14) >> 21) & 0x0F));
    }
    // Reached only for a Side value outside the five enumerators.
    return TXlBorderStyle::fbs_None;
}

int TXFRecord::GetBorderColorIndex(TXlBorderSide Side) const
{
    // Word 12 gives the left and right colours in bits 0-6 and 7-13. Its top two bits are what
    // DiagonalStyle reads.
    const quint16 sides = GetWord(Body(), 12);
    const quint32 more = GetCardinal(Body(), 14);
    switch (Side) {
    case TXlBorderSide::Left: return sides & 0x7F;
    case TXlBorderSide::Right: return (sides >> 7) & 0x7F;
    case TXlBorderSide::Top: return int(more & 0x7F);
    case TXlBorderSide::Bottom: return int((more >> 7) & 0x7F);
    case TXlBorderSide::Diagonal: return int((more >> 14) & 0x7F);
    }
    return 0;
}

TXlDiagonalBorder TXFRecord::DiagonalStyle() const { return TXlDiagonalBorder(GetWord(Body(), 12) >> 14); }

TXlFillMisc TXFRecord::FillMisc() const
{
    // Word 4 holds locked in bit 0 and hidden in bit 1. Bits 4 and up are kept unshifted as
    // Parent.
    const quint16 protection = GetWord(Body(), 4);
    TXlFillMisc misc;
    misc.Locked = (protection & 0x01) != 0;
    misc.Hidden = (protection & 0x02) != 0;
    misc.Parent = protection & 0xFFF0;
    misc.WrapText = (Data()[6] & 0x08) != 0;
    // Rotation is the raw byte 7. Byte 8 holds the indent in bits 0-3 and shrink-to-fit in bit 4.
    misc.Rotation = Data()[7];
    misc.Indent = Data()[8] & 0x0F;
    misc.ShrinkToFit = (Data()[8] & 0x10) != 0;
    return misc;
}

TXlFormat TXFRecord::XlFormat(const TFontRecordList& FontList, TFormatRecordList& FormatList) const
{
    // Uses the default format settings, so ids 14 and 22 follow the default short date order.
    return XlFormat(FontList, FormatList, DefaultFormatSettings());
}

TXlFormat TXFRecord::XlFormat(
    const TFontRecordList& FontList, TFormatRecordList& FormatList, const platform::FormatSettings& Settings) const
{
    TXlFormat result;

    // Stored indexes skip 4: a stored 5 selects list entry 4, while 0 to 3 are used as they stand.
    // An index past the list falls back to entry 0.
    int font = FontIndex();
    if (font > 3)
        --font; // BIFF8 has no font 4
    if (font >= FontList.Count())
        font = 0;
    if (font < FontList.Count()) // a workbook without fonts keeps the empty font
        result.Font = FontList.GetItems(font)->XlFont();

    const auto border = [this](TXlBorderSide side) {
        // Border colour indexes of 7 or less become position 1; for example, 10 becomes 3.
        return TXlOneBorder{GetBorderStyle(side), borderPaletteIndex(GetBorderColorIndex(side))};
    };
    result.Borders.Left = border(TXlBorderSide::Left);
    result.Borders.Right = border(TXlBorderSide::Right);
    result.Borders.Top = border(TXlBorderSide::Top);
    result.Borders.Bottom = border(TXlBorderSide::Bottom);
    result.Borders.Diagonal = border(TXlBorderSide::Diagonal);
    result.Borders.DiagonalStyle = DiagonalStyle();

    // A format id with no FORMAT record in the workbook resolves to the built-in table.
    result.Format = FormatList.GetFormat(FormatIndex(), Settings);

    // The stored pattern is raised by one, so a stored 1 gives 2. Fill colours subtract 7 without
    // the floor that border colours get, so BIFF index 8 becomes 1 and indexes below 8 give 0 or
    // less.
    result.FillPattern.Pattern = CellPattern() + 1;
    result.FillPattern.FgColorIndex = paletteIndex(CellFgColorIndex());
    result.FillPattern.BgColorIndex = paletteIndex(CellBgColorIndex());

    result.HAlignment = HAlign();
    result.VAlignment = VAlign();
    const TXlFillMisc misc = FillMisc();
    result.Locked = misc.Locked;
    result.Hidden = misc.Hidden;
    result.Parent = misc.Parent;
    result.WrapText = misc.WrapText;
    result.ShrinkToFit = misc.ShrinkToFit;
    result.Rotation = misc.Rotation;
    result.Indent = misc.Indent;
    return result;
}

// ---- FONT ----------------------------------------------------------------

TFontRecord::TFontRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(14); // the fields before the name; the name checks itself
}

QString TFontRecord::Name() const { return ReadStringAt(1, *this, 14); }

quint16 TFontRecord::Height() const { return GetWord(Body(), 0); }
quint16 TFontRecord::ColorIndex() const { return GetWord(Body(), 4); }

TXlFontStyles TFontRecord::Style() const
{
    TXlFontStyles style;
    const quint16 options = GetWord(Body(), 2);
    // A font is bold only when word 6 is exactly 700, so a value such as 800 does not set bold.
    if (GetWord(Body(), 6) == 700)
        style.Include(TXlFontStyle::flsBold);
    if (options & 0x02)
        style.Include(TXlFontStyle::flsItalic);
    if (options & 0x08)
        style.Include(TXlFontStyle::flsStrikeOut);
    // Escapement 1 gives superscript and 2 gives subscript; any other value adds neither.
    const quint16 escapement = GetWord(Body(), 8);
    if (escapement == 1)
        style.Include(TXlFontStyle::flsSuperscript);
    else if (escapement == 2)
        style.Include(TXlFontStyle::flsSubscript);
    return style;
}

TXlUnderline TFontRecord::Underline() const
{
    // Codes other than the four listed, including 0, give no underline.
    switch (Data()[10]) {
    case 0x01: return TXlUnderline::fu_Single;
    case 0x02: return TXlUnderline::fu_Double;
    case 0x21: return TXlUnderline::fu_SingleAccounting;
    case 0x22: return TXlUnderline::fu_DoubleAccounting;
    default: return TXlUnderline::fu_None;
    }
}

quint8 TFontRecord::Family() const { return Data()[11]; }
quint8 TFontRecord::Charset() const { return Data()[12]; }

TXlFont TFontRecord::XlFont() const
{
    TXlFont font;
    font.Name = Name();
    font.Size20 = Height();
    // The font colour is shifted the same way as fill colours, so BIFF index 8 becomes 1.
    font.ColorIndex = paletteIndex(ColorIndex());
    font.Style = Style();
    font.Underline = Underline();
    font.Family = Family();
    font.CharSet = Charset();
    return font;
}

// ---- FORMAT ----------------------------------------------------------------

TFormatRecord::TFormatRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(2);
}

quint16 TFormatRecord::FormatId() const { return GetWord(Body(), 0); }

QString TFormatRecord::Value() const { return ReadStringAt(2, *this, 2); }

int TFormatRecordList::Add(std::unique_ptr<TFormatRecord> aRecord)
{
    // Any add marks the list unsorted, so the next Find sorts it again before searching.
    FSorted = false;
    return TBaseRecordList::Add(std::move(aRecord));
}

void TFormatRecordList::Sort()
{
    // A stable sort keeps records that share an id in file order.
    std::stable_sort(FList.begin(), FList.end(), [](const auto& a, const auto& b) {
        return static_cast<const TFormatRecord*>(a.get())->FormatId()
            < static_cast<const TFormatRecord*>(b.get())->FormatId();
    });
    FSorted = true;
}

bool TFormatRecordList::Find(int FormatId, int& Index)
{
    if (!FSorted)
        Sort();
    // The search key for item i is its FormatId, the same key the list is sorted by.
    return BinarySearch(Count(), FormatId, Index, [this](int i) { return int(GetItems(i)->FormatId()); });
}

QString TFormatRecordList::GetFormat(int FormatId) { return GetFormat(FormatId, DefaultFormatSettings()); }

QString TFormatRecordList::GetFormat(int FormatId, const platform::FormatSettings& Settings)
{
    int index = 0;
    // A workbook's own FORMAT record for an id takes precedence over the built-in string for that
    // id.
    if (Find(FormatId, index))
        return GetItems(index)->Value();
    return BuiltInFormat(FormatId, Settings);
}

// ---- Built-in formats ----------------------------------------------------------------

namespace {

// The table is indexed by format id. The empty strings at 5-8, 23-36 and 41-44 mean those ids have
// no built-in text; id 0 (General) is also empty.
constexpr const char* kBuiltInFormats[50] = {
    "",                                                     // 0 General
    "0",                                                    // 1
    "0.00",                                                 // 2
    "#,##0",                                                // 3
    "#,##0.00",                                             // 4
    "", "", "", "",                                         // 5-8
    "0%",                                                   // 9
    "0.00%",                                                // 10
    "0.00E+00",                                             // 11
    "# ?/?",                                                // 12
    "# ?\?/?\?",                                            // 13 (escaped: not a trigraph)
    "mm/dd/YYYY",                                           // 14
    "DD-MMM-YY",                                            // 15
    "DD-MMM",                                               // 16
    "MMM-YY",                                               // 17
    "h:mm AM/PM",                                           // 18
    "h:mm:ss AM/PM",                                        // 19
    "hh:mm",                                                // 20
    "hh:mm:ss",                                             // 21
    "mm/dd/YYYY hh:mm",                                     // 22
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", // 23-36
    "#,##0 _$;-#,##0 _$",                                   // 37
    "#,##0 _$;[Red]-#,##0 _$",                              // 38
    "#,##0.00 _$;-#,##0.00 _$",                             // 39
    "#,##0.00 _$;[Red]-#,##0.00 _$",                        // 40
    "", "", "", "",                                         // 41-44
    "mm:ss",                                                // 45
    "[h]:mm:ss",                                            // 46
    "mm:ss.0",                                              // 47
    "##0.0E+0",                                             // 48
    "@",                                                    // 49
};

// The date part of ids 14 and 22 in the order of the user's short date
// format; empty when that format names no year, month or day.
QString localDatePart(const platform::FormatSettings& Settings)
{
    const QString sep(Settings.dateSeparator);
    // Only the first y, m or d (in any case) in the short date format picks the order. For
    // example, dd.MM.yyyy with separator '.' gives dd.mm.YYYY.
    for (QChar c : Settings.shortDateFormat) {
        switch (c.toLower().unicode()) {
        case u'y': return "YYYY" + sep + "mm" + sep + "dd";
        case u'm': return "mm" + sep + "dd" + sep + "YYYY";
        case u'd': return "dd" + sep + "mm" + sep + "YYYY";
        default: break;
        }
    }
    // Reached when the format has no y, m or d at all; the caller then uses the fixed table entry.
    return QString();
}

} // namespace

QString BuiltInFormat(int Id) { return BuiltInFormat(Id, DefaultFormatSettings()); }

QString BuiltInFormat(int Id, const platform::FormatSettings& Settings)
{
    // Ids outside 0-49 give an empty string, as do table slots with no text.
    if (Id < 0 || Id >= 50)
        return QString();
    if (Id == 14 || Id == 22) {
        const QString date = localDatePart(Settings);
        // For example, a short date of M/d/yyyy with '/' and time separator ':' makes id 22
        // mm/dd/YYYY hh:mm.
        if (!date.isEmpty())
            return Id == 14 ? date : date + " hh" + QString(Settings.timeSeparator) + "mm";
    }
    return QString::fromLatin1(kBuiltInFormats[Id]);
}

} // namespace xls
