/*
 * Tests the grid's cell storage, sheet and merged-block index, each test on a fresh object of its
 * own. GridCellStore is checked for reading, replacing and bulk-writing texts by column and row,
 * including rows that mix Latin-1 and wider characters. GridSheet is checked for moving and
 * removing rows, shrinking, folding nodes, numbering, comma text, cell defaults and merged blocks.
 * MergedBlockIndex is compared against a plain list that drops every block a new one overlaps, and
 * a large sheet checks that merged blocks cost memory by their count, not by the cells they cover.
 */
#include "grid/GridSheet.h"
#include "grid/MergedBlockIndex.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <malloc.h>

using namespace platform;

TEST(GridCellStore, SetsReadsAndReplacesCellsAnywhereInARow)
{
    GridCellStore store;
    store.setCell(2, 3, u"c");
    store.setCell(0, 3, u"a");
    store.setCell(1, 3, u"bb");
    // Columns 2, 0 and 1 are written out of order. The empty text then blanks only the last cell
    // and leaves the earlier ones alone.
    store.setCell(2, 3, u"");
    EXPECT_EQ(store.cell(0, 3), u"a");
    EXPECT_EQ(store.cell(1, 3), u"bb");
    EXPECT_EQ(store.cell(2, 3), u"");
    // A cell in a row that was never written reads as an empty text.
    EXPECT_EQ(store.cell(7, 9), u"");
    EXPECT_EQ(store.cellsInRow(3), 2); // trailing empty cells take no room
}

TEST(GridCellStore, SetCellsKeepsCellsLeftOfTheFirstColumn)
{
    GridCellStore store;
    store.setCell(0, 1, u"number");
    store.setCell(4, 1, u"old");
    // The null QString blanks the middle cell. Column 0 and column 4 keep their earlier texts, so
    // only the three listed cells change.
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
        // The odd character goes in at every index from 0 up to the full length, so the first and
        // the last place of the row are both tried.
        for (int at = 0; at <= latin1.size(); ++at) {
            GridCellStore store;
            QString wide = latin1;
            wide.insert(at, odd);
            // wide.left(at + 1) always ends with the odd character, and it sits between two
            // Latin-1 cells of row 0.
            store.setCells(0, 0, {latin1, wide.left(at + 1), latin1});
            EXPECT_EQ(store.cell(1, 0), wide.left(at + 1)) << at;
            EXPECT_EQ(store.cell(2, 0), latin1) << at;
            // As the checks show, setCells takes the row before the first column: this fills row 1
            // from column 0. When at is 0 the first value is an empty prefix.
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
    // The block spans columns 1 and 2 of row 2. Moving row 1 to 0 leaves it in place, but removing
    // row 1 shifts it up to row 1.
    sheet.mergeCells(1, 2, 2, 1);

    // Row 1 moves to index 0 and pushes the old row 0 down to 1. The comment and the row height
    // follow the moved row.
    sheet.moveRow(1, 0);
    EXPECT_EQ(sheet.cell(1, 0), u"head");
    EXPECT_EQ(sheet.cell(1, 1), u"title");
    EXPECT_EQ(sheet.properties(1, 0).comment, u"note");
    EXPECT_EQ(sheet.rowHeight(0), 40);

    sheet.removeRows(1, 1);
    EXPECT_EQ(sheet.rowCount(), 3);
    // (2, 1) lies in the shifted block, so the whole block is returned. The old corner (1, 2) is
    // now outside every block.
    EXPECT_EQ(sheet.mergedBlock(2, 1), QRect(1, 1, 2, 1));
    EXPECT_TRUE(sheet.mergedBlock(1, 2).isEmpty());
}

TEST(GridSheet, CommaTextOfARowHasOneValuePerColumn)
{
    GridSheet sheet;
    sheet.setColCount(4);
    EXPECT_EQ(sheet.rowCommaText(1), u",,,");
    sheet.setCell(1, 1, u"a b");
    // A value with a space is quoted, while empty values stay bare. Four columns give three commas
    // either way.
    EXPECT_EQ(sheet.rowCommaText(1), u",\"a b\",,");
}

TEST(GridSheet, ShrinkingDropsCellsBeyondTheNewSize)
{
    GridSheet sheet;
    sheet.setColCount(5);
    sheet.setRowCount(5);
    sheet.setCell(4, 4, u"x");
    sheet.setCell(3, 1, u"y");
    // Shrinking to 3 rows drops row 4, and shrinking to 3 columns drops column 3. Growing back to
    // 5 brings neither text back.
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
    // With the node at row 2 collapsed, rows 3 to 5 are folded. The node row itself and row 6 stay
    // visible.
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
    // Row 0 is fixed and stays blank. Row 1 reads 1 and row 3 reads 3, so here the number equals
    // the row index.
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
    // clearAll resets the defaults along with the cells, so an untouched cell reads an empty font
    // name again.
    sheet.clearAll();
    EXPECT_EQ(sheet.properties(2, 2).fontName, "");
}

TEST(MergedBlockIndex, NewBlocksReplaceWhatTheyOverlapAsAPlainListWould)
{
    // Random blocks on a small sheet, against a list that drops every block
    // a new one overlaps: the same blocks, and every cell finds the same one.
    QRandomGenerator random(33);
    MergedBlockIndex index;
    QList<QRect> plain;
    for (int step = 0; step < 3000; ++step) {
        // Every seventh step may draw a block up to 30 columns wide, so one new block can replace
        // many older ones.
        const QRect block(
            random.bounded(40), random.bounded(40), 1 + random.bounded(step % 7 == 0 ? 30 : 4), 1 + random.bounded(6));
        // Every fifth step removes instead of adding. remove must return true exactly when the
        // list holds a block containing that cell.
        if (step % 5 == 4) {
            const QPoint cell(random.bounded(45), random.bounded(45));
            const auto held
                = std::find_if(plain.begin(), plain.end(), [&](const QRect& b) { return b.contains(cell); });
            EXPECT_EQ(index.remove(cell.x(), cell.y()), held != plain.end());
            if (held != plain.end())
                plain.erase(held);
            continue;
        }
        plain.removeIf([&](const QRect& b) { return b.intersects(block); });
        plain.append(block);
        index.add(block);
    }
    QList<QRect> kept = index.blocks();
    const auto byCorner
        = [](const QRect& a, const QRect& b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); };
    // Blocks never overlap, so their top-left corners are unique. Sorting both sides by row and
    // then column makes the comparison ignore listing order.
    std::sort(kept.begin(), kept.end(), byCorner);
    std::sort(plain.begin(), plain.end(), byCorner);
    EXPECT_EQ(kept, plain);
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 50; ++c) {
            const auto held
                = std::find_if(plain.begin(), plain.end(), [&](const QRect& b) { return b.contains(c, r); });
            ASSERT_EQ(index.find(c, r), held == plain.end() ? QRect() : *held) << c << "," << r;
        }
    index.clear();
    EXPECT_TRUE(index.isEmpty());
    // A cleared index still holds one node.
    EXPECT_EQ(index.nodeCount(), 1);
}

TEST(GridSheet, MergedBlocksCostByTheirNumberNotTheirCells)
{
    // 65,536 blocks of one row across 256 columns, then blocks over all of
    // those cells (each replacing what was there): 16.7 million cells
    // covered, held in memory for the blocks alone.
    const auto heapKiB = [] {
#if defined(__SANITIZE_ADDRESS__)
        // Under the address sanitizer the heap is not measured, and -1 skips the memory checks.
        return -1L;
#else
        const struct mallinfo2 heap = mallinfo2();
        // Heap in use is the ordinary heap (uordblks) plus mmapped blocks (hblkhd), in KiB.
        return long((heap.uordblks + heap.hblkhd) / 1024);
#endif
    };
    const long before = heapKiB();
    GridSheet sheet;
    sheet.setColCount(257);
    // Row 0 and column 0 stay outside every block. That leaves 256 columns from column 1 and rows
    // 1 to 65,536.
    sheet.setRowCount(65537);
    for (int r = 1; r <= 65536; ++r)
        sheet.mergeCells(1, r, 256, 1);
    EXPECT_EQ(sheet.mergedBlock(200, 40000), QRect(1, 40000, 256, 1));
    const long rows = heapKiB();
    // Merging the identical full area three times must still leave exactly one block.
    for (int i = 0; i < 3; ++i)
        sheet.mergeCells(1, 1, 256, 65536);
    EXPECT_EQ(sheet.mergedBlocks(), QList<QRect>{QRect(1, 1, 256, 65536)});
    EXPECT_EQ(sheet.mergedBlock(256, 65536), QRect(1, 1, 256, 65536));
    EXPECT_TRUE(sheet.mergedBlock(0, 5).isEmpty());
    if (before >= 0) {
        // Both limits are 32 MiB, counted from before the sheet was made, so the sheet's own setup
        // counts too.
        EXPECT_LT(rows - before, 32 * 1024) << "KiB for 65,536 blocks";
        EXPECT_LT(heapKiB() - before, 32 * 1024) << "KiB for one block over 16.7 million cells";
    }
    // Splitting at any cell inside the block, here (100, 30000), removes the whole block.
    sheet.splitCells(100, 30000);
    EXPECT_TRUE(sheet.mergedBlocks().isEmpty());
}
