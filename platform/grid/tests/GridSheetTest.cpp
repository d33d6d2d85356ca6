#include "grid/GridSheet.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(GridCellStore, SetsReadsAndReplacesCellsAnywhereInARow)
{
    GridCellStore store;
    store.setCell(2, 3, u"c");
    store.setCell(0, 3, u"a");
    store.setCell(1, 3, u"bb");
    store.setCell(2, 3, u"");
    EXPECT_EQ(store.cell(0, 3), u"a");
    EXPECT_EQ(store.cell(1, 3), u"bb");
    EXPECT_EQ(store.cell(2, 3), u"");
    EXPECT_EQ(store.cell(7, 9), u"");
    EXPECT_EQ(store.cellsInRow(3), 2); // trailing empty cells take no room
}

TEST(GridCellStore, SetCellsKeepsCellsLeftOfTheFirstColumn)
{
    GridCellStore store;
    store.setCell(0, 1, u"number");
    store.setCell(4, 1, u"old");
    store.setCells(1, 1, {QStringLiteral("x"), QString(), QStringLiteral("z")});
    EXPECT_EQ(store.cell(0, 1), u"number");
    EXPECT_EQ(store.cell(1, 1), u"x");
    EXPECT_EQ(store.cell(2, 1), u"");
    EXPECT_EQ(store.cell(3, 1), u"z");
    EXPECT_EQ(store.cell(4, 1), u"old");
}

// Rows are stored one byte a character while every character is Latin-1:
// a character beyond it anywhere in the row, at every place of a long row,
// must keep the whole row as it was given.
TEST(GridCellStore, RowsKeepEveryCharacterWhetherLatin1OrNot)
{
    const QString latin1 = QStringLiteral("caf\u00e9 \u00ff\u0080 plain text of a longer cell 0123456789");
    for (const QChar odd : {QChar(0x0100), QChar(0x20AC), QChar(0xFFFF)}) {
        for (int at = 0; at <= latin1.size(); ++at) {
            GridCellStore store;
            QString wide = latin1;
            wide.insert(at, odd);
            store.setCells(0, 0, {latin1, wide.left(at + 1), latin1});
            EXPECT_EQ(store.cell(1, 0), wide.left(at + 1)) << at;
            EXPECT_EQ(store.cell(2, 0), latin1) << at;
            store.setCells(1, 0, {latin1.left(at), latin1});
            EXPECT_EQ(store.cell(0, 1), latin1.left(at)) << at;
            EXPECT_EQ(store.cell(1, 1), latin1) << at;
        }
    }
}

TEST(GridSheet, MovingAndRemovingRowsCarriesPropertiesAlong)
{
    GridSheet sheet;
    sheet.setColCount(3);
    sheet.setRowCount(4);
    sheet.setCell(1, 0, u"title");
    sheet.setCell(1, 1, u"head");
    sheet.changeProperties(1, 1, [](TCellProperties& p) { p.comment = QStringLiteral("note"); });
    sheet.setRowHeight(1, 40);
    sheet.mergeCells(1, 2, 2, 1);

    sheet.moveRow(1, 0);
    EXPECT_EQ(sheet.cell(1, 0), u"head");
    EXPECT_EQ(sheet.cell(1, 1), u"title");
    EXPECT_EQ(sheet.properties(1, 0).comment, u"note");
    EXPECT_EQ(sheet.rowHeight(0), 40);

    sheet.removeRows(1, 1);
    EXPECT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.mergedBlock(2, 1), QRect(1, 1, 2, 1));
    EXPECT_TRUE(sheet.mergedBlock(1, 2).isEmpty());
}

TEST(GridSheet, CommaTextOfARowHasOneValuePerColumn)
{
    GridSheet sheet;
    sheet.setColCount(4);
    EXPECT_EQ(sheet.rowCommaText(1), u",,,");
    sheet.setCell(1, 1, u"a b");
    EXPECT_EQ(sheet.rowCommaText(1), u",\"a b\",,");
}

TEST(GridSheet, ShrinkingDropsCellsBeyondTheNewSize)
{
    GridSheet sheet;
    sheet.setColCount(5);
    sheet.setRowCount(5);
    sheet.setCell(4, 4, u"x");
    sheet.setCell(3, 1, u"y");
    sheet.setRowCount(3);
    sheet.setColCount(3);
    sheet.setRowCount(5);
    sheet.setColCount(5);
    EXPECT_EQ(sheet.cell(4, 4), u"");
    EXPECT_EQ(sheet.cell(3, 1), u"");
}

TEST(GridSheet, NodesFoldTheRowsUnderThem)
{
    GridSheet sheet;
    sheet.setRowCount(10);
    sheet.addNode(2, 4);
    EXPECT_FALSE(sheet.rowFolded(3));
    sheet.setNodeExpanded(2, false);
    EXPECT_FALSE(sheet.rowFolded(2));
    EXPECT_TRUE(sheet.rowFolded(3));
    EXPECT_TRUE(sheet.rowFolded(5));
    EXPECT_FALSE(sheet.rowFolded(6));
}

TEST(GridSheet, AutoNumberWritesRowNumbersBelowTheFixedRows)
{
    GridSheet sheet;
    sheet.setRowCount(4);
    sheet.autoNumberCol(0);
    EXPECT_EQ(sheet.cell(0, 0), u"");
    EXPECT_EQ(sheet.cell(0, 1), u"1");
    EXPECT_EQ(sheet.cell(0, 3), u"3");
}

TEST(GridSheet, CellDefaultsApplyToCellsWithoutPropertiesBelowTheFixedOnes)
{
    platform::GridSheet sheet;
    sheet.setColCount(4);
    sheet.setRowCount(4);
    platform::TCellProperties defaults;
    defaults.fontName = QStringLiteral("Arial");
    defaults.alignment = platform::TAlignment::taRightJustify;
    sheet.setCellDefaults(defaults);
    EXPECT_EQ(sheet.properties(2, 2).fontName, "Arial");
    EXPECT_EQ(sheet.properties(0, 2).fontName, "");                              // fixed cells keep their own look
    sheet.changeProperties(2, 3, [](TCellProperties& p) { p.color = Qt::red; }); // starts from the defaults
    EXPECT_EQ(sheet.properties(2, 3).fontName, "Arial");
    EXPECT_EQ(sheet.properties(2, 3).alignment, platform::TAlignment::taRightJustify);
    sheet.clearAll();
    EXPECT_EQ(sheet.properties(2, 2).fontName, "");
}
