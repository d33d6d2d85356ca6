#include "grid/FontMeterCache.h"
#include "grid/ShownFontFamilies.h"
#include "grid/TDataGrid.h"

#include <QFontInfo>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QFont fontOf(const QString& family, int points, bool bold = false)
{
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

} // namespace

// Fonts up to the bound are measured each in itself; past it, in the nearest
// one measured, scaled to the size asked: a font of the same family before
// one of another, whatever the order they came in.
TEST(CellFonts, MeasuresUpToTheBoundThenThroughTheNearestFont)
{
    const QString text = QStringLiteral("Residual standard deviation 0.0123");
    FontMeterCache cache;
    const QFont sans = fontOf(QStringLiteral("DejaVu Sans"), 10);
    const QFont mono = fontOf(QStringLiteral("DejaVu Sans Mono"), 10);
    EXPECT_EQ(cache.width(sans, text), TextWidthMeter(sans).width(QStringView(text)));
    EXPECT_EQ(cache.width(mono, text), TextWidthMeter(mono).width(QStringView(text)));
    for (int i = 0; cache.measuredFonts() < FontMeterCache::MaxMeasuredFonts; ++i)
        cache.width(fontOf(QStringLiteral("Family %1").arg(i), 8 + i % 8), text);

    for (int i = 0; i < 1000; ++i)
        cache.width(fontOf(QStringLiteral("Other family %1").arg(i), 9), text);
    EXPECT_EQ(cache.measuredFonts(), FontMeterCache::MaxMeasuredFonts);

    // Monospaced text at 20 points: twice the 10-point monospaced width,
    // not the proportional font's.
    const int mono20 = cache.width(fontOf(QStringLiteral("DejaVu Sans Mono"), 20), text);
    EXPECT_NEAR(mono20, 2 * TextWidthMeter(mono).width(QStringView(text)), 2);
    EXPECT_NE(TextWidthMeter(mono).width(QStringView(text)), TextWidthMeter(sans).width(QStringView(text)));
    // A font already measured keeps its own width.
    EXPECT_EQ(cache.width(sans, text), TextWidthMeter(sans).width(QStringView(text)));
}

// A sheet whose every cell names a font of its own is sized as one in a few
// fonts: each column as wide as its widest text in that text's size.
TEST(CellFonts, ColumnsOfCellsInThousandsOfFontsFitTheirTexts)
{
    TDataGrid grid;
    constexpr int kRows = 1000;
    grid.SetColCount(3);
    grid.SetRowCount(kRows + 1);
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= 2; ++c) {
            grid.SetCells(c, r, QStringLiteral("12345.6789"));
            grid.SetFontNames(c, r, QStringLiteral("Font %1").arg(2 * r + c));
            grid.SetFontSizes(c, r, c == 1 ? 8 : 16);
        }
    grid.SetCells(2, kRows, QStringLiteral("12345.6789 12345.6789"));
    grid.AutoSizeColumns(false, 0);
    const QFont shown8 = fontOf(QStringLiteral("Font 3"), 8);
    const int text8 = QFontMetrics(shown8).horizontalAdvance(QStringLiteral("12345.6789"));
    EXPECT_NEAR(grid.ColWidths(1), text8 + 2 * grid.XYOffset().x(), 2);
    // The last row's text, in a family past those resolved, twice as long
    // and twice the size.
    EXPECT_NEAR(grid.ColWidths(2), 4 * text8 + 2 * grid.XYOffset().x(), 8);
}

// Cells that each name a family of their own: the first names show in the
// font the system resolves them to, each resolved once; those past the
// bound show in the grid's family, so that a screen of them is drawn without
// asking the system again. A cleared grid resolves names anew.
TEST(CellFonts, FamiliesPastTheBoundShowInTheGridsFamily)
{
    TDataGrid grid;
    grid.SetFontName(QStringLiteral("DejaVu Serif"));
    const int rows = ShownFontFamilies::MaxFamilies + 10;
    grid.SetColCount(2);
    grid.SetRowCount(rows);
    grid.SetFontNames(1, 1, QStringLiteral("DejaVu Sans Mono"));
    for (int r = 2; r < rows; ++r)
        grid.SetFontNames(1, r, QStringLiteral("Family %1").arg(r));
    QStringList shown;
    for (int r = 1; r < rows; ++r)
        shown << grid.drawStyle(1, r, false).font.family();
    EXPECT_EQ(shown.first(), u"DejaVu Sans Mono");
    EXPECT_EQ(shown[1], QFontInfo(QFont(QStringLiteral("Family 2"))).family());
    EXPECT_EQ(shown[ShownFontFamilies::MaxFamilies - 1], shown[1]);
    EXPECT_EQ(shown.last(), u"DejaVu Serif");

    grid.ClearAll();
    grid.SetFontNames(1, rows - 1, QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(grid.drawStyle(1, rows - 1, false).font.family(), u"DejaVu Sans Mono");
}
