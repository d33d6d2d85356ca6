// The compact store of cell properties: shared sets, their lifetime, and
// the sheet's row and column changes carrying them along.
#include "grid/GridSheet.h"
#include "grid/TDataGrid.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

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

TEST(CellPropertyStore, RowsOfFewAndOfManyCellsAgreeWithAPlainTable)
{
    // Random changes to a store and to a plain table of (row, column) ->
    // handle, compared cell by cell: rows go from one or two cells to many
    // and back, columns and rows move. The same sequence on every run.
    CellPropertyStore store;
    std::vector<CellPropertyStore::Handle> held;
    for (int i = 0; i < 6; ++i)
        held.push_back(store.hold(colored(QColor(i * 30, 0, 0))));
    std::map<std::pair<int, int>, CellPropertyStore::Handle> table;
    constexpr int Rows = 12, Cols = 40;
    std::mt19937 random(25);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int step = 0; step < 3000; ++step) {
        switch (pick(8)) {
        case 0:
        case 1:
        case 2: { // one cell, sometimes back to none
            const int row = pick(Rows), col = pick(Cols);
            const CellPropertyStore::Handle h = pick(3) == 0 ? CellPropertyStore::None : held[size_t(pick(6))];
            store.set(col, row, h);
            if (h == CellPropertyStore::None)
                table.erase({row, col});
            else
                table[{row, col}] = h;
            break;
        }
        case 3: { // part of a row at once; None keeps what a cell has
            const int row = pick(Rows), first = pick(Cols);
            std::vector<CellPropertyStore::Handle> handles(size_t(pick(6) + 1), CellPropertyStore::None);
            for (auto& h : handles)
                if (pick(2) == 0)
                    h = held[size_t(pick(6))];
            store.setRow(row, first, handles);
            for (std::size_t i = 0; i < handles.size(); ++i)
                if (handles[i] != CellPropertyStore::None)
                    table[{row, first + int(i)}] = handles[i];
            break;
        }
        case 4: { // a column moves
            const int from = pick(Cols), to = pick(Cols);
            store.moveColumn(from, to);
            std::map<std::pair<int, int>, CellPropertyStore::Handle> moved;
            for (const auto& [at, h] : table) {
                int col = at.second;
                if (col == from)
                    col = to;
                else if (from < to && col > from && col <= to)
                    --col;
                else if (to < from && col >= to && col < from)
                    ++col;
                moved[{at.first, col}] = h;
            }
            table = std::move(moved);
            break;
        }
        case 5: { // rows move: one dropped, the ones below it up by one
            const int dropped = pick(Rows);
            const auto newRowOf = [dropped](int r) { return r == dropped ? -1 : (r > dropped ? r - 1 : r); };
            store.remapRows(newRowOf);
            std::map<std::pair<int, int>, CellPropertyStore::Handle> moved;
            for (const auto& [at, h] : table)
                if (newRowOf(at.first) >= 0)
                    moved[{newRowOf(at.first), at.second}] = h;
            table = std::move(moved);
            break;
        }
        default: { // a whole row of many cells
            const int row = pick(Rows);
            std::vector<CellPropertyStore::Handle> handles(size_t(Cols), held[size_t(pick(6))]);
            store.setRow(row, 0, handles);
            for (int c = 0; c < Cols; ++c)
                table[{row, c}] = handles[size_t(c)];
            break;
        }
        }
        for (int r = 0; r < Rows + 1; ++r)
            for (int c = 0; c < Cols + 1; ++c) {
                const auto it = table.find({r, c});
                ASSERT_EQ(store.handle(c, r), it == table.end() ? CellPropertyStore::None : it->second)
                    << "step " << step << " cell " << c << "," << r;
            }
    }
    // Every set is still counted right: letting go of the held ones and of
    // every cell drops them all.
    for (CellPropertyStore::Handle h : held)
        store.release(h);
    for (const auto& [at, h] : table)
        store.set(at.second, at.first, CellPropertyStore::None);
    EXPECT_EQ(store.setCount(), 0);
}
