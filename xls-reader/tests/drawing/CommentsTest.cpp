// Cell comments: notes filed by row, linked to their comment boxes, and
// their texts read from the text objects.
#include "DrawingFixtures.h"
#include "ExpectMessage.h"
#include "WorkbookFixtures.h"
#include "drawing/UXlsClientData.h"
#include "workbook/UExcelRecords.h"
#include "WorkbookStream.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_drawing;

namespace {

struct Comment {
    quint16 row, col, objId;
    QString text;
};

// A sheet whose comments' shapes come in the order given, the NOTE records
// after them in the order given.
std::unique_ptr<TXLSFile> sheetWithComments(const QList<Comment>& shapes, const QList<Comment>& notes)
{
    QByteArray shapeRecords;
    quint32 shapeId = 1025;
    for (const Comment& c : shapes)
        shapeRecords += commentRecords(shapeId++, c.objId, c.text);
    const quint32 length = quint32(shapes.size()) * commentShapeSize();
    QByteArray noteRecords;
    for (const Comment& n : notes)
        noteRecords += noteRecord(n.row, n.col, n.objId);
    auto file = xls_fixture::openStream(xls_fixture::globals({"Sheet1"}, {}, msoDrawingGroup(drawingGroup({})))
        + xls_fixture::sheet(
            xls_fixture::numberRecord(9, 0, 1) + msoDrawing(sheetDrawingStart(length)) + shapeRecords + noteRecords));
    file->SetActiveSheet(1);
    return file;
}

} // namespace

TEST(Comments, FiledByRowAndLinkedToTheirText)
{
    auto file = sheetWithComments({{2, 5, 1, "in F3"}, {2, 1, 2, "in B3"}, {6, 0, 3, "in A7"}},
        {{2, 5, 1, {}}, {2, 1, 2, {}}, {6, 0, 3, {}}, {6, 3, 77, {}}});
    const TNoteList& notes = static_cast<TWorkSheet*>(file->Workbook()->Sheets()[0])->Notes();
    EXPECT_EQ(notes.Count(), 7);
    EXPECT_EQ(file->GetCommentsCount(5), 0);
    EXPECT_EQ(file->GetCommentsCount(8), 0);
    ASSERT_EQ(file->GetCommentsCount(3), 2);
    // File order: the note of column F before the one of column B.
    EXPECT_EQ(file->GetCommentColumn(3, 0), 6);
    EXPECT_EQ(file->GetCommentText(3, 0), "in F3");
    EXPECT_EQ(file->GetCommentColumn(3, 1), 2);
    EXPECT_EQ(file->GetCommentText(3, 1), "in B3");
    ASSERT_EQ(file->GetCommentsCount(7), 2);
    EXPECT_EQ(file->GetCommentText(7, 0), "in A7");
    // No object with that id: counted, with its column, without text.
    EXPECT_EQ(file->GetCommentColumn(7, 1), 4);
    EXPECT_EQ(file->GetCommentText(7, 1), "");
    // Outside the row's notes.
    EXPECT_EQ(file->GetCommentText(7, 5), "");
    EXPECT_EQ(file->GetCommentColumn(99, 0), 1);

    auto none = sheetWithComments({}, {});
    EXPECT_EQ(none->GetCommentsCount(1), 0);
}

TEST(Comments, TextObjects)
{
    using xls_test::makeRecord;
    // A TXO record with its CONTINUE parts, as the record reader chains them.
    const auto txo = [](const QByteArray& body, const QList<QByteArray>& parts) {
        std::unique_ptr<TBaseRecord> record = makeRecord(0x01B6, body);
        TBaseRecord* last = record.get();
        for (const QByteArray& p : parts) {
            auto next = makeRecord(0x003C, p);
            auto* cont = static_cast<TContinueRecord*>(next.release());
            last->AddContinue(std::unique_ptr<TContinueRecord>(cont));
            last = cont;
        }
        return record;
    };
    const auto txoBody = [](quint16 length, quint16 runBytes) {
        return u16(0x0212) + QByteArray(8, '\0') + u16(length) + u16(runBytes) + QByteArray(4, '\0');
    };
    xls_test::WorkbookStream unused(xls_test::eof());
    const auto load = [&](std::unique_ptr<TBaseRecord> record) {
        auto object = std::make_unique<TTXO>();
        object->LoadFromStream(*unused.file, unused.header, std::move(record), nullptr, xls::RecordFactory());
        return object;
    };
    const QByteArray runs = u16(0) + u16(1) + u32(0) + u16(3) + u16(0) + u32(0);

    auto plain = load(txo(txoBody(3, 16), {u8(0) + "abc", runs, "drawing"}));
    QString text;
    TRTFRunList runList;
    ASSERT_TRUE(plain->RemainingData);
    EXPECT_EQ(plain->RemainingData->DataSize(), 7);
    EXPECT_EQ(plain->Value(), "abc");
    plain->GetTextAndRuns(text, runList);
    EXPECT_EQ(runList.size(), 2u);
    EXPECT_EQ(runList[0].FontIndex, 1);
    EXPECT_EQ(text, "abc");
    EXPECT_FALSE(plain->RemainingData); // later reads leave none

    // 8-bit characters, then 16-bit ones in the next part: one 16-bit text.
    auto mixed
        = load(txo(txoBody(4, 16), {u8(0) + "ab", u8(1) + chars(QString::fromUtf8("\xCE\xB1\xCE\xB2"), true), runs}));
    EXPECT_EQ(mixed->Value(), QString::fromUtf8("ab\xCE\xB1\xCE\xB2"));

    // No text: every part is drawing data.
    auto empty = load(txo(txoBody(0, 0), {"one", "two"}));
    ASSERT_TRUE(empty->RemainingData);
    EXPECT_EQ(empty->RemainingData->DataSize(), 3);
    ASSERT_TRUE(empty->RemainingData->Continue());
    EXPECT_EQ(empty->Value(), "");

    // Runs promised but no part for them: the text alone.
    auto noRuns = load(txo(txoBody(2, 16), {u8(0) + "hi"}));
    EXPECT_EQ(noRuns->Value(), "hi");
    EXPECT_FALSE(noRuns->RemainingData);

    EXPECT_XLS_MESSAGE(load(txo(txoBody(9, 16), {u8(0) + "short"})), "Error reading record");
    EXPECT_XLS_MESSAGE(load(txo(u16(0), {u8(0) + "x"})), "Record with ID 0x1b6 is invalid");
}
