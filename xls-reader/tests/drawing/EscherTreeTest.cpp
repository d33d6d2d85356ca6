// The drawing trees of small workbooks: pictures counted and anchored
// whatever the record boundaries, and damaged trees refused with the
// reader's messages.
#include "DrawingFixtures.h"
#include "ExpectMessage.h"
#include "WorkbookFixtures.h"
#include "drawing/UEscherOtherRecords.h"
#include "drawing/UXlsEscher.h"
#include "workbook/UExcelRecords.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_drawing;

namespace {

// The test reads the entry's data back and compares it byte for byte with this value.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + "rest of the file";

// Puts the sheet records in a one-sheet workbook. Its drawing group holds the entries, by default
// one type-6 PNG entry, in a single MSODRAWINGGROUP record.
QByteArray workbookWith(const QByteArray& sheetRecords, const QList<QByteArray>& entries = {bse(6, kPng)})
{
    return xls_fixture::globals({"Sheet1"}, {}, msoDrawingGroup(drawingGroup(entries)))
        + xls_fixture::sheet(sheetRecords);
}

// Opens the built stream and makes sheet 1 active for the picture calls.
std::unique_ptr<TXLSFile> open(const QByteArray& sheetRecords, const QList<QByteArray>& entries = {bse(6, kPng)})
{
    auto file = xls_fixture::openStream(workbookWith(sheetRecords, entries));
    file->SetActiveSheet(1);
    return file;
}

// The whole drawing of one picture, as one byte string ending with the
// picture's client-data atom.
QByteArray onePictureDrawing(quint32 blip = 1)
{
    // Offsets of 600 and 128 are nonzero, so a dropped or swapped anchor field shows when it is
    // read back.
    const QByteArray shape = pictureShape(1025, blip, anchorBody(1, 600, 2, 10, 4, 0, 7, 128));
    return sheetDrawingStart(quint32(shape.size())) + shape;
}

struct Picture {
    int count = 0;
    QByteArray bytes;
    TClientAnchor anchor;
};

// Only the first picture is fetched. On a sheet without pictures, count stays 0 and bytes stay
// empty.
Picture firstPicture(TXLSFile& file)
{
    Picture p;
    p.count = file.GetPicturesCount(-1);
    if (p.count > 0) {
        TXlsImgTypes kind;
        file.GetPicture(-1, 0, &p.bytes, kind, p.anchor);
    }
    return p;
}

} // namespace

TEST(DrawingTree, PictureAcrossRecordBoundaries)
{
    const QByteArray drawing = onePictureDrawing();
    const QByteArray obj = objRecord(8, 1);
    auto whole = open(msoDrawing(drawing) + obj);
    const Picture expected = firstPicture(*whole);
    ASSERT_EQ(expected.count, 1);
    EXPECT_EQ(expected.bytes, kPng);
    EXPECT_EQ(expected.anchor.Col1, 2); // 1-based at the interface
    EXPECT_EQ(expected.anchor.Dx1, 600);
    EXPECT_EQ(expected.anchor.Row2, 8);
    EXPECT_EQ(expected.anchor.Dy2, 128);

    // Any cut into an MSODRAWING record and a CONTINUE part reads the same.
    for (int cut = 1; cut < drawing.size(); ++cut) {
        SCOPED_TRACE(cut);
        auto split = open(msoDrawing(drawing.left(cut)) + continueRecord(drawing.mid(cut)) + obj);
        const Picture got = firstPicture(*split);
        EXPECT_EQ(got.count, 1);
        EXPECT_EQ(got.bytes, expected.bytes);
        EXPECT_EQ(got.anchor.Col1, expected.anchor.Col1);
        EXPECT_EQ(got.anchor.Dy2, expected.anchor.Dy2);
    }
    // Cuts into two MSODRAWING records inside bodies, and right after a
    // header whose body is all in the next record.
    const int optBody = int(drawing.indexOf(QByteArray::fromHex("0b f0"))) + 6;
    for (int cut : {optBody, optBody + 3, int(drawing.size()) - 20}) {
        SCOPED_TRACE(cut);
        auto split = open(msoDrawing(drawing.left(cut)) + msoDrawing(drawing.mid(cut)) + obj);
        EXPECT_EQ(firstPicture(*split).bytes, kPng);
    }
}

TEST(DrawingTree, ObjectsAndRemainingData)
{
    // The next shape's drawing bytes travel in CONTINUE records after the OBJ.
    const QByteArray first = pictureShape(1025, 1, anchorBody(0, 0, 0, 0, 1, 0, 1, 0));
    const QByteArray second = pictureShape(1026, 1, anchorBody(3, 0, 3, 0, 5, 0, 6, 0));
    const QByteArray start = sheetDrawingStart(quint32(first.size() + second.size()));
    auto file = open(msoDrawing(start + first) + objRecord(8, 1) + continueRecord(second.left(20))
        + continueRecord(second.mid(20)) + objRecord(8, 2));
    ASSERT_EQ(file->GetPicturesCount(-1), 2);
    QByteArray bytes;
    TXlsImgTypes kind;
    TClientAnchor anchor;
    file->GetPicture(-1, 1, &bytes, kind, anchor);
    // Anchor column 3 comes back as 4.
    EXPECT_EQ(anchor.Col1, 4);
    EXPECT_EQ(kind, TXlsImgTypes::xli_Png);
    const TDrawing& drawing = static_cast<TWorkSheet*>(file->Workbook()->Sheets()[0])->Drawing();
    EXPECT_NE(drawing.FindObjId(2), nullptr);
    EXPECT_EQ(drawing.FindObjId(9), nullptr);
    // MaxObjId is the highest OBJ id read, 2 here.
    EXPECT_EQ(drawing.RecordCache().MaxObjId, 2);

    // A picture followed by IMDATA keeps it; the drawing does not read it.
    auto imdata = open(msoDrawing(onePictureDrawing()) + objRecord(8, 1) + record(0x007F, QByteArray(12, 'x')));
    EXPECT_EQ(imdata->GetPicturesCount(-1), 1);

    // A sheet without drawing records.
    auto none = open(xls_fixture::numberRecord(0, 0, 1));
    EXPECT_EQ(none->GetPicturesCount(-1), 0);
}

TEST(DrawingTree, GroupsSharedEntriesAndFillPictures)
{
    // A picture inside a shape group has no anchor of its own; two pictures
    // share an entry; a shape whose properties name two pictures counts once
    // and cannot be read.
    const QByteArray inGroup
        = container(0xF003, patriarchShape() + pictureShape(1030, 2, anchorBody(5, 0, 5, 0, 6, 0, 6, 0)));
    const QByteArray shared = pictureShape(1031, 2, anchorBody(1, 0, 1, 0, 2, 0, 2, 0));
    const QByteArray twoBlips = container(0xF004,
        atom(0xF00A, u32(1032) + u32(0), 1) + opt({{0x4104, 1}, {0x4186, 2}})
            + atom(0xF010, anchorBody(0, 0, 0, 0, 1, 0, 1, 0)) + atom(0xF011, {}));
    const QByteArray start = sheetDrawingStart(quint32(inGroup.size() + shared.size() + twoBlips.size()));
    const QByteArray jpeg("\xFF\xD8\xFF\xE0jpeg", 8);
    // Each shape comes in its own MSODRAWING followed by its OBJ, with ids 1 to 3. Store entry 1
    // is PNG and entry 2 is JPEG.
    auto file = open(msoDrawing(start + inGroup) + objRecord(8, 1) + msoDrawing(shared) + objRecord(8, 2)
            + msoDrawing(twoBlips) + objRecord(8, 3),
        {bse(6, kPng), bse(5, jpeg)});
    ASSERT_EQ(file->GetPicturesCount(-1), 3);
    QByteArray a, b;
    TXlsImgTypes kind;
    TClientAnchor anchor;
    // The grouped picture's own anchor atom names column 5, yet it is not what comes back.
    file->GetPicture(-1, 0, &a, kind, anchor);
    EXPECT_EQ(anchor.Col1, 1); // all zero, made 1-based
    EXPECT_EQ(anchor.Col2, 1);
    file->GetPicture(-1, 1, &b, kind, anchor);
    EXPECT_EQ(a, jpeg);
    EXPECT_EQ(b, jpeg);
    EXPECT_EQ(kind, TXlsImgTypes::xli_Jpeg);
    QByteArray c;
    // The shape naming two pictures is counted, but reading it raises the Escher error.
    EXPECT_XLS_MESSAGE(file->GetPicture(-1, 2, &c, kind, anchor), "Error processing Escher record");
}

TEST(DrawingTree, DamagedTreesAreRefused)
{
    const QByteArray drawing = onePictureDrawing();
    // 80 nested empty containers, deeper than the reader accepts.
    const QByteArray deep = [] {
        QByteArray bytes;
        for (int i = 0; i < 80; ++i)
            bytes = container(0xF000, bytes);
        return bytes;
    }();
    // The container states 16 bytes, but its child needs 20: an 8-byte header plus a 12-byte body.
    const QByteArray overrun = header(0xF002, 16, true) + header(0xF008, 12, false) + QByteArray(12, '\0');
    // A chart shape with instance 201, whose OBJ of type 5 is expected to be followed by the
    // chart's BOF.
    const QByteArray chartShape = container(0xF004, atom(0xF00A, u32(1030) + u32(0), 201) + atom(0xF011, {}));
    const QByteArray chartStart = sheetDrawingStart(quint32(chartShape.size()));
    // The text box follows the client data in the same record, whereas commentRecords puts the OBJ
    // between them.
    const QByteArray dataThenText
        = container(0xF004, atom(0xF00A, u32(1030) + u32(0), 202) + atom(0xF011, {}) + atom(0xF00D, {}));
    const QByteArray textStart = sheetDrawingStart(quint32(dataThenText.size()));
    // Each case opens a workbook built from its sheet records and store, and the open itself must
    // raise the message.
    const struct {
        const char* what;
        QByteArray sheet;
        QList<QByteArray> store;
        const char* message;
    } cases[] = {
        {"cut short, then a cell", msoDrawing(drawing.left(60)) + xls_fixture::numberRecord(0, 0, 1), {bse(6, kPng)},
            "Error reading Excel records. File invalid"},
        {"header cut at the record's end", msoDrawing(drawing.left(4)) + msoDrawing(drawing.mid(4)), {bse(6, kPng)},
            "Error reading record"},
        {"nesting too deep", msoDrawing(deep), {bse(6, kPng)}, "Error loading Escher record"},
        {"child longer than its container", msoDrawing(overrun), {bse(6, kPng)},
            "Error reading Excel records. File invalid"},
        {"length of 2 GB", msoDrawing(header(0xF002, 0x80000000u, true)), {bse(6, kPng)},
            "Error reading Excel records. File invalid"},
        {"TXO where an OBJ belongs", msoDrawing(drawing) + txoRecords("x"), {bse(6, kPng)},
            "The file has an usupported drawing record"},
        {"client atom with bytes after it", msoDrawing(drawing + atom(0xF011, {})) + objRecord(8, 1), {bse(6, kPng)},
            "Error reading Excel records. File invalid"},
        {"OBJ where the text box waits", msoDrawing(textStart + dataThenText) + objRecord(0x19, 1), {},
            "The file has an usupported drawing record"},
        {"second drawing", msoDrawing(drawing) + objRecord(8, 1) + msoDrawing(drawing) + objRecord(8, 2),
            {bse(6, kPng)}, "Error reading Excel records. File invalid"},
        {"blip id 0", msoDrawing(onePictureDrawing(0)) + objRecord(8, 1), {bse(6, kPng)}, "Argument out of range"},
        {"blip id beyond the store", msoDrawing(onePictureDrawing(3)) + objRecord(8, 1), {bse(6, kPng)},
            "Argument out of range"},
        {"blip id of a store entry that is no entry", msoDrawing(onePictureDrawing(1)) + objRecord(8, 1),
            {atom(0xF00B, {})}, "Invalid class typecast"},
        {"shape atom outside a shape container", msoDrawing(container(0xF002, atom(0xF00A, u32(1)))), {},
            "Invalid class typecast"},
        {"two drawing atoms", msoDrawing(container(0xF002, atom(0xF008, u32(0)) + atom(0xF008, u32(0)))), {},
            "Error loading Escher record. Duplicated Dg"},
        {"align rule", msoDrawing(container(0xF002, container(0xF005, atom(0xF013, QByteArray(12, '\0'))))), {},
            "This file has a not implemented kind of record: Align Rule"},
        {"property beyond its table", msoDrawing(container(0xF002, atom(0xF00B, u16(0x4104), 1))), {},
            "Error loading Escher record"},
        {"chart object without its BOF",
            msoDrawing(chartStart + chartShape) + objRecord(5, 1) + xls_fixture::numberRecord(0, 0, 1), {},
            "Error reading Excel records. File invalid"},
    };
    // A header split into a CONTINUE reads fine in the first test, but one split into a second
    // MSODRAWING is refused. Blip ids 0 and 3 fall outside a one-entry store numbered from 1. A
    // 0x80000000 length is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_XLS_MESSAGE(xls_fixture::openStream(workbookWith(c.sheet, c.store)), c.message);
    }
    // A child longer than its container in the group.
    const QByteArray groupOverrun = header(0xF000, 16, true) + header(0xF006, 12, false) + QByteArray(12, '\0');
    EXPECT_XLS_MESSAGE(xls_fixture::openStream(
                           xls_fixture::globals({"S"}, {}, msoDrawingGroup(groupOverrun)) + xls_fixture::sheet({})),
        "Error reading Excel records. File invalid");
    // A second blip store in the group.
    const QByteArray twoStores = container(0xF000, container(0xF001, {}) + container(0xF001, {}));
    EXPECT_XLS_MESSAGE(
        xls_fixture::openStream(xls_fixture::globals({"S"}, {}, msoDrawingGroup(twoStores)) + xls_fixture::sheet({})),
        "Error loading Escher record. Duplicated BStore");
}

TEST(DrawingTree, EmbeddedChartAndRules)
{
    // A chart object: its substream is read by the object, its records are
    // no cells of the sheet.
    const QByteArray chartShape = container(0xF004, atom(0xF00A, u32(1030) + u32(0), 201) + atom(0xF011, {}));
    // A chart substream of its own BOF, a number at row 0, column 0 and its EOF. The 99 must not
    // become a sheet cell.
    const QByteArray chart = xls_test::bof(0x0020) + xls_fixture::numberRecord(0, 0, 99) + xls_test::eof();
    auto file = open(msoDrawing(sheetDrawingStart(quint32(chartShape.size())) + chartShape) + objRecord(5, 1) + chart
        + xls_fixture::numberRecord(1, 1, 7));
    // Cell (1,1) is the top-left cell, which only the chart wrote. The 7 at (2,2) shows that
    // reading the sheet resumed after the chart's EOF.
    EXPECT_TRUE(file->GetCellValue(1, 1).isNull());
    EXPECT_EQ(file->GetCellValue(2, 2).toDouble(), 7.0);

    // Rules link to their shapes by id; an unknown id links to none.
    const QByteArray solver = container(0xF005,
        atom(0xF012, u32(1) + u32(1025) + u32(4242) + u32(1024) + u32(0) + u32(0)) + atom(0xF014, u32(2) + u32(1025)));
    // The connector rule names shapes 1025, 4242 and 1024, and the arc rule names 1025.
    const QByteArray shape = pictureShape(1025, 1, anchorBody(0, 0, 0, 0, 1, 0, 1, 0));
    const QByteArray dg = atom(0xF008, u32(2) + u32(1025), 1);
    const QByteArray patriarch = container(0xF003, patriarchShape() + shape);
    // The drawing container's length counts the solver, which arrives in a second MSODRAWING after
    // the OBJ.
    auto rules
        = open(msoDrawing(header(0xF002, quint32(dg.size() + patriarch.size() + solver.size()), true) + dg + patriarch)
            + objRecord(8, 1) + msoDrawing(solver));
    const TEscherDwgCache& cache = static_cast<TWorkSheet*>(rules->Workbook()->Sheets()[0])->Drawing().RecordCache();
    ASSERT_NE(cache.Solver, nullptr);
    // 4242 matches no shape in the drawing, and 1024 is the id of the patriarch's shape atom.
    auto* connector = dynamic_cast<TEscherConnectorRuleRecord*>((*cache.Solver)[0]);
    auto* arc = dynamic_cast<TEscherArcRuleRecord*>((*cache.Solver)[1]);
    ASSERT_TRUE(connector && arc);
    ASSERT_NE(connector->Shapes[0], nullptr);
    EXPECT_EQ(connector->Shapes[0]->ShapeId(), 1025u);
    EXPECT_EQ(connector->Shapes[1], nullptr);
    EXPECT_EQ(connector->Shapes[2]->ShapeId(), 1024u);
    // The arc rule resolves to the same shape object the connector rule found, compared by
    // pointer.
    EXPECT_EQ(arc->Shape, connector->Shapes[0]);
}
