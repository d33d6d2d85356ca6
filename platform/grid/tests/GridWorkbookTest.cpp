#include "grid/TDataGrid.h"
#include "grid/TGridWorkbook.h"

#include <QTabBar>
#include <gtest/gtest.h>

using namespace platform;

TEST(GridWorkbook, EachSheetKeepsItsOwnCellsAndSizes)
{
    TGridWorkbook book;
    book.SetDefaultColCount(11);
    book.SetDefaultRowCount(37);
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
    book.RemoveSheet(1);
    EXPECT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.ActiveSheet(), 0);
    EXPECT_EQ(book.SheetName(1), u"Sheet3");
    book.RemoveSheet(0);
    book.RemoveSheet(0);
    EXPECT_EQ(book.SheetCount(), 1);
}
