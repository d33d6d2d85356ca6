/*
 * Tests TGridWorkbook, which shows one of several sheets at a time through a single TDataGrid.
 * Switching sheets changes what that same grid shows, and a tab pick raises OnSheetChange before
 * the switch. Removing sheets keeps at least one. Edits made through GridBook inside a
 * GridBook::Change scope reach the tabs and the grid only when the scope ends, even when it ends
 * by an exception.
 */
#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"

#include <QTabBar>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace platform;

TEST(GridWorkbook, EachSheetKeepsItsOwnCellsAndSizes)
{
    TGridWorkbook book;
    // These defaults give each new sheet 11 columns and 37 rows.
    book.SetDefaultColCount(11);
    book.SetDefaultRowCount(37);
    // The grid pointer stays valid across switches: the same grid shows whichever sheet is active.
    TDataGrid* grid = book.Grid();
    grid->SetCells(1, 1, QStringLiteral("first"));
    grid->SetColWidths(1, 120);
    const int second = book.AddSheet(QStringLiteral("Sheet2"));
    book.SetActiveSheet(second);
    EXPECT_EQ(grid->Cells(1, 1), u"");
    EXPECT_EQ(grid->ColCount(), 11);
    EXPECT_EQ(grid->RowCount(), 37);
    grid->SetCells(1, 1, QStringLiteral("second"));
    book.SetActiveSheet(0);
    EXPECT_EQ(grid->Cells(1, 1), u"first");
    EXPECT_EQ(grid->ColWidths(1), 120);
    // The first sheet is named "Sheet 1", with a space, while an added sheet keeps the name it was
    // given.
    EXPECT_EQ(book.SheetName(0), u"Sheet 1");
    EXPECT_EQ(book.tabBar()->tabText(1), u"Sheet2");
}

TEST(GridWorkbook, PickingATabRaisesSheetChangeWhileTheOldSheetIsShown)
{
    TGridWorkbook book;
    book.Grid()->SetCells(1, 1, QStringLiteral("old"));
    book.AddSheet(QStringLiteral("Sheet2"));
    QString seen;
    int picked = -1;
    book.OnSheetChange = [&](int index) {
        picked = index;
        seen = book.Grid()->Cells(1, 1);
    };
    book.tabBar()->setCurrentIndex(1);
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(seen, u"old");
    EXPECT_EQ(book.ActiveSheet(), 1);
    EXPECT_EQ(book.Grid()->Cells(1, 1), u"");
}

TEST(GridWorkbook, RemovingTheActiveSheetShowsTheFirstAndTheLastSheetStays)
{
    TGridWorkbook book;
    book.AddSheet(QStringLiteral("Sheet2"));
    book.AddSheet(QStringLiteral("Sheet3"));
    book.SetActiveSheet(1);
    // Removing the active sheet 1 makes sheet 0 active, and Sheet3 moves down to index 1.
    book.RemoveSheet(1);
    EXPECT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.ActiveSheet(), 0);
    EXPECT_EQ(book.SheetName(1), u"Sheet3");
    book.RemoveSheet(0);
    // Removing index 0 again leaves the last sheet in place.
    book.RemoveSheet(0);
    EXPECT_EQ(book.SheetCount(), 1);
}

// What changes the book directly, as a program's logic does, shows once the
// change is over: the tabs, the sheet and its texts, also when the change
// fails half-way.
TEST(GridWorkbook, ShowsWhatChangesItsBookOnceTheChangeIsOver)
{
    TGridWorkbook workbook;
    GridBook& book = workbook.Book();
    book.SetDefaultColCount(4);
    book.SetDefaultRowCount(4);
    int begun = 0;
    int ended = 0;
    // The wrappers count calls and then call the kept handlers, so the workbook still updates its
    // view.
    const auto begin = book.OnBeginChange;
    const auto end = book.OnChanged;
    book.OnBeginChange = [&] {
        ++begun;
        begin();
    };
    book.OnChanged = [&] {
        ++ended;
        end();
    };
    {
        GridBook::Change change(book);
        book.SetActiveSheet(book.AddSheet(QStringLiteral("Data")));
        book.Current().setCell(1, 1, QStringLiteral("filled"));
        book.SetSheetName(0, QStringLiteral("First"));
        EXPECT_EQ(workbook.tabBar()->count(), 1); // nothing shows before the end
    }
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(workbook.tabBar()->count(), 2);
    EXPECT_EQ(workbook.tabBar()->tabText(0), u"First");
    EXPECT_EQ(workbook.tabBar()->currentIndex(), 1);
    EXPECT_EQ(workbook.Grid()->Cells(1, 1), u"filled");
    // Model index (0, 0) reads the sheet's cell (1, 1), so the fixed first row and column are not
    // part of the model.
    EXPECT_EQ(workbook.Grid()->model()->index(0, 0).data().toString(), u"filled");

    try {
        GridBook::Change change(book);
        book.Current().setCell(2, 1, QStringLiteral("partly"));
        // The throw ends the scope early, yet the end still shows both changes: Data becomes the
        // only tab.
        book.RemoveSheet(0);
        throw std::runtime_error("reader failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ended, 2);
    EXPECT_EQ(workbook.tabBar()->count(), 1);
    EXPECT_EQ(workbook.tabBar()->tabText(0), u"Data");
    EXPECT_EQ(workbook.Grid()->model()->index(0, 1).data().toString(), u"partly");
}
