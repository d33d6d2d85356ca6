// The grid import end to end on small workbooks written by the tests: what
// lands in the grid (texts, sizes, fonts, colours, merges, outline nodes).
#include "ImportFixtures.h"
#include "ShapedWorkbooks.h"
#include "WorkbookFixtures.h"

#include "ExpectMessage.h"
#include "cells/UXlNumberFormat.h"
#include "cells/UXlsXF.h"
#include "import/GridExcelIO.h"

#include "grid/TDataGrid.h"

#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <gtest/gtest.h>

using namespace xls_fixture;
using namespace xls_test;
using platform::TAlignment;

namespace {

// XF indexes of the cell formats the sheet below uses (16 built-in ones first).
enum : quint16 { xfPercent = 16, xfRed, xfFill, xfUp45, xfDown45, xfStacked, xfCentre, xfBoldFont };

QByteArray formatsAndFonts()
{
    return fontRecord("Courier New", 240, 10, 700, 2, 1) // font 1: 12 pt, red, bold, italic, underlined
        + formatRecord(164, "0.00%") + formatRecord(165, "[Red]0") + xfRecord({.Format = 164})
        + xfRecord({.Format = 165}) + xfRecord({.Pattern = 1, .FgColor = 12}) + xfRecord({.Rotation = 45})
        + xfRecord({.Rotation = 135}) + xfRecord({.Rotation = 255}) + xfRecord({.HAlign = 2}) + xfRecord({.Font = 1});
}

QByteArray formulaCell(quint16 row, quint16 col, double cached, const QByteArray& tokens, quint16 xf = 15)
{
    return record(
        0x0006, u16(row) + u16(col) + u16(xf) + f64(cached) + u16(0) + u32(0) + u16(quint16(tokens.size())) + tokens);
}

QByteArray ref(quint16 row, quint16 col) { return u8(0x44) + u16(row) + u16(col | 0xC000); }

struct ImportedGrid {
    QTemporaryDir dir;
    platform::TDataGrid grid;
    xls::TGridExcelIO io;
    const platform::FormatSettings enUS = platform::FormatSettings::englishUS();
    ImportedGrid() { io.FormatSettings = &enUS; }

    QString write(const QByteArray& stream)
    {
        const QString path = dir.filePath("book.xls");
        writeWorkbookFile(path, stream);
        return path;
    }
    void import(const QByteArray& stream)
    {
        io.SetDataGrid(&grid);
        io.Options().ImportCellProperties = true;
        io.XLSImport(write(stream));
    }
};

} // namespace

TEST(GridImport, ValuesFormatsAndCellLooks)
{
    const QByteArray cells = rowRecord(0, 600, 0x0100) + rowRecord(2, 255, 0x0101) + rowRecord(3, 255, 0x0101)
        + rowRecord(4, 255, 0x0101) + colInfoRecord(0, 0, 5120) + numberRecord(0, 0, 0.125, xfPercent)
        + numberRecord(0, 1, 5, xfRed) + labelSstRecord(0, 2, 0) + boolErrRecord(0, 3, 1, 0)
        + formulaCell(1, 0, 5.125, ref(0, 0) + ref(0, 1) + u8(0x03)) + formulaCell(1, 1, 7, u8(0x18) + u8(0))
        + numberRecord(1, 2, 1, xfFill) + labelSstRecord(1, 3, 0, xfCentre) + numberRecord(2, 0, 1, xfUp45)
        + numberRecord(2, 1, 2, xfDown45) + numberRecord(2, 2, 3, xfStacked) + labelSstRecord(3, 0, 0, xfBoldFont)
        + numberRecord(4, 3, 9) + mergedCellsRecord({{2, 3, 1, 3}});
    ImportedGrid g;
    g.import(globals({"Data"}, {"abc"}, formatsAndFonts()) + sheet(cells));
    platform::TDataGrid& grid = g.grid;

    EXPECT_EQ(grid.RowCount(), 6); // grown to the sheet's 5 rows below the fixed one
    EXPECT_EQ(grid.Cells(1, 1), "12.50%");
    EXPECT_EQ(grid.Cells(2, 1), "5");
    EXPECT_EQ(grid.FontColors(2, 1), QColor(255, 0, 0));
    EXPECT_EQ(grid.FontColors(1, 1), QColor(0, 0, 0));
    EXPECT_EQ(grid.Cells(3, 1), "abc");
    EXPECT_EQ(grid.Cells(4, 1), "True");
    EXPECT_EQ(grid.Alignments(1, 1), TAlignment::taRightJustify);
    EXPECT_EQ(grid.Alignments(3, 1), TAlignment::taLeftJustify);
    EXPECT_EQ(grid.Alignments(4, 1), TAlignment::taCenter);
    // The formula shows its text, aligned as its value; an unsupported token
    // leaves the cached value.
    EXPECT_EQ(grid.Cells(1, 2), "=A1+B1");
    EXPECT_EQ(grid.Alignments(1, 2), TAlignment::taRightJustify);
    EXPECT_EQ(grid.Cells(2, 2), "7");
    EXPECT_EQ(grid.Colors(3, 2), QColor(0, 0, 255)); // palette index 5 (BIFF 12): blue
    EXPECT_EQ(grid.Colors(1, 2), QColor(255, 255, 255));
    EXPECT_EQ(grid.Alignments(4, 2), TAlignment::taCenter);
    EXPECT_EQ(grid.Rotated(1, 3), 45);
    EXPECT_EQ(grid.Rotated(2, 3), -45);
    EXPECT_EQ(grid.Rotated(3, 3), 0);
    EXPECT_EQ(grid.FontNames(1, 4), "Courier New");
    EXPECT_EQ(grid.FontSizes(1, 4), 12);
    EXPECT_EQ(grid.FontStyles(1, 4), platform::fsBold | platform::fsItalic | platform::fsUnderline);
    EXPECT_EQ(grid.FontColors(1, 4), QColor(255, 0, 0));
    EXPECT_EQ(grid.FontNames(1, 1), "Arial");
    EXPECT_EQ(grid.FontSizes(1, 1), 10);
    // B3:D4 merged in the sheet: a 3 x 2 block at grid (2, 3).
    EXPECT_EQ(grid.Sheet().mergedBlock(2, 3), QRect(2, 3, 3, 2));
    // Sizes: twips / 15 and 1/256 characters / (256 / 7), plus the text offset.
    EXPECT_EQ(grid.RowHeights(1), 40 + grid.XYOffset().y());
    EXPECT_EQ(grid.ColWidths(1), 140 + grid.XYOffset().x());
    EXPECT_EQ(grid.DefaultRowHeight(), 17 + grid.XYOffset().y());
    // Rows 3 to 5 at outline level 1: a node on grid row 2 over 4 rows.
    EXPECT_TRUE(grid.IsNode(2));
    EXPECT_EQ(grid.Sheet().nodes().at(2).span, 4);
    EXPECT_EQ(grid.VAlignment(), platform::TVAlignment::vtaBottom);
    EXPECT_EQ(g.io.SheetNames(), QStringList{"Data"});
}

TEST(GridImport, ZoomScalesSizesAndFonts)
{
    const QByteArray cells
        = record(0x00A0, u16(3) + u16(4)) + rowRecord(0, 600) + colInfoRecord(0, 0, 5120) + numberRecord(0, 0, 1);
    ImportedGrid g;
    g.import(globals({"Data"}) + sheet(cells));
    EXPECT_EQ(g.grid.RowHeights(1), 30 + g.grid.XYOffset().y());
    EXPECT_EQ(g.grid.ColWidths(1), 105 + g.grid.XYOffset().x());
    EXPECT_EQ(g.grid.FontSizes(1, 1), 7); // 10 pt at 75 %, truncated
}

// The import fills grid data with no widget: a sheet and the settings of
// the grid that would show it, as it fills the grid's own.
TEST(GridImport, FillsSheetDataWithoutAWidget)
{
    const QByteArray cells = record(0x00A0, u16(3) + u16(4)) + rowRecord(0, 600) + colInfoRecord(0, 0, 5120)
        + numberRecord(0, 0, 1) + numberRecord(1, 1, 2.5);
    ImportedGrid g;
    const QString path = g.write(globals({"Data"}) + sheet(cells));
    g.io.Options().ImportCellProperties = true;
    platform::GridSheet data;
    platform::GridSettings settings;
    settings.font = g.grid.Font();
    g.io.XLSImport(path, data, settings);
    g.io.SetDataGrid(&g.grid);
    g.io.XLSImport(path);
    const platform::GridSheet& shown = g.grid.Sheet();
    EXPECT_EQ(data.cell(1, 1), u"1");
    EXPECT_EQ(data.cell(2, 2), u"2.5");
    EXPECT_EQ(data.rowHeight(1), 30 + settings.xyOffset.y()); // at 75 %, 96 dots per inch without a screen
    EXPECT_EQ(data.colWidth(1), 105 + settings.xyOffset.x());
    EXPECT_EQ(data.properties(1, 1).fontSize, 7);
    EXPECT_EQ(settings.vAlignment, platform::TVAlignment::vtaBottom);
    for (int r = 0; r < shown.rowCount(); ++r)
        for (int c = 0; c < shown.colCount(); ++c)
            EXPECT_EQ(data.cell(c, r), shown.cell(c, r)) << c << ", " << r;
    EXPECT_EQ(data.colCount(), shown.colCount());
    EXPECT_EQ(data.rowCount(), shown.rowCount());
    EXPECT_EQ(data.propertySetCount(), shown.propertySetCount());
}

TEST(GridImport, EmptySheetClearsAndKeepsTheGridSize)
{
    ImportedGrid g;
    g.grid.SetColCount(8);
    g.grid.SetRowCount(9);
    g.grid.SetCells(3, 3, "old");
    g.import(globals({"Empty"}) + sheet({}));
    EXPECT_EQ(g.grid.ColCount(), 8);
    EXPECT_EQ(g.grid.RowCount(), 9);
    EXPECT_EQ(g.grid.Cells(3, 3), "");
}

TEST(GridImport, FailuresLeaveTheGridAndNameTheCause)
{
    ImportedGrid g;
    g.grid.SetCells(1, 1, "kept");
    const QString path = g.dir.filePath("plain.xls");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no workbook at all, just text in a file named .xls");
    }
    g.io.SetDataGrid(&g.grid);
    EXPECT_XLS_MESSAGE(g.io.XLSImport(path), QStringLiteral("The file \"%1\" is invalid").arg(path));
    EXPECT_EQ(g.grid.Cells(1, 1), "kept");
    const QString noSheets = g.write(globals({}) + sheet({}));
    EXPECT_XLS_MESSAGE(g.io.XLSImport(noSheets), QStringLiteral("The workbook \"%1\" has no sheets").arg(noSheets));
    EXPECT_EQ(g.grid.Cells(1, 1), "kept");

    xls::TGridExcelIO unbound;
    EXPECT_XLS_MESSAGE(unbound.XLSImport(path), "There is no grid assigned to this component");
    EXPECT_XLS_MESSAGE(g.io.ImportFile(g.write(globals({"One"}) + sheet({})), 2, {}),
        "The index \"2\" of the property \"ActiveSheet\" is not in the range 1-1");
}

TEST(GridImport, CellsOfOneLookShareOneSetAndAGridNotClearedKeepsWhatItsCellsHeld)
{
    QByteArray cells;
    for (quint16 r = 0; r < 300; ++r)
        cells += labelSstRecord(r, 0, 0) + boolErrRecord(r, 1, r % 2, 0) + numberRecord(r, 2, r);
    const QByteArray stream = globals({"Data"}, {"abc"}) + sheet(cells);
    ImportedGrid g;
    g.import(stream);
    platform::TDataGrid& grid = g.grid;
    // Texts left and Booleans centred differ from the sheet's defaults; the
    // numbers keep them and hold nothing of their own.
    EXPECT_EQ(grid.Sheet().propertySetCount(), 2);
    EXPECT_EQ(grid.Alignments(1, 300), TAlignment::taLeftJustify);
    EXPECT_EQ(grid.Alignments(2, 300), TAlignment::taCenter);
    EXPECT_EQ(grid.Alignments(3, 300), TAlignment::taRightJustify);
    EXPECT_FALSE(grid.Sheet().hasProperties(3, 300));

    // Imported again over the grid without clearing it: every cell gets
    // the whole look, and what a cell held besides (a comment) stays.
    grid.AddComment(1, 5, QStringLiteral("note"));
    grid.SetFontColors(3, 6, Qt::green);
    g.io.Options().ImportClearCells = false;
    g.io.XLSImport(g.write(stream));
    EXPECT_EQ(grid.CellComment(1, 5), "note");
    EXPECT_EQ(grid.Alignments(1, 5), TAlignment::taLeftJustify);
    EXPECT_EQ(grid.FontColors(3, 6), QColor(Qt::black));
    EXPECT_EQ(grid.Cells(3, 6), "5");
    EXPECT_TRUE(grid.Sheet().hasProperties(3, 300));
    EXPECT_LE(grid.Sheet().propertySetCount(), 4); // three looks and the commented cell
}

TEST(GridImport, FormattedNumbersWriteTheirTextsAndColours)
{
    // Columns of several number formats, signs alternating from row to row:
    // each cell shows its own section's text and colour.
    const QByteArray formats = formatRecord(164, "#,##0.00;[Red]-#,##0.00") + formatRecord(165, "mmmm d, yyyy")
        + formatRecord(166, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)") + xfRecord({.Format = 164})
        + xfRecord({.Format = 165}) + xfRecord({.Format = 166});
    QByteArray cells;
    for (quint16 r = 0; r < 40; ++r) {
        const double sign = r % 2 ? -1 : 1;
        cells += numberRecord(r, 0, sign * 1234.5, 16) + numberRecord(r, 1, 45000 + r, 17)
            + numberRecord(r, 2, sign * 123456, 18);
    }
    cells += labelSstRecord(40, 2, 0, 18);
    const QByteArray stream = globals({"Data"}, {"abc"}, formats) + sheet(cells);
    ImportedGrid g;
    g.import(stream);
    platform::TDataGrid& grid = g.grid;
    for (int r : {1, 2, 39, 40}) {
        const bool negative = r % 2 == 0;
        EXPECT_EQ(grid.Cells(1, r), negative ? "-1,234.50" : "1,234.50") << r;
        EXPECT_EQ(grid.FontColors(1, r), negative ? QColor(255, 0, 0) : QColor(0, 0, 0)) << r;
        EXPECT_EQ(grid.Cells(3, r), negative ? " $ (123,456)" : " $ 123,456 ") << r;
        EXPECT_EQ(grid.FontColors(3, r), QColor(0, 0, 0)) << r;
    }
    EXPECT_EQ(grid.Cells(2, 1), "March 15, 2023");
    EXPECT_EQ(grid.Cells(2, 40), "April 23, 2023");
    EXPECT_EQ(grid.Cells(3, 41), " abc ");

    // Without the texts the colours still come from the sections.
    g.io.Options().ImportCellFormats = false;
    g.io.XLSImport(g.write(stream));
    EXPECT_EQ(grid.Cells(1, 2), "");
    EXPECT_EQ(grid.FontColors(1, 2), QColor(255, 0, 0));
    EXPECT_EQ(grid.FontColors(1, 3), QColor(0, 0, 0));
}

TEST(GridImport, InfinitiesAndNaNInNumberCellsShowTheirPlainText)
{
    const QByteArray formats = formatRecord(164, "0.00E+00") + formatRecord(165, "h:mm AM/PM")
        + xfRecord({.Format = 164}) + xfRecord({.Format = 165});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QByteArray cells;
    for (quint16 col = 0; col < 3; ++col) {
        const quint16 xf = col == 0 ? 15 : quint16(15 + col);
        cells += numberRecord(0, col, nan, xf) + numberRecord(1, col, inf, xf) + numberRecord(2, col, -inf, xf)
            + numberRecord(3, col, 1.5, xf);
    }
    ImportedGrid g;
    g.import(globals({"Data"}, {}, formats) + sheet(cells));
    for (int col = 1; col <= 3; ++col) {
        EXPECT_EQ(g.grid.Cells(col, 1), "NAN") << col;
        EXPECT_EQ(g.grid.Cells(col, 2), "INF") << col;
        EXPECT_EQ(g.grid.Cells(col, 3), "-INF") << col;
    }
    EXPECT_EQ(g.grid.Cells(2, 4), "1.50E+00");
    EXPECT_EQ(g.grid.Cells(3, 4), "12:00 PM");
}

TEST(GridImport, ColoursPastAShortPaletteComeFromTheStandardOne)
{
    // A palette of 51 colours, all grey; a font in colour 52 (BIFF 59) and a
    // fill in colour 5 (BIFF 12).
    QByteArray palette = u16(51);
    for (int i = 0; i < 51; ++i)
        palette += u8(0x40) + u8(0x40) + u8(0x40) + u8(0);
    const QByteArray formats = record(0x0092, palette) + fontRecord("Arial", 200, 59) + xfRecord({.Font = 1})
        + xfRecord({.Pattern = 1, .FgColor = 12});
    ImportedGrid g;
    g.import(globals({"Data"}, {}, formats) + sheet(numberRecord(0, 0, 1, 16) + numberRecord(0, 1, 2, 17)));
    EXPECT_EQ(g.grid.FontColors(1, 1), QColor(0x33, 0x33, 0x00)); // the standard palette's 52nd colour
    EXPECT_EQ(g.grid.Colors(2, 1), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(g.grid.Cells(2, 1), "2");
}

TEST(GridImport, NumberFormatsShowWhatTheirRulesGiveThroughTheImport)
{
    // Each case a cell of its own format: a built-in one (without a FORMAT
    // record, as files hold them) or one the workbook defines. The grid
    // shows what the format rules give; FormatCellValue agrees.
    const struct {
        quint16 builtIn; // 0: Format is defined by the workbook
        const char16_t* format;
        double value;
        const char16_t* text;
    } cases[] = {
        // A leading "." is the decimal point.
        {0, u".0", 0.5, u".5"},
        {0, u".00", 1.508589, u"1.51"},
        {0, u".000", 1234.5, u"1234.500"},
        {0, u".0\\ \\k\\g", 0.25, u".3 kg"},
        {0, u"#.00", 0.5, u".50"},
        {0, u"dd.mm.yyyy", 45000, u"15.03.2023"},
        // Fractions of a second, rounded at the places shown.
        {47, u"", 1.0, u"00:00.0"},
        {47, u"", 90.25 / 86400, u"01:30.3"},
        {0, u"mm:ss.0", 1.0, u"00:00.0"},
        {0, u"ss.00", 0.6789, u"36.96"},
        {0, u"mmss.0", 0.6789, u"1737.0"},
        {0, u"mm:ss.0", 119.96 / 86400, u"02:00.0"},
        {0, u"hh:mm:ss.000", 0.6789, u"16:17:36.960"},
        {0, u"[mm]:ss.0", 119.96 / 86400, u"02:00.0"},
        {0, u"h:mm:ss.00 AM/PM", 0.75 + 1.234 / 86400, u"6:00:01.23 PM"},
        {0, u"yyyy-mm-dd hh:mm:ss.0", 45000.5 + 0.04 / 86400, u"2023-03-15 12:00:00.0"},
        // Digits past the fifteenth significant one show as zeros.
        {1, u"", 310101195608231000.0, u"310101195608231000"},
        {3, u"", 310101195608231000.0, u"310,101,195,608,231,000"},
        {0, u"0.00", 1234567890123456789.0, u"1234567890123460000.00"},
        {0, u"0%", 3101011956082310.0, u"310101195608231000%"},
        {0, u"# ?/?", 310101195608231000.0, u"310101195608231000    "},
        {0, u"[h]", 123456789012345.67, u"2962962936296300"},
        {0, u"", 310101195608231000.0, u"3.10101195608231E+17"},
        // The built-in fractions: a whole number and a fraction.
        {12, u"", 2.5, u"2 1/2"},
        {12, u"", 12345.6789, u"12345 2/3"},
        {12, u"", 3.0, u"3    "},
        {12, u"", 0.75, u" 3/4"},
        {0, u"# ?/?", 2.5, u"2 1/2"},
        {13, u"", 3.14159265, u"3 14/99"},
        {13, u"", 5, u"5      "},
    };
    QByteArray formats;
    QByteArray cells;
    quint16 row = 0;
    for (const auto& c : cases) {
        quint16 id = c.builtIn;
        if (id == 0) {
            id = quint16(164 + row);
            formats += formatRecord(id, QString::fromUtf16(c.format));
        }
        formats += xfRecord({.Format = id});
        cells += numberRecord(row, 0, c.value, quint16(16 + row));
        ++row;
    }
    // Whole numbers stored as RK integers take the same way.
    const auto xfOf = [&cases](quint16 BuiltIn) {
        return quint16(16 + (std::find_if(std::begin(cases), std::end(cases), [BuiltIn](const auto& c) {
            return c.builtIn == BuiltIn;
        }) - std::begin(cases)));
    };
    cells += rkRecord(0, 1, (3u << 2) | 2u, xfOf(12)) + rkRecord(1, 1, (310101195u << 2) | 2u, xfOf(3));
    ImportedGrid g;
    g.import(globals({"Data"}, {}, formats) + sheet(cells));
    row = 0;
    for (const auto& c : cases) {
        const QString format = c.builtIn ? xls::BuiltInFormat(c.builtIn, g.enUS) : QString::fromUtf16(c.format);
        EXPECT_EQ(g.grid.Cells(1, row + 1), QString::fromUtf16(c.text)) << format.toStdString() << " with " << c.value;
        QString rendered;
        quint32 color = 0;
        xls::FormatCellValue(c.value, format, false, rendered, &g.enUS, color);
        EXPECT_EQ(rendered, QString::fromUtf16(c.text)) << format.toStdString() << " with " << c.value;
        ++row;
    }
    EXPECT_EQ(g.grid.Cells(2, 1), "3    ");
    EXPECT_EQ(g.grid.Cells(2, 2), "310,101,195");
}

TEST(GridImport, SharedFormulasTooLongToShowKeepTheirCachedValues)
{
    // 2,000 cells sharing 1,000 references into another workbook, and as
    // many sharing a number in 7,999 parentheses: far longer texts than a
    // formula holds, so each cell shows its cached value.
    for (const QByteArray& stream : {sharedExternalReferencesStream(2000, 1000), sharedParenthesesStream(2000, 8000)}) {
        ImportedGrid g;
        g.import(stream);
        EXPECT_EQ(g.grid.Cells(1, 1), "0");
        EXPECT_EQ(g.grid.Cells(1, 2000), "0");
    }
    // A short one shows its text in every cell, moved for the cell.
    ImportedGrid g;
    g.import(sharedExternalReferencesStream(300, 3));
    const QString book = "'C:\\Laboratory\\Results\\Archive\\Calibrations of the second quarter\\"
                         "[Instrument readings.xls]Readings'!";
    EXPECT_EQ(g.grid.Cells(1, 300), "=" + book + "A300+" + book + "B300+" + book + "C300");
}
