// Cell formats, fonts, number formats and colours.
#include "ExpectMessage.h"
#include "cells/UXlsPalette.h"
#include "cells/UXlsXF.h"
#include "WorkbookFixtures.h"
#include "WorkbookStream.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_fixture;
using xls_test::makeRecordAs;

namespace {

// Builds a FONT record body: the first word (240) comes back as Size20, the bytes 2 and 1 come
// back as Family and CharSet, and colour 10 comes back as ColorIndex 3. The name goes last,
// written by biffString with 1 as its second argument.
QByteArray fontBody(quint16 weight, quint16 options = 0, quint16 escapement = 0, quint8 underline = 0,
    const QString& name = "Arial", quint16 color = 10)
{
    return u16(240) + u16(options) + u16(color) + u16(weight) + u16(escapement) + u8(underline) + u8(2) + u8(1) + u8(0)
        + biffString(name, 1);
}

// An XF body from its fields.
QByteArray xfBody(quint16 font, quint16 format, quint16 protection, quint16 align, quint16 indent, quint8 lr, quint8 tb,
    quint16 sideColors, quint32 more, quint16 fill)
{
    // Twenty bytes in this order: five words, the two border-style bytes, the side-colour word,
    // the 32-bit word of further border and fill fields, and the fill-colour word.
    return u16(font) + u16(format) + u16(protection) + u16(align) + u16(indent) + u8(lr) + u8(tb) + u16(sideColors)
        + u32(more) + u16(fill);
}

// The lists XlFormat resolves an XF's font and format ids against. Each test makes its own, so the
// sort done by the first Find never carries into another test.
struct FormatLists {
    TFontRecordList fonts;
    TFormatRecordList formats;
    FormatLists()
    {
        // Fonts Font0..Font5. XF font index 4 is skipped, so indexes 0..3 pick Font0..Font3,
        // indexes 5 and 6 pick Font4 and Font5, and index 7 falls past the list.
        for (int i = 0; i < 6; ++i)
            fonts.Add(makeRecordAs<TFontRecord>(0x0031, fontBody(400, 0, 0, 0, QString("Font%1").arg(i))));
        // Added with 165 before 164, out of id order, so Find(165) can report index 1 only after
        // sorting by id.
        formats.Add(makeRecordAs<TFormatRecord>(0x041E, u16(165) + biffString("0.000")));
        formats.Add(makeRecordAs<TFormatRecord>(0x041E, u16(164) + biffString("#,##0.0")));
    }
};

} // namespace

TEST(CellFormat, XfFieldsBecomeTheFormatRecord)
{
    FormatLists lists;
    // font 5 (read as the fifth FONT record), format 164, locked + hidden +
    // parent 3, right aligned + wrap + vertical centre + rotation 45,
    // indent 2 + shrink, borders thin/medium/dashed/dotted, colours.
    const quint32 more = 12u | (20u << 7) | (9u << 14) | (3u << 21) | (1u << 26);
    // Traced: the align low bits 3 give right, 0x08 gives wrap, 0x10 gives vertical centre and the
    // high byte 0x2D gives rotation 45. Indent 0x12 gives indent 2 plus shrink. The lr 0x21 and tb
    // 0x43 bytes give styles 1 to 4. The side colours are 8 and 5, with the diagonal kind 2 in
    // bits 14 and up. The more word holds top 12, bottom 20, diagonal colour 9, diagonal style 3
    // and pattern 1. The fill word holds 10 and 64.
    auto xf = makeRecordAs<TXFRecord>(0x00E0,
        xfBody(5, 164, 0x0033, 0x2D00 | 0x03 | 0x08 | 0x10, 0x12, 0x21, 0x43, 8 | (5 << 7) | (2 << 14), more,
            quint16(10 | (64 << 7))));
    const TXlFormat f = xf->XlFormat(lists.fonts, lists.formats);
    EXPECT_EQ(f.Font.Name, "Font4");
    EXPECT_EQ(f.Format, "#,##0.0");
    EXPECT_TRUE(f.Locked);
    EXPECT_TRUE(f.Hidden);
    // Bits 4 and 5 of 0x0033 stay in place, not shifted down; bits 0 and 1 are the locked and
    // hidden flags.
    EXPECT_EQ(f.Parent, 0x0030);
    EXPECT_EQ(f.HAlignment, THXlAlignment::fha_right);
    EXPECT_TRUE(f.WrapText);
    EXPECT_EQ(f.VAlignment, TVXlAlignment::fva_center);
    EXPECT_EQ(f.Rotation, 45);
    EXPECT_EQ(f.Indent, 2);
    EXPECT_TRUE(f.ShrinkToFit);
    EXPECT_EQ(f.Borders.Left.Style, TXlBorderStyle::fbs_Thin);
    EXPECT_EQ(f.Borders.Right.Style, TXlBorderStyle::fbs_Medium);
    EXPECT_EQ(f.Borders.Top.Style, TXlBorderStyle::fbs_Dashed);
    EXPECT_EQ(f.Borders.Bottom.Style, TXlBorderStyle::fbs_Dotted);
    EXPECT_EQ(f.Borders.Left.ColorIndex, 1);    // BIFF 8
    EXPECT_EQ(f.Borders.Right.ColorIndex, 1);   // BIFF 5: a system colour
    EXPECT_EQ(f.Borders.Top.ColorIndex, 5);     // BIFF 12
    EXPECT_EQ(f.Borders.Bottom.ColorIndex, 13); // BIFF 20
    // Colour indexes of 8 and above drop by seven: 9 gives 2, 12 gives 5, 20 gives 13, 10 gives 3
    // and 64 gives 57.
    EXPECT_EQ(f.Borders.Diagonal.ColorIndex, 2);
    EXPECT_EQ(f.Borders.Diagonal.Style, TXlBorderStyle::fbs_Dashed);
    EXPECT_EQ(f.Borders.DiagonalStyle, TXlDiagonalBorder::fdb_DiagUp);
    EXPECT_EQ(f.FillPattern.Pattern, 2); // solid
    EXPECT_EQ(f.FillPattern.FgColorIndex, 3);
    EXPECT_EQ(f.FillPattern.BgColorIndex, 57); // 64, the system colour, not clamped
}

TEST(CellFormat, FontIndexesAndNoFill)
{
    FormatLists lists;
    // Every XF field is zero except the font index, so each call checks the font lookup against
    // the zero defaults.
    const auto fontOf = [&lists](quint16 index) {
        return makeRecordAs<TXFRecord>(0x00E0, xfBody(index, 0, 0, 0, 0, 0, 0, 0, 0, 0))
            ->XlFormat(lists.fonts, lists.formats);
    };
    EXPECT_EQ(fontOf(3).Font.Name, "Font3");
    EXPECT_EQ(fontOf(4).Font.Name, "Font3"); // there is no font 4
    EXPECT_EQ(fontOf(6).Font.Name, "Font5");
    EXPECT_EQ(fontOf(7).Font.Name, "Font0"); // outside the list
    const TXlFormat plain = fontOf(0);
    // A stored pattern of 0 comes back as 1, just as the stored 1 above came back as 2.
    EXPECT_EQ(plain.FillPattern.Pattern, 1);
    EXPECT_EQ(plain.Format, ""); // General
    EXPECT_EQ(plain.Borders.Left.ColorIndex, 1);
}

TEST(CellFormat, FontRecords)
{
    struct Case {
        quint16 weight, options, escapement;
        quint8 underline;
        bool bold, italic, strike, super, sub;
        TXlUnderline expected;
    };
    // Weight 700 sets bold but 800 does not; options 0x02 and 0x08 give italic and strike-out;
    // escapement 1 and 2 give superscript and subscript, 3 neither; underline 0x05 maps to none.
    const Case cases[] = {
        {700, 0, 0, 0, true, false, false, false, false, TXlUnderline::fu_None},
        {800, 0x02, 1, 1, false, true, false, true, false, TXlUnderline::fu_Single},
        {400, 0x08, 2, 2, false, false, true, false, true, TXlUnderline::fu_Double},
        {400, 0, 0, 0x21, false, false, false, false, false, TXlUnderline::fu_SingleAccounting},
        {400, 0, 0, 0x22, false, false, false, false, false, TXlUnderline::fu_DoubleAccounting},
        {400, 0, 3, 0x05, false, false, false, false, false, TXlUnderline::fu_None},
    };
    for (const Case& c : cases) {
        const TXlFont font
            = makeRecordAs<TFontRecord>(0x0031, fontBody(c.weight, c.options, c.escapement, c.underline))->XlFont();
        SCOPED_TRACE(c.weight);
        EXPECT_EQ(font.Style.Contains(TXlFontStyle::flsBold), c.bold);
        EXPECT_EQ(font.Style.Contains(TXlFontStyle::flsItalic), c.italic);
        EXPECT_EQ(font.Style.Contains(TXlFontStyle::flsStrikeOut), c.strike);
        EXPECT_EQ(font.Style.Contains(TXlFontStyle::flsSuperscript), c.super);
        EXPECT_EQ(font.Style.Contains(TXlFontStyle::flsSubscript), c.sub);
        EXPECT_EQ(font.Underline, c.expected);
        EXPECT_EQ(font.Size20, 240);
        EXPECT_EQ(font.ColorIndex, 3);
        EXPECT_EQ(font.Family, 2);
        EXPECT_EQ(font.CharSet, 1);
        EXPECT_EQ(font.Name, "Arial");
    }
    const QString wide = QString::fromUtf16(u"\u6E38\u30B4\u30B7\u30C3\u30AF");
    // left(14) keeps the fixed part before the name (five words, four bytes), and the name is
    // rewritten with biffString's third argument set; Name() must return the same text.
    EXPECT_EQ(
        makeRecordAs<TFontRecord>(0x0031, fontBody(400, 0, 0, 0, wide).left(14) + biffString(wide, 1, true))->Name(),
        wide);
}

TEST(NumberFormats, FormatRecordsAndBuiltIns)
{
    FormatLists lists;
    EXPECT_EQ(lists.formats.GetFormat(164), "#,##0.0");
    EXPECT_EQ(lists.formats.GetFormat(165), "0.000");
    // 166 has no FORMAT record here, so it gives an empty string.
    EXPECT_EQ(lists.formats.GetFormat(166), "");
    EXPECT_EQ(lists.formats.GetFormat(4), "#,##0.00");
    int index = -1;
    EXPECT_TRUE(lists.formats.Find(165, index)); // sorted by id on the first lookup
    EXPECT_EQ(index, 1);

    platform::FormatSettings us = platform::FormatSettings::englishUS();
    us.shortDateFormat = "M/d/yyyy";
    // Ids 14 and 22 are built from shortDateFormat (M/d/yyyy becomes mm/dd/YYYY); ids 23, 44 and
    // 50 give empty text.
    const std::pair<int, const char*> table[] = {
        {0, ""},
        {1, "0"},
        {3, "#,##0"},
        {9, "0%"},
        {12, "# ?/?"},
        {13, "# ?\?/?\?"},
        {15, "DD-MMM-YY"},
        {18, "h:mm AM/PM"},
        {20, "hh:mm"},
        {23, ""},
        {37, "#,##0 _$;-#,##0 _$"},
        {40, "#,##0.00 _$;[Red]-#,##0.00 _$"},
        {44, ""},
        {46, "[h]:mm:ss"},
        {47, "mm:ss.0"},
        {48, "##0.0E+0"},
        {49, "@"},
        {50, ""},
        {14, "mm/dd/YYYY"},
        {22, "mm/dd/YYYY hh:mm"},
    };
    for (const auto& [id, text] : table)
        EXPECT_EQ(BuiltInFormat(id, us), QString(text)) << id;

    platform::FormatSettings german = us;
    german.shortDateFormat = "dd.MM.yyyy";
    german.dateSeparator = u'.';
    EXPECT_EQ(BuiltInFormat(14, german), "dd.mm.YYYY");
    // The time separator replaces the colon in the time part of id 22.
    german.timeSeparator = u'.';
    EXPECT_EQ(BuiltInFormat(22, german), "dd.mm.YYYY hh.mm");
    platform::FormatSettings iso = us;
    iso.shortDateFormat = "yyyy-MM-dd";
    iso.dateSeparator = u'-';
    EXPECT_EQ(BuiltInFormat(14, iso), "YYYY-mm-dd");
    platform::FormatSettings none = us;
    none.shortDateFormat = "ee";
    EXPECT_EQ(BuiltInFormat(14, none), "mm/dd/YYYY");
}

TEST(Palette, RecordAndStandardColours)
{
    // A count word of 3, then four bytes per colour. Bytes 10, 20, 30 give 0x1E140A, the first
    // byte lowest, and the fourth byte does not show in the result.
    const QByteArray body
        = u16(3) + u8(1) + u8(2) + u8(3) + u8(0) + u8(4) + u8(5) + u8(6) + u8(0) + u8(10) + u8(20) + u8(30) + u8(0xFF);
    auto palette = makeRecordAs<TPaletteRecord>(0x0092, body);
    EXPECT_EQ(palette->GetCount(), 3);
    EXPECT_EQ(palette->GetColor(2), 0x1E140Au);
    EXPECT_XLS_MESSAGE(
        palette->GetColor(3), "The index \"3\" of the property \"Palette Color Index\" is not in the range 0-2");
    EXPECT_EQ(StandardPaletteColor(0), 0x000000u);
    EXPECT_EQ(StandardPaletteColor(1), 0xFFFFFFu);
    EXPECT_EQ(StandardPaletteColor(2), 0x0000FFu); // red
    EXPECT_EQ(StandardPaletteColor(55), 0x333333u);
    EXPECT_XLS_MESSAGE(
        StandardPaletteColor(56), "The index \"56\" of the property \"Palette index\" is not in the range 0-55");

    // Through the file object: 1-based, the workbook's palette when it has one.
    auto standard = openStream(globals({"S"}) + sheet({}));
    // GetColorPalette is 1-based, so 3 reads standard index 2.
    EXPECT_EQ(standard->GetColorPalette(3), 0x0000FFu); // red
    auto custom = openStream(globals({"S"}, {}, record(0x0092, body)) + sheet({}));
    EXPECT_EQ(custom->GetColorPalette(3), 0x1E140Au);
    EXPECT_EQ(custom->GetColorPalette(4), 0x00FF00u); // past the record's three: the standard colour
    EXPECT_EQ(custom->GetColorPalette(56), 0x333333u);
}
