/*
 * Checks record classes built straight from record bodies with the test helpers. Each constructor
 * refuses bodies too short for the fields it reads. The field accessors and setters read and write
 * fixed offsets in the record data. Records and their CONTINUE chains report sizes with and
 * without the 4-byte headers, and the lists keep a running total of those sizes. The row list
 * files ROW records by row number, and the cell and shared-formula lists find items by key through
 * a sort done on demand.
 */
#include "text/UXlsStringRecords.h"
#include "records/UXlsBaseRecordLists.h"
#include "cells/UXlsCellRecords.h"
#include "formulas/UXlsFormula.h"
#include "records/UXlsOtherRecords.h"
#include "text/UXlsSST.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include "BiffWriter.h"
#include "ExpectMessage.h"
#include "WorkbookStream.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_test;

namespace {

// The body is eight 16-bit words: row at offset 0, height at 6, options at 12 and XF at 14, with
// fixed values in the other words, so a ROW is 16 bytes plus a 4-byte header, which gives 20.
QByteArray rowBody(quint16 row, quint16 height, quint16 options, quint16 xf)
{
    return u16(row) + u16(0) + u16(5) + u16(height) + u16(0x1234) + u16(0) + u16(options) + u16(xf);
}

// By default the options word is 0x0100, without the 0x0080 formatted bit, so XF() reports 15
// whatever xf holds.
std::unique_ptr<TRowRecord> rowRecord(quint16 row, quint16 height = 300, quint16 options = 0x0100, quint16 xf = 15)
{
    return makeRecordAs<TRowRecord>(xlr::ROW, rowBody(row, height, options, xf));
}

// A BLANK body is row 0, the given column and XF 15, which is enough for the column-keyed lookups
// below.
std::unique_ptr<TCellRecord> blankAt(quint16 col)
{
    return makeRecordAs<TCellRecord>(xlr::BLANK, u16(0) + u16(col) + u16(15));
}

} // namespace

TEST(RecordClasses, ConstructorChecks)
{
    EXPECT_XLS_MESSAGE(makeRecord(xlr::BOF, u16(0x0500) + u16(0x0005) + QByteArray(4, '\0')),
        "Template file is saved with an invalid Excel version");
    // Version 0x0600 is accepted and BOFType() returns the second word; this body is only 4 bytes
    // long.
    auto bofRecord = makeRecordAs<TBOFRecord>(xlr::BOF, u16(0x0600) + u16(0x0010));
    EXPECT_EQ(bofRecord->BOFType(), 0x0010);

    // Bodies shorter than the fields their class reads are refused.
    const std::pair<quint16, int> tooShort[] = {
        {xlr::LABELSST, 3},
        {xlr::LABELSST, 9},
        {xlr::NOTE, 3},
        {xlr::BLANK, 5},
        {xlr::NUMBER, 13},
        {xlr::ROW, 15},
        {xlr::BOF, 3},
        {xlr::WINDOW1, 15},
        {xlr::WINDOW2, 1},
        {xlr::SCL, 3},
        {xlr::DIMENSIONS, 13},
        {xlr::SETUP, 11},
        {xlr::DEFCOLWIDTH, 1},
        {xlr::STANDARDWIDTH, 1},
        {xlr::DEFAULTROWHEIGHT, 3},
        {xlr::DATEMODE, 1},
        {xlr::SST, 7},
        {xlr::OBJ, 1},
        {xlr::FORMULA, 21},
    };
    // Each body begins with 0x0600 and is cut to the listed size, so a short BOF fails on its
    // length and not on its version word.
    for (auto [id, size] : tooShort)
        EXPECT_XLS_MESSAGE(makeRecord(id, (u16(0x0600) + QByteArray(size, '\0')).left(size)),
            XlsFormat(msg::ErrInvalidRecord, unsigned(id)));
    // An OBJ whose first sub-record is common object data needs its object type.
    EXPECT_XLS_MESSAGE(makeRecord(xlr::OBJ, u16(0x15) + u16(18)), "Record with ID 0x5d is invalid");
    // With the third word present the OBJ is read, and that word becomes CmoId.
    auto obj = makeRecordAs<TObjRecord>(xlr::OBJ, u16(0x15) + u16(18) + u16(8));
    EXPECT_EQ(obj->CmoId, 8);
}

TEST(RecordClasses, RowRecord)
{
    auto formatted = rowRecord(3, 300, 0x0180, 0x1016);
    // XF 0x1016 gives 22, which is 0x016, its low 12 bits, because the options carry the 0x0080
    // formatted bit.
    EXPECT_EQ(formatted->XF(), 22);
    EXPECT_TRUE(formatted->IsFormatted());
    EXPECT_EQ(GetWord(formatted->Data(), 8), 0); // reserved word cleared on reading
    // Without the 0x0080 bit the stored XF is ignored and 15 is reported.
    EXPECT_EQ(rowRecord(3, 300, 0x0100, 0x1016)->XF(), 15);
    // The 0x0020 options bit marks the row as hidden.
    EXPECT_TRUE(rowRecord(3, 300, 0x0120)->IsHidden());

    // A row made without a record has height 255, options 0x0100 and XF 15, and XF is also written
    // into the data at offset 14.
    auto standard = TRowRecord::CreateStandard(9);
    EXPECT_EQ(standard->Row(), 9);
    EXPECT_EQ(standard->Height(), 255);
    EXPECT_EQ(standard->Options(), 0x0100);
    EXPECT_EQ(standard->XF(), 15);
    EXPECT_EQ(GetWord(standard->Data(), 14), 15);
}

TEST(RecordClasses, FieldAccessors)
{
    // The zoom is numerator * 100 / denominator, and a zero denominator gives 100. The halves
    // round to even: 1/8 is 12.5, which gives 12, and 3/8 is 37.5, which gives 38.
    const std::pair<std::pair<int, int>, int> zooms[] = {{{3, 4}, 75}, {{1, 0}, 100}, {{1, 8}, 12}, {{3, 8}, 38}};
    for (auto [fraction, zoom] : zooms)
        EXPECT_EQ(
            makeRecordAs<TSCLRecord>(xlr::SCL, u16(quint16(fraction.first)) + u16(quint16(fraction.second)))->Zoom(),
            zoom);

    auto window1 = makeRecordAs<TWindow1Record>(xlr::WINDOW1, QByteArray(18, '\x7F'));
    // Setting the active sheet also writes 0 at offset 12 and 1 at offset 14, while byte 16 keeps
    // its 0x7F.
    window1->SetActiveSheet(2);
    EXPECT_EQ(window1->ActiveSheet(), 2);
    EXPECT_EQ(GetWord(window1->Data(), 12), 0);
    EXPECT_EQ(GetWord(window1->Data(), 14), 1);
    EXPECT_EQ(window1->Data()[16], 0x7F);

    auto window2 = makeRecordAs<TWindow2Record>(xlr::WINDOW2, u16(0x00B6) + QByteArray(16, '\0'));
    EXPECT_FALSE(window2->Selected());
    // Selecting sets the 0x0600 bits (0x00B6 becomes 0x06B6), and clearing the selection removes
    // exactly those bits.
    window2->SetSelected(true);
    EXPECT_EQ(GetWord(window2->Data(), 0), 0x06B6);
    window2->SetSelected(false);
    EXPECT_EQ(GetWord(window2->Data(), 0), 0x00B6);

    // Rows are 32-bit, so 70000 fits, and columns are 16-bit.
    const TDimensionsRec dim
        = makeRecordAs<TDimensionsRecord>(xlr::DIMENSIONS, u32(1) + u32(70000) + u16(2) + u16(9) + u16(0))->Dim();
    EXPECT_EQ(dim.FirstRow, 1u);
    EXPECT_EQ(dim.LastRow, 70000u);
    EXPECT_EQ(dim.FirstCol, 2);
    EXPECT_EQ(dim.LastCol, 9);

    EXPECT_EQ(
        makeRecordAs<TSetupRecord>(xlr::SETUP, QByteArray(10, '\0') + u16(0x44) + QByteArray(22, '\0'))->PrintOptions(),
        0x44);
    // Only the value 1 means the 1904 date system; 2 does not.
    EXPECT_TRUE(makeRecordAs<T1904Record>(xlr::DATEMODE, u16(1))->Is1904());
    EXPECT_FALSE(makeRecordAs<T1904Record>(xlr::DATEMODE, u16(2))->Is1904());
    EXPECT_EQ(makeRecordAs<TDefRowHeightRecord>(xlr::DEFAULTROWHEIGHT, u16(0) + u16(300))->Height(), 300);
    EXPECT_EQ(makeRecordAs<TDefColWidthRecord>(xlr::DEFCOLWIDTH, u16(9))->Width(), 9);
    EXPECT_EQ(makeRecordAs<TStandardWidthRecord>(xlr::STANDARDWIDTH, u16(2300))->Width(), 2300);
    // Count() is read from the second 32-bit word (4), not from the first (10).
    EXPECT_EQ(makeRecordAs<TSSTRecord>(xlr::SST, u32(10) + u32(4))->Count(), 4u);
    EXPECT_EQ(
        makeRecordAs<TBoundSheetRecord>(xlr::BOUNDSHEET, u32(0) + u16(0) + biffString("Data", 1))->SheetName(), "Data");
    EXPECT_EQ(makeRecordAs<TCodeNameRecord>(xlr::CODENAME, biffString("Sheet1"))->SheetName(), "Sheet1");
    // The string claims 9 characters but only 2 follow, so reading the name raises an error.
    EXPECT_XLS_MESSAGE(
        makeRecordAs<TBoundSheetRecord>(xlr::BOUNDSHEET, u32(0) + u16(0) + u8(9) + u8(0) + "ab")->SheetName(),
        "Error reading record");
}

TEST(RecordClasses, SizeBookkeeping)
{
    auto rec = makeRecord(0x0042, QByteArray(30, '\0'));
    TRecordData ten(new quint8[10]());
    TRecordData twenty(new quint8[20]());
    rec->AddContinue(std::make_unique<TContinueRecord>(xlr::CONTINUE, std::move(ten), 10));
    rec->Continue()->AddContinue(std::make_unique<TContinueRecord>(xlr::CONTINUE, std::move(twenty), 20));
    // 34 + 14 + 24 = 72: bodies of 30, 10 and 20 bytes, each with a 4-byte header. Without the
    // headers the total is 60.
    EXPECT_EQ(rec->TotalSize(), 72);
    EXPECT_EQ(rec->TotalSizeNoHeaders(), 60);

    TBaseRecordList list;
    list.Add(std::move(rec));
    list.Add(makeRecord(xlr::DBCELL, QByteArray(8, '\0'))); // read and dropped: counts nothing
    list.Insert(0, makeRecord(0x0042, QByteArray(6, '\0')));
    // 72 for the chained record plus 6 + 4 for the inserted one; the DBCELL adds 0.
    EXPECT_EQ(list.TotalSize(), 72 + 10);
    // AdaptSize shifts the running total by the given delta: 82 + 5 = 87.
    list.AdaptSize(5);
    EXPECT_EQ(list.TotalSize(), 87);
    // Deleting the 10-byte record at index 0 brings the total to 77.
    list.Delete(0);
    EXPECT_EQ(list.TotalSize(), 77);
    auto taken = list.Extract(0); // taken out without freeing: the total stays
    EXPECT_EQ(taken->TotalSize(), 72);
    EXPECT_EQ(list.TotalSize(), 77);
    EXPECT_EQ(list.Count(), 1);
    list.Clear();
    EXPECT_EQ(list.TotalSize(), 0);
}

TEST(RecordLists, RowListKeepsTheFirstRecordOfARow)
{
    TRowRecordList rows;
    // AddRecord returns the row number and grows the list so that rows 0 to 7 all have slots,
    // which gives a count of 8.
    EXPECT_EQ(rows.AddRecord(rowRecord(7, 400)), 7);
    EXPECT_EQ(rows.Count(), 8);
    EXPECT_FALSE(rows.HasRow(3));
    // An empty slot reports height 0, and GetItems raises an error for it as it does for a row
    // past the end.
    EXPECT_EQ(rows.RowHeight(3), 0);
    EXPECT_XLS_MESSAGE(rows.GetItems(3), "Missing ROW Record for row 3");
    EXPECT_XLS_MESSAGE(rows.GetItems(8), "Missing ROW Record for row 8");
    EXPECT_EQ(rows.TotalSize(), 20);

    EXPECT_EQ(rows.AddRecord(rowRecord(2, 111)), 2);
    // A second ROW for row 2 is dropped: the height stays 111 and the total only counts the first
    // record.
    EXPECT_EQ(rows.AddRecord(rowRecord(2, 222)), 2);
    EXPECT_EQ(rows.RowHeight(2), 111);
    EXPECT_EQ(rows.TotalSize(), 40);
    // AddRow leaves an existing row alone and fills an empty slot with a standard row of height
    // 255.
    rows.AddRow(2);
    rows.AddRow(4);
    EXPECT_EQ(rows.RowHeight(4), 255);
    EXPECT_EQ(rows.GetItems(7)->Height(), 400);
}

TEST(RecordLists, FindByColumn)
{
    TCellRecordList cells;
    for (const quint16 col : {quint16(7), quint16(1), quint16(3)})
        cells.Add(blankAt(col));
    EXPECT_FALSE(cells.Sorted);
    int index = -1;
    // Find sorts the list on first use and sets Sorted. A miss gives the insertion index: columns
    // 1, 3, 7 put 5 at 2, 0 at 0 and 9 at 3.
    EXPECT_FALSE(cells.Find(5, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(cells.Sorted);
    EXPECT_TRUE(cells.Find(3, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(cells.Find(0, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(cells.Find(9, index));
    EXPECT_EQ(index, 3);
    // Adding an item clears Sorted, so the next Find sorts again before searching.
    cells.Add(blankAt(2));
    EXPECT_FALSE(cells.Sorted);
    EXPECT_TRUE(cells.Find(2, index));
    EXPECT_EQ(cells.GetItems(index)->Column(), 2);

    TShrFmlaRecordList shared;
    for (quint32 key : {0x00050001u, 0x00010007u, 0xFFFF0000u}) {
        auto rec = makeRecordAs<TShrFmlaRecord>(xlr::SHRFMLA, QByteArray(10, '\0'));
        rec->Key = key;
        shared.Add(std::move(rec));
    }
    // Keys compare unsigned, so 0xFFFF0000 sorts last at index 2, and 0x00020000 would go in at
    // index 1, after 0x00010007.
    EXPECT_TRUE(shared.Find(0xFFFF0000u, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(shared.Find(0x00020000u, index));
    EXPECT_EQ(index, 1);
}

TEST(RecordLists, NamedLists)
{
    TBoundSheetRecordList sheets;
    sheets.Add(makeRecordAs<TBoundSheetRecord>(xlr::BOUNDSHEET, u32(0) + u16(0) + biffString("First", 1)));
    sheets.Add(makeRecordAs<TBoundSheetRecord>(xlr::BOUNDSHEET, u32(0) + u16(0) + biffString("Second", 1)));
    EXPECT_EQ(sheets.GetSheetName(1), "Second");

    TBaseRecordList misc;
    // The marker points at its sub-list and has id 0 and size 0, so it adds nothing to a list's
    // total size.
    TSubListRecord marker(&sheets);
    EXPECT_EQ(marker.Id(), 0);
    EXPECT_EQ(marker.TotalSize(), 0);
    EXPECT_EQ(marker.FSubList, &sheets);
}
