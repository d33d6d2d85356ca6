/*
 * Tests of TDataGrid as a Qt item view. The grid's fixed row 0 and column 0 become the view's
 * headers, so model index (r, c) is grid cell (c + 1, r + 1). The tests cover: editable flags and
 * edits made through the model, cell properties and ClearAll, column autosizing, header strips and
 * section sizes, node rows, combo editors, data that looks like markup, the stretch column, and
 * palette colours. fillGrid sets the counts before writing cells. Tests that read layout,
 * accessibility or pixels show the widget first.
 */
#include "grid/TDataGrid.h"

#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <gtest/gtest.h>
#include <initializer_list>

using namespace platform;

namespace {

struct CellText {
    int col;
    int row;
    QString text;
};

// Sizes the grid to `cols` by `rows` cells (the fixed row and column
// among them) and writes the given cells.
void fillGrid(TDataGrid& grid, int cols, int rows, std::initializer_list<CellText> cells)
{
    grid.SetColCount(cols);
    grid.SetRowCount(rows);
    for (const CellText& cell : cells)
        grid.SetCells(cell.col, cell.row, cell.text);
}

} // namespace

TEST(DataGrid, FixedRowAndColumnAreCellsShownInTheHeaders)
{
    TDataGrid grid;
    fillGrid(grid, 4, 6, {{1, 0, "<p align=\"center\">A</p>"}, {0, 2, "2"}, {1, 1, "value"}});
    QAbstractItemModel* model = grid.model();
    // 6 grid rows less the fixed row give 5 model rows; 4 columns less the fixed one give 3.
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->columnCount(), 3);
    // The header data is the cell as stored, markup included.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), grid.Cells(1, 0));
    EXPECT_EQ(model->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), u"2");
    EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), u"value");
}

// Screen readers name header cells by the text they show, not their markup.
TEST(DataGrid, HeaderCellsReachAssistiveToolsAsTheirPlainText)
{
    TDataGrid grid;
    fillGrid(grid, 4, 3,
        {{1, 0, "<p align=\"center\">A</p>"}, {2, 0, "<p align=\"center\">AB</p>"}, {3, 0, "Result"}, {0, 1, "1"}});
    grid.show();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_TRUE(table);
    QStringList columnNames;
    QStringList rowNames;
    // Only children with a header role are collected, in child order, so data cells do not enter
    // the lists.
    for (int i = 0; i < table->childCount(); ++i) {
        QAccessibleInterface* child = table->child(i);
        if (child && child->role() == QAccessible::ColumnHeader)
            columnNames << child->text(QAccessible::Name);
        if (child && child->role() == QAccessible::RowHeader)
            rowNames << child->text(QAccessible::Name);
    }
    // The names are the texts the HTML shows, not its markup.
    EXPECT_EQ(columnNames, (QStringList{"A", "AB", "Result"}));
    EXPECT_EQ(rowNames.value(0), u"1");
}

TEST(DataGrid, EditingFollowsOptionsReadOnlyCellsAndTheCanEditEvent)
{
    TDataGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(4);
    QAbstractItemModel* model = grid.model();
    const QModelIndex cell = model->index(0, 1); // grid cell (2, 1)
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
    grid.SetOptions(grid.Options() | goEditing);
    EXPECT_TRUE(model->flags(cell) & Qt::ItemIsEditable);
    grid.SetReadOnly(2, 1, true);
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
    grid.SetReadOnly(2, 1, false);
    // The event's first argument is ignored; only grid column 3 (model column 2) may be edited, so
    // cell (2,1) stays closed even with goEditing.
    grid.OnCanEditCell = [](int, int col, bool& canEdit) { canEdit = col == 3; };
    EXPECT_FALSE(model->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    // Row selection closes even the cell that the event allows.
    grid.SetOptions(grid.Options() | goRowSelect);
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
}

TEST(DataGrid, AnEditSetsTheCellAndRaisesCellsChanged)
{
    TDataGrid grid;
    grid.SetOptions(goEditing);
    int changes = 0;
    grid.OnCellsChanged = [&](int col, int row) {
        EXPECT_EQ(col, 1);
        EXPECT_EQ(row, 2);
        ++changes;
    };
    // Model index (1,0) is grid cell (1,2), the column and row that the handler expects.
    grid.model()->setData(grid.model()->index(1, 0), QStringLiteral("typed"), Qt::EditRole);
    EXPECT_EQ(grid.Cells(1, 2), u"typed");
    EXPECT_EQ(changes, 1);
    // A row grown to a cell of several lines goes back when the edit leaves one.
    grid.model()->setData(grid.model()->index(1, 0), QStringLiteral("one\ntwo\nthree"), Qt::EditRole);
    EXPECT_GT(grid.RowHeights(2), grid.DefaultRowHeight());
    EXPECT_EQ(grid.verticalHeader()->sectionSize(1), grid.RowHeights(2));
    grid.model()->setData(grid.model()->index(1, 0), QStringLiteral("one"), Qt::EditRole);
    EXPECT_EQ(grid.RowHeights(2), grid.DefaultRowHeight());
    EXPECT_EQ(grid.verticalHeader()->sectionSize(1), grid.DefaultRowHeight());
}

TEST(DataGrid, CellPropertiesReadBackAndClearAllRemovesThem)
{
    TDataGrid grid;
    // Every kind of cell property is set on (1,1), or on (2,3) for the picture and the node,
    // before the text is written, then read back.
    grid.SetFontColors(1, 1, Qt::red);
    grid.SetColors(1, 1, Qt::yellow);
    grid.SetFontStyles(1, 1, fsBold | fsItalic);
    grid.SetFontSizes(1, 1, 14);
    grid.SetFontNames(1, 1, QStringLiteral("Courier"));
    grid.SetAlignments(1, 1, TAlignment::taRightJustify);
    grid.SetRotated(1, 1, -45);
    grid.AddComment(1, 1, QStringLiteral("checked"));
    grid.MergeCells(1, 1, 2, 2);
    TCellPicture& picture = grid.CreatePicture(2, 3, false, false, 0, TAlignment::taLeftJustify, TVAlignment::vtaTop);
    picture.Picture = QImage(4, 4, QImage::Format_RGB32);
    grid.AddNode(2, 3);
    grid.SetCells(1, 1, QStringLiteral("x"));

    EXPECT_EQ(grid.FontColors(1, 1), QColor(Qt::red));
    EXPECT_EQ(grid.Colors(1, 1), QColor(Qt::yellow));
    EXPECT_EQ(grid.FontStyles(1, 1), TFontStyles(fsBold | fsItalic));
    EXPECT_EQ(grid.FontSizes(1, 1), 14);
    EXPECT_EQ(grid.FontNames(1, 1), u"Courier");
    EXPECT_EQ(grid.Alignments(1, 1), TAlignment::taRightJustify);
    EXPECT_EQ(grid.Rotated(1, 1), -45);
    EXPECT_TRUE(grid.HasComment(1, 1));
    EXPECT_TRUE(grid.IsMergedCell(2, 2));
    // The merge from (1,1) to (2,2) spans two rows, reported at model index (0,0).
    EXPECT_EQ(grid.rowSpan(0, 0), 2);
    ASSERT_NE(grid.CellPicture(2, 3), nullptr);
    EXPECT_TRUE(grid.IsNode(2));

    // ClearAll removes text, comments, merges, pictures and nodes, and the alignment returns to
    // left.
    grid.ClearAll();
    EXPECT_EQ(grid.Cells(1, 1), u"");
    EXPECT_FALSE(grid.HasComment(1, 1));
    EXPECT_FALSE(grid.IsMergedCell(2, 2));
    EXPECT_EQ(grid.CellPicture(2, 3), nullptr);
    EXPECT_FALSE(grid.IsNode(2));
    EXPECT_EQ(grid.Alignments(1, 1), TAlignment::taLeftJustify);
}

TEST(DataGrid, AutoSizeFitsTheWidestTextAndKeepsEmptyColumns)
{
    TDataGrid grid;
    grid.SetColCount(3);
    grid.SetDefaultColWidth(64);
    grid.SetCells(1, 1, QStringLiteral("short"));
    grid.SetCells(1, 2, QStringLiteral("a much longer text in here"));
    grid.SetCells(0, 1, QStringLiteral("1"));
    // Column 0, holding only "1", ends under 30 pixels wide, so the fixed column is sized too.
    grid.AutoSizeColumns(true);
    const QFontMetrics metrics(grid.Font());
    // The width lies between the text's advance and that advance plus twice the XYOffset margin
    // plus 2 pixels.
    EXPECT_GE(grid.ColWidths(1), metrics.horizontalAdvance(QStringLiteral("a much longer text in here")));
    EXPECT_LE(grid.ColWidths(1),
        metrics.horizontalAdvance(QStringLiteral("a much longer text in here")) + 2 * grid.XYOffset().x() + 2);
    EXPECT_LT(grid.ColWidths(0), 30);
    // The empty column keeps the default width of 64.
    EXPECT_EQ(grid.ColWidths(2), 64);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), grid.ColWidths(1));
}

// The fixed row and column take the height and width the grid gives them,
// whatever their texts would need.
TEST(DataGrid, TheFixedStripsAreAsTallAndWideAsRowAndColumnZero)
{
    TDataGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(5);
    grid.SetRowHeights(0, 17);
    grid.SetColWidths(0, 23);
    grid.SetCells(1, 0, QStringLiteral("a header\nof three\nlines"));
    grid.SetCells(0, 1, QStringLiteral("a row title far wider than its column"));
    grid.resize(400, 300);
    grid.show();
    // The header keeps row 0's 17 pixels although its text has three lines.
    EXPECT_EQ(grid.horizontalHeader()->height(), 17);
    EXPECT_EQ(grid.verticalHeader()->width(), 23);
    // A height set after the grid is shown still reaches the header.
    grid.SetRowHeights(0, 31);
    EXPECT_EQ(grid.horizontalHeader()->height(), 31);
}

TEST(DataGrid, RowSizesAndHiddenColumnsReachTheView)
{
    TDataGrid grid;
    grid.SetColCount(6);
    grid.SetRowCount(6);
    grid.SetDefaultRowHeight(20);
    grid.SetRowHeights(3, 33);
    grid.HideColumn(2);
    // Grid row 3 is view section 2, and grid column 2 is view section 1.
    EXPECT_EQ(grid.verticalHeader()->sectionSize(2), 33);
    EXPECT_EQ(grid.verticalHeader()->sectionSize(1), 20);
    EXPECT_TRUE(grid.horizontalHeader()->isSectionHidden(1));
    grid.UnHideColumn(2);
    EXPECT_FALSE(grid.horizontalHeader()->isSectionHidden(1));
}

TEST(DataGrid, ContractingANodeHidesItsRows)
{
    TDataGrid grid;
    grid.SetRowCount(10);
    grid.AddNode(2, 4);
    grid.ContractNode(2);
    // Model row is grid row minus one: the node's own row 2 stays shown, rows 3 to 5 are hidden
    // and row 6 is shown.
    EXPECT_FALSE(grid.isRowHidden(2 - 1));
    EXPECT_TRUE(grid.isRowHidden(3 - 1));
    EXPECT_TRUE(grid.isRowHidden(5 - 1));
    EXPECT_FALSE(grid.isRowHidden(6 - 1));
    grid.ExpandNode(2);
    EXPECT_FALSE(grid.isRowHidden(3 - 1));
}

TEST(DataGrid, ComboEditorsOfferTheEventsChoicesAndHideCellEditKeepsTheValue)
{
    TDataGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(4);
    grid.SetOptions(goEditing);
    // Only column 3 gets a combo list with three choices; other columns keep the editor they had.
    grid.OnGetEditorType = [](int col, int, TEditorType& editor, QStringList& items) {
        if (col == 3) {
            editor = TEditorType::edComboList;
            items = {"No", "Once", "Yes"};
        }
    };
    QStringList changed;
    grid.OnCellsChanged = [&](int col, int row) { changed << grid.Cells(col, row); };
    grid.show();
    grid.FocusCell(3, 2);
    grid.edit(grid.currentIndex());
    auto* combo = grid.viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    // Choosing a value leaves the editor open; HideCellEdit then writes it to the cell and raises
    // exactly one change.
    combo->setCurrentText(QStringLiteral("Once"));
    EXPECT_TRUE(grid.IsEditing());
    grid.HideCellEdit();
    EXPECT_FALSE(grid.IsEditing());
    EXPECT_EQ(grid.Cells(3, 2), u"Once");
    EXPECT_EQ(changed, QStringList{"Once"});
}

// Laboratory qualifiers such as <LOD> are data, not markup: the cell shows
// its text and is as wide as that text, while a header cell's markup is drawn.
TEST(DataGrid, DataCellsThatLookLikeMarkupShowTheirText)
{
    TDataGrid grid;
    grid.resize(400, 200);
    fillGrid(grid, 4, 3, {{1, 0, "<p align=\"center\">A</p>"}, {1, 1, "<LOD>"}, {2, 1, "<5 and >2"}, {3, 1, "2"}});
    grid.AutoSizeColumns(false, 0);
    // "<5 and >2" is far wider than the "2" that markup would leave of it.
    EXPECT_GT(grid.ColWidths(2), 2 * grid.ColWidths(3));
    EXPECT_GT(grid.ColWidths(1), grid.ColWidths(3));
    grid.show();
    const QImage image = grid.viewport()->grab().toImage();
    // Counts pixels with a grey level under 128 inside the cell's rectangle, inset to skip grid
    // lines; model row 0 is grid row 1.
    auto inkIn = [&](int modelCol) {
        const QRect rect = grid.visualRect(grid.model()->index(0, modelCol)).adjusted(1, 1, -2, -2);
        int dark = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(inkIn(0), 10);           // <LOD>
    EXPECT_GT(inkIn(1), 2 * inkIn(2)); // <5 and >2 against 2
}

TEST(DataGrid, TheStretchColumnTakesTheFreeWidthButNeverLessThanItsOwn)
{
    TDataGrid grid;
    grid.SetColCount(4);
    grid.SetRowCount(3);
    // With no fixed column, column 0 is an ordinary column and counts against the free width.
    grid.SetFixedCols(0);
    grid.SetFixedRows(1);
    grid.SetStretchColumn(2);
    grid.SetCells(2, 1, QStringLiteral("A description that is rather long"));
    grid.AutoSizeCol(2, 10);
    const int own = grid.ColWidths(2);
    ASSERT_GT(own, 100);
    struct Case {
        int viewWidth;
        bool stretched;
    };
    // Wide: the column fills what the others leave; narrow: it keeps its own
    // width and the view scrolls; wide again: it fills again.
    for (const Case c : {Case{900, true}, Case{200, false}, Case{1000, true}, Case{150, false}}) {
        grid.resize(c.viewWidth, 200);
        grid.show();
        // The free width is what the viewport leaves after columns 0, 1 and 3.
        const int free = grid.viewport()->width() - grid.ColWidths(0) - grid.ColWidths(1) - grid.ColWidths(3);
        EXPECT_EQ(grid.ColWidths(2), c.stretched ? free : own) << c.viewWidth;
        EXPECT_EQ(grid.horizontalHeader()->sectionSize(2), grid.ColWidths(2)) << c.viewWidth;
    }
    // A width given to the column becomes its own.
    grid.SetColWidths(2, own + 40);
    grid.resize(160, 200);
    EXPECT_EQ(grid.ColWidths(2), own + 40);
}

TEST(DataGrid, LookColorsComeFromThePaletteAndPlainCellsStayBlackOnWhite)
{
    TDataGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(3);
    QPalette dark = grid.palette();
    dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::ButtonText, QColor(0xff, 0xff, 0xe0));
    grid.setPalette(dark);
    // Without look colours a plain cell ignores the palette and stays black on white.
    EXPECT_EQ(grid.drawStyle(1, 1, false).background, QColor(Qt::white));
    EXPECT_EQ(grid.drawStyle(1, 1, false).fontColor, QColor(Qt::black));
    grid.SetLookColors(true);
    // With look colours, data cells take Base and Text, and fixed cells take Button and
    // ButtonText.
    EXPECT_EQ(grid.drawStyle(1, 1, false).background, QColor(0x20, 0x20, 0x20));
    EXPECT_EQ(grid.drawStyle(1, 1, false).fontColor, QColor(0xee, 0xee, 0xee));
    EXPECT_EQ(grid.drawStyle(1, 0, false).background, QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(grid.drawStyle(0, 1, false).fontColor, QColor(0xff, 0xff, 0xe0));
    // A colour of the cell's own still wins.
    grid.SetFontColors(2, 2, Qt::red);
    // A colour set on the cell itself still overrides the palette.
    EXPECT_EQ(grid.drawStyle(2, 2, false).fontColor, QColor(Qt::red));
}
