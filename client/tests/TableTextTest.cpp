// The table conversions byte for byte, the edit cycle and the alarm help.
#include "InstrumentGrid.h"
#include "tables/AlarmHelp.h"
#include "tables/GridEditCycle.h"
#include "tables/TableText.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a grid with the given columns, rows and fixed columns and no parent widget; the
// unique_ptr owns it.
std::unique_ptr<TInstrumentGrid> grid(int columns, int rows, int fixedColumns = 0)
{
    return std::unique_ptr<TInstrumentGrid>(
        createInstrumentGrid({"grid", columns, fixedColumns, rows, {}, columns - 1, "MS Sans Serif"}, nullptr));
}

QByteArray bytes(const char* text) { return QByteArray(text); }

// The list the combo editor offers in the cycle's choice column, checked against GetEditorType
// below.
const QStringList Choices{QStringLiteral("No"), QStringLiteral("Once"), QStringLiteral("Yes")};

} // namespace

// Row 1 shows three rules. The empty value becomes one blank, the quoted comma stays inside its
// cell, and the fourth field is dropped because the grid has three columns. The "beyond" line is
// dropped because there are only three rows, and the load overwrites "old" at (2, 2).
TEST(TableText, LoadingFillsRowsWithBlanksForEmptyValuesAndKeepsTheGridSize)
{
    auto g = grid(3, 3);
    g->SetCells(2, 2, QStringLiteral("old"));
    LoadGridFromText(
        g.get(), QStringLiteral("Code,Name,Help\r\nE1,,\"a, b\",dropped\r\nE2,x,y\r\nbeyond,the,rows\r\n"));
    EXPECT_EQ(g->Rows(0), (QStringList{"Code", "Name", "Help"}));
    EXPECT_EQ(g->Rows(1), (QStringList{"E1", " ", "a, b"}));
    EXPECT_EQ(g->Rows(2), (QStringList{"E2", "x", "y"}));
    EXPECT_EQ(g->RowCount(), 3);
    EXPECT_EQ(g->ColCount(), 3);

    // A second load clears what the first left.
    LoadGridFromText(g.get(), QStringLiteral("A\r\n"));
    EXPECT_EQ(g->Rows(1), (QStringList{"", "", ""}));
}

// There is no separate header row, so line r0 goes to row 0 and row 49, the last, holds r49.
TEST(TableText, SixtyLinesIntoFiftyRowsShowTheFirstFifty)
{
    auto g = grid(2, 50);
    QString text;
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("r%1,v\r\n").arg(i);
    LoadGridFromText(g.get(), text);
    EXPECT_EQ(g->Cells(0, 49), QStringLiteral("r49"));
}

// Without a byte order mark the bytes are read as the Windows ANSI code page, where 0xB5 is µ and
// 0x80 is €. With the UTF-8 mark, C2 B5 is also read as µ.
TEST(TableText, StreamsAreAnsiUnlessAByteOrderMarkSaysOtherwise)
{
    auto g = grid(2, 3);
    LoadGridFromStream(g.get(), bytes("K,V\r\n\xB5g,\x80\r\n"));
    EXPECT_EQ(g->Cells(0, 1), QStringLiteral("\u00B5g"));
    EXPECT_EQ(g->Cells(1, 1), QStringLiteral("\u20AC"));
    LoadGridFromStream(g.get(), bytes("\xEF\xBB\xBFK,V\r\n\xC2\xB5g,x\r\n"));
    EXPECT_EQ(g->Cells(0, 1), QStringLiteral("\u00B5g"));
}

// On saving, cells holding a space or a quote are quoted and inner quotes are doubled. The snowman
// has no ANSI code and is written as "?". The blank left by the empty value at load is written
// quoted, and the cell emptied here leaves a trailing comma.
TEST(TableText, SavingWritesKeyedRowsQuotedInAnsiWithCrLf)
{
    auto g = grid(4, 6);
    LoadGridFromText(g.get(),
        QStringLiteral("Task,Interval,Note,Run\r\n"
                       "Septum,\"200 runs\",\"say \"\"hi\"\"\",Yes\r\n"
                       "Liner,30,a\u00B5b\u2603,\r\n"
                       "Trap,90,x\r\n"));
    g->SetCells(3, 3, QString()); // an empty last cell still gives its comma
    // Row 5 lies past the empty key of row 4, so it is not written.
    g->SetCells(0, 5, QStringLiteral("after the gap"));
    EXPECT_EQ(SaveGridToStream(g.get()),
        bytes("Task,Interval,Note,Run\r\n"
              "Septum,\"200 runs\",\"say \"\"hi\"\"\",Yes\r\n"
              "Liner,30,a\xB5"
              "b?,\" \"\r\n"
              "Trap,90,x,\r\n"));

    // With no key in the header row, nothing is written.
    g->SetCells(0, 0, QString());
    EXPECT_TRUE(SaveGridToStream(g.get()).isEmpty());
}

// One fixed column makes column 1 the key. Saving stops at the first row whose key is empty, and a
// single column is written without quotes even though "Yes, twice" holds a comma.
TEST(TableText, TheKeyIsTheFirstNonFixedColumnAndTheColumnIsWrittenRaw)
{
    auto g = grid(4, 5, 1);
    LoadGridFromText(
        g.get(), QStringLiteral("#,Sample,Run,Type\r\n1,S1,\"Yes, twice\",Blank\r\n2,S2,No,Std\r\n3,,Once,x\r\n"));
    // Row 3's key holds one blank and counts as filled.
    EXPECT_EQ(SaveGridColToStream(g.get(), 2), bytes("Yes, twice\r\nNo\r\nOnce\r\n"));
    // Emptying row 2's key also drops row 3 from both outputs.
    g->SetCells(1, 2, QString());
    EXPECT_EQ(SaveGridColToStream(g.get(), 2), bytes("Yes, twice\r\n"));
    EXPECT_EQ(SaveGridToStream(g.get()), bytes("#,Sample,Run,Type\r\n1,S1,\"Yes, twice\",Blank\r\n"));
}

TEST(TableText, ColumnsAreSizedToTheirTextAfterLoading)
{
    auto g = grid(2, 3);
    LoadGridFromText(g.get(), QStringLiteral("A,B\r\nshort,a much longer text than the other column holds\r\n"));
    EXPECT_GT(g->ColWidths(1), g->ColWidths(0));
}

TEST(GridEditCycle, EditChangeApplySendsOnceAndReturnsToRowSelection)
{
    auto g = grid(4, 5);
    // The second argument names the choice column; here it is the last of four, the only column
    // open to editing.
    TGridEditCycle cycle(g->Sheet(), 3, Choices);
    const auto view = showInGrid(cycle, g.get());
    cycle.TableArrived(QStringLiteral("Name,Interval,Due,Enabled\r\nDaily,\"24 h\",today,Yes\r\n"));
    ASSERT_TRUE(cycle.Edit());
    EXPECT_TRUE(cycle.isEditing());
    EXPECT_EQ(g->Options(), EditOptions);

    bool canEdit = true;
    // Only the choice column of an existing data row may be edited; the table has one data row.
    cycle.CanEditCell(1, 2, canEdit);
    EXPECT_FALSE(canEdit);
    cycle.CanEditCell(1, 3, canEdit);
    EXPECT_TRUE(canEdit);
    cycle.CanEditCell(2, 3, canEdit);
    EXPECT_FALSE(canEdit) << "no data row";
    platform::TEditorType editor = platform::TEditorType::edNormal;
    QStringList items;
    cycle.GetEditorType(3, 1, editor, items);
    EXPECT_EQ(editor, platform::TEditorType::edComboList);
    EXPECT_EQ(items, Choices);

    g->cellEdited(3, 1, QStringLiteral("No"));
    EXPECT_TRUE(cycle.cellsChanged());
    int sends = 0;
    // Apply calls the send once, while the grid still holds the changed value, and then returns
    // the grid to viewing.
    cycle.Apply([&] {
        ++sends;
        EXPECT_EQ(SaveGridToStream(g.get()), bytes("Name,Interval,Due,Enabled\r\nDaily,\"24 h\",today,No\r\n"));
    });
    EXPECT_EQ(sends, 1);
    EXPECT_FALSE(cycle.isEditing());
    EXPECT_FALSE(cycle.cellsChanged());
    EXPECT_EQ(g->Options(), ViewOptions);
}

TEST(GridEditCycle, ApplyWithoutChangeAndUndoSendNothingAndUndoRestores)
{
    auto g = grid(3, 5);
    TGridEditCycle cycle(g->Sheet(), 2, Choices);
    const auto view = showInGrid(cycle, g.get());
    cycle.TableArrived(QStringLiteral("A,B,C\r\nk1,\u2603 snow,Yes\r\nk2,b,No\r\n"));
    // UTF-8 with a mark keeps the snowman exact, while ANSI would turn it into "?", so the
    // comparison after Undo covers every character.
    const QByteArray before = SaveGridToStream(g.get(), TTableEncoding::Utf8WithMark);

    ASSERT_TRUE(cycle.Edit());
    int sends = 0;
    cycle.Apply([&] { ++sends; });
    EXPECT_EQ(sends, 0);

    ASSERT_TRUE(cycle.Edit());
    g->cellEdited(2, 1, QStringLiteral("Once"));
    // A cell set directly rather than through cellEdited must also be taken back by Undo.
    g->SetCells(0, 3, QStringLiteral("stray"));
    cycle.Undo();
    EXPECT_EQ(SaveGridToStream(g.get(), TTableEncoding::Utf8WithMark), before) << "every character comes back";
    EXPECT_TRUE(g->Cells(0, 3).isEmpty());
    EXPECT_FALSE(cycle.isEditing());
    EXPECT_FALSE(cycle.cellsChanged());
    EXPECT_EQ(g->Options(), ViewOptions);
}

TEST(GridEditCycle, EditOnAnEmptyGridDoesNothing)
{
    auto g = grid(3, 5);
    TGridEditCycle cycle(g->Sheet(), 2, Choices);
    const auto view = showInGrid(cycle, g.get());
    // A header with no data rows gives nothing to edit.
    cycle.TableArrived(QStringLiteral("A,B,C\r\n"));
    EXPECT_FALSE(cycle.Edit());
    EXPECT_EQ(g->Options(), ViewOptions);
}

TEST(GridEditCycle, ATableArrivingDuringAnEditIsHeldUntilTheEditEnds)
{
    auto g = grid(3, 5);
    TGridEditCycle cycle(g->Sheet(), 2, Choices);
    const auto view = showInGrid(cycle, g.get());
    cycle.TableArrived(QStringLiteral("A,B,C\r\nk1,b,No\r\n"));
    ASSERT_TRUE(cycle.Edit());
    g->cellEdited(2, 1, QStringLiteral("Yes"));

    // true means the table was held rather than loaded.
    EXPECT_TRUE(cycle.TableArrived(QStringLiteral("A,B,C\r\nk1,b,Once\r\nk2,c,No\r\n")));
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("Yes")) << "the user's edit stays";
    EXPECT_TRUE(cycle.cellsChanged());

    QByteArray sent;
    // The user's version is sent first; only afterwards is the held table, with its added row k2,
    // loaded.
    cycle.Apply([&] { sent = SaveGridToStream(g.get()); });
    EXPECT_EQ(sent, bytes("A,B,C\r\nk1,b,Yes\r\n"));
    EXPECT_EQ(g->Cells(2, 1), QStringLiteral("Once")) << "then the held table is loaded";
    EXPECT_EQ(g->Cells(0, 2), QStringLiteral("k2"));
    EXPECT_FALSE(cycle.hasHeldTable());

    ASSERT_TRUE(cycle.Edit());
    // After an Undo, a table that arrived during the edit replaces the snapshot, so the grid shows
    // "new" and row 2 is cleared.
    cycle.TableArrived(QStringLiteral("A,B,C\r\nnew,b,No\r\n"));
    cycle.Undo();
    EXPECT_EQ(g->Cells(0, 1), QStringLiteral("new"));
    EXPECT_TRUE(g->Cells(0, 2).isEmpty());
}

TEST(GridEditCycle, RunsOverThePlainTableWithoutAView)
{
    // A bare sheet with no view: nothing reports edits, so each setCell is followed by a call to
    // CellsChanged.
    platform::GridSheet sheet;
    sheet.setColCount(3);
    sheet.setRowCount(4);
    sheet.setFixedRows(1);
    TGridEditCycle cycle(sheet, 2, Choices);
    cycle.TableArrived(QStringLiteral("A,B,C\r\nk1,b,No\r\nk2,c,Yes\r\n"));
    EXPECT_EQ(sheet.cell(2, 2), QStringLiteral("Yes"));

    // Viewing: the table's questions keep what the view proposes.
    bool canEdit = true;
    cycle.CanEditCell(1, 2, canEdit);
    EXPECT_TRUE(canEdit);
    cycle.CellsChanged();
    EXPECT_FALSE(cycle.cellsChanged());

    ASSERT_TRUE(cycle.Edit());
    sheet.setCell(2, 1, u"Once");
    cycle.CellsChanged();
    EXPECT_TRUE(cycle.TableArrived(QStringLiteral("A,B,C\r\nk9,z,No\r\n")));
    cycle.Undo();
    EXPECT_EQ(sheet.cell(0, 1), QStringLiteral("k9")) << "the held table follows the snapshot";
    EXPECT_TRUE(sheet.cell(0, 2).isEmpty());

    ASSERT_TRUE(cycle.Edit());
    sheet.setCell(2, 1, u"Yes");
    cycle.CellsChanged();
    QByteArray sent;
    // Sends the choice column only, one value per data row; row 2 is empty after the held table
    // was loaded.
    cycle.Apply([&] { sent = saveSheetColToStream(sheet, 2); });
    EXPECT_EQ(sent, QByteArray("Yes\r\n"));
    EXPECT_FALSE(cycle.isEditing());
}

TEST(AlarmHelp, HelpTextsOfTheSetupTable)
{
    auto setup = grid(10, 6);
    // The help text sits in the tenth column. Its carets and the spaces and tab around it are
    // removed, and codes are matched with case kept, so e202 does not match E202.
    LoadGridFromText(setup.get(),
        QStringLiteral("Code,a,b,c,d,e,f,g,h,Help\r\n"
                       "E101,,,,,,,,,\"^Check the gas.^ Then \t\"\r\n"
                       "e202,,,,,,,,,lower case\r\n"
                       "W1,,,,,,,,,\r\n"));
    // X9 sits in row 5, after the empty code of row 4.
    setup->SetCells(0, 5, QStringLiteral("X9"));
    EXPECT_EQ(GetAlarmHelpText(setup.get(), QStringLiteral("E101")), QStringLiteral("Check the gas. Then"));
    EXPECT_EQ(GetAlarmHelpText(setup.get(), QStringLiteral("E202")), QStringLiteral("No Help Text Found"));
    EXPECT_EQ(GetAlarmHelpText(setup.get(), QStringLiteral("W1")), QStringLiteral("No Help Text Found"));
    EXPECT_EQ(GetAlarmHelpText(setup.get(), QStringLiteral("X9")), QStringLiteral("No Help Text Found"))
        << "the search ends at the first empty code";

    auto alarms = grid(11, 4);
    LoadGridFromText(
        alarms.get(), QStringLiteral("Date,Time,Code\r\n2024-03-10,08:00,E101\r\n2024-03-10,09:00,Z1\r\n"));
    QString title = QStringLiteral("old");
    QString hint = QStringLiteral("grid's own");
    // Row 3 has no alarm, so the title is cleared and the grid's own hint stays. Z1 has no setup
    // row, so it gets the not-found text.
    alarmRowHint(alarms.get(), setup.get(), 3, title, hint);
    EXPECT_TRUE(title.isEmpty());
    EXPECT_EQ(hint, QStringLiteral("grid's own"));
    alarmRowHint(alarms.get(), setup.get(), 2, title, hint);
    EXPECT_EQ(title, QStringLiteral("Z1"));
    EXPECT_EQ(hint, QStringLiteral("No Help Text Found"));
}
