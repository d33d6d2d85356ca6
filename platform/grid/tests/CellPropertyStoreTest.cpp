// The compact store of cell properties: shared sets, their lifetime, and
// the sheet's row and column changes carrying them along.
#include "grid/GridSheet.h"
#include "grid/TDataGrid.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TCellProperties colored(const QColor& color)
{
    TCellProperties p;
    p.color = color;
    return p;
}

} // namespace

TEST(CellPropertyStore, CellsShareASetAndAChangeToOneLeavesTheOthers)
{
    GridSheet sheet;
    sheet.setColCount(4);
    sheet.setRowCount(1000);
    for (int r = 1; r < 1000; ++r)
        for (int c = 1; c < 4; ++c)
            sheet.setProperties(c, r, colored(Qt::red));
    EXPECT_EQ(sheet.propertySetCount(), 1);

    sheet.changeProperties(2, 5, [](TCellProperties& p) { p.fontSize = 14; });
    EXPECT_EQ(sheet.properties(2, 5).fontSize, 14);
    EXPECT_EQ(sheet.properties(2, 5).color, QColor(Qt::red));
    EXPECT_EQ(sheet.properties(2, 6).fontSize, 0);
    EXPECT_EQ(sheet.properties(1, 5).fontSize, 0);
    EXPECT_EQ(sheet.propertySetCount(), 2);

    // Back to the shared look: the set of its own is dropped.
    sheet.changeProperties(2, 5, [](TCellProperties& p) { p.fontSize = 0; });
    EXPECT_EQ(sheet.propertySetCount(), 1);
    EXPECT_TRUE(sheet.hasProperties(2, 5));
    EXPECT_FALSE(sheet.hasProperties(0, 5));
}

TEST(CellPropertyStore, AHeldSetOutlivesItsCellsAndRowsSetAtOnceKeepWhatTheyHave)
{
    GridSheet sheet;
    sheet.setColCount(5);
    sheet.setRowCount(3);
    sheet.setProperties(2, 1, colored(Qt::blue)); // e.g. a picture placed first
    const CellPropertyStore::Handle red = sheet.holdProperties(colored(Qt::red));
    sheet.setPropertiesOf(1, 2, red);
    sheet.setPropertiesOf(1, 2, CellPropertyStore::None); // its only cell lets go
    EXPECT_FALSE(sheet.hasProperties(1, 2));
    EXPECT_EQ(sheet.propertySetCount(), 2); // still held

    sheet.setRowPropertiesOf(1, 1, {red, CellPropertyStore::None, red});
    EXPECT_EQ(sheet.properties(1, 1).color, QColor(Qt::red));
    EXPECT_EQ(sheet.properties(2, 1).color, QColor(Qt::blue));
    EXPECT_EQ(sheet.properties(3, 1).color, QColor(Qt::red));
    EXPECT_FALSE(sheet.hasProperties(4, 1));
    sheet.releaseProperties(red);
    EXPECT_EQ(sheet.properties(3, 1).color, QColor(Qt::red)); // the cells still hold it

    // A new set may reuse a dropped one's place; old cells keep their look.
    sheet.setPropertiesOf(1, 1, CellPropertyStore::None);
    sheet.setPropertiesOf(3, 1, CellPropertyStore::None);
    EXPECT_EQ(sheet.propertySetCount(), 1);
    sheet.setProperties(4, 2, colored(Qt::green));
    EXPECT_EQ(sheet.properties(2, 1).color, QColor(Qt::blue));
    EXPECT_EQ(sheet.properties(4, 2).color, QColor(Qt::green));
    EXPECT_FALSE(sheet.hasProperties(1, 1));
}

TEST(CellPropertyStore, RowAndColumnChangesCarryPropertiesAlong)
{
    GridSheet sheet;
    sheet.setColCount(4);
    sheet.setRowCount(6);
    for (int r = 1; r < 6; ++r)
        sheet.setProperties(1, r, colored(QColor(r * 40, 0, 0)));
    sheet.setProperties(3, 2, colored(Qt::blue));

    sheet.insertRows(2, 2); // rows 2.. move down by two
    EXPECT_EQ(sheet.properties(1, 1).color, QColor(40, 0, 0));
    EXPECT_FALSE(sheet.hasProperties(1, 2));
    EXPECT_EQ(sheet.properties(1, 4).color, QColor(80, 0, 0));
    EXPECT_EQ(sheet.properties(3, 4).color, QColor(Qt::blue));

    sheet.removeRows(4, 1); // drops the row holding the only blue cell
    EXPECT_EQ(sheet.properties(1, 4).color, QColor(120, 0, 0));
    EXPECT_EQ(sheet.propertySetCount(), 4);

    sheet.moveRow(1, 5);
    EXPECT_EQ(sheet.properties(1, 5).color, QColor(40, 0, 0));
    EXPECT_EQ(sheet.properties(1, 3).color, QColor(120, 0, 0));

    sheet.moveColumn(1, 3);
    EXPECT_FALSE(sheet.hasProperties(1, 5));
    EXPECT_EQ(sheet.properties(3, 5).color, QColor(40, 0, 0));

    sheet.clearAll();
    EXPECT_EQ(sheet.propertySetCount(), 0);
    EXPECT_FALSE(sheet.hasProperties(3, 5));
}

TEST(CellPropertyStore, GridSettersChangeOneCellAndPicturesStayTheirCells)
{
    TDataGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(4);
    grid.SetFontSizes(1, 1, 12);
    grid.SetFontSizes(2, 1, 12);
    grid.SetAlignments(2, 1, TAlignment::taCenter);
    EXPECT_EQ(grid.Alignments(1, 1), TAlignment::taLeftJustify);
    EXPECT_EQ(grid.Alignments(2, 1), TAlignment::taCenter);
    EXPECT_EQ(grid.FontSizes(1, 1), 12);

    TCellPicture& picture = grid.CreatePicture(1, 2, false, false, 0, TAlignment::taLeftJustify, TVAlignment::vtaTop);
    grid.CreatePicture(2, 2, false, false, 0, TAlignment::taLeftJustify, TVAlignment::vtaTop);
    picture.Picture = QImage(3, 3, QImage::Format_RGB32); // filled after it was placed
    ASSERT_NE(grid.CellPicture(1, 2), nullptr);
    EXPECT_EQ(grid.CellPicture(1, 2)->Picture.width(), 3);
    EXPECT_TRUE(grid.CellPicture(2, 2)->Picture.isNull());
    grid.RemovePicture(1, 2);
    EXPECT_EQ(grid.CellPicture(1, 2), nullptr);
    EXPECT_NE(grid.CellPicture(2, 2), nullptr);
}
