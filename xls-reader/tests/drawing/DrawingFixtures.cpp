/*
 * Builds, byte by byte, the drawing bytes a workbook reader parses in tests. The pieces are 8-byte
 * headers with atom and container wrappers, picture-store entries in a drawing group, picture and
 * comment shapes, and OBJ, TXO and NOTE records. It also builds small EMF and WMF metafiles with
 * their store data, and a whole one-picture workbook. Lengths come from the bytes actually built,
 * except that header and sheetDrawingStart state a length given by the caller, so tests can cut or
 * split trees on purpose. onePictureStream joins the pieces through the workbook fixtures.
 */
#include "DrawingFixtures.h"

#include "WorkbookFixtures.h"

namespace xls_drawing {

// The instance goes into the upper 12 bits of the first word, and its low 4 bits are 0xF for a
// container or 0 for an atom. An instance-1 atom gives 0x0010 and an instance-0 container gives
// 0x000F. Instances above 4095 lose their top bits.
QByteArray header(quint16 id, quint32 size, bool container, quint16 instance)
{
    return u16(quint16(instance << 4) | (container ? 0x000F : 0x0000)) + u16(id) + u32(size);
}

// The stated length is always the body's own size. A wrong length needs header instead.
QByteArray atom(quint16 id, const QByteArray& body, quint16 instance)
{
    return header(id, quint32(body.size()), false, instance) + body;
}

QByteArray container(quint16 id, const QByteArray& children, quint16 instance)
{
    return header(id, quint32(children.size()), true, instance) + children;
}

QByteArray msoDrawingGroup(const QByteArray& bytes) { return record(0x00EB, bytes); }
QByteArray msoDrawing(const QByteArray& bytes) { return record(0x00EC, bytes); }
QByteArray continueRecord(const QByteArray& bytes) { return record(0x003C, bytes); }

// The blip body is a 16-byte identifier, a second 16 bytes when bit 0 of blipInstance is set, a
// tag byte for types 5 to 7, and then the data. For bse(6, kPng) with its 24 data bytes, the blip
// body is 16 + 1 + 24 = 41 bytes and the blip 49. The entry body is 36 bytes, so the whole entry
// is 8 + 36 + 49 = 93.
QByteArray bse(quint8 blipType, const QByteArray& data, quint16 blipInstance, const QByteArray& name)
{
    const bool tagged = blipType == 5 || blipType == 6 || blipType == 7;
    const QByteArray blipBody = QByteArray(16, '\x11')
        + ((blipInstance >> 0) & 1 ? QByteArray(16, '\x22') : QByteArray())
        + (tagged ? QByteArray(1, '\xFF') : QByteArray()) + data;
    const QByteArray blip = atom(0xF018 + blipType, blipBody, blipInstance);
    // The entry states the embedded blip's size including its header. The name length takes one
    // byte, so names over 255 bytes wrap.
    QByteArray body = u8(blipType) + u8(blipType) + QByteArray(16, char(blipType)) + u16(0xFF)
        + u32(quint32(blip.size())) + u32(1) + u32(0) + u8(0) + u8(quint8(name.size())) + u8(0) + u8(0);
    return atom(0xF007, body + name + blip, blipType);
}

// Entries are concatenated in the order given, so blip number 1 in pictureShape means the first
// entry here. The store's instance carries the entry count.
QByteArray drawingGroup(const QList<QByteArray>& entries)
{
    QByteArray store;
    for (const QByteArray& e : entries)
        store += e;
    const QByteArray dgg = atom(0xF006, u32(1026) + u32(2) + u32(2) + u32(1) + u32(1) + u32(2), 0);
    return container(0xF000, dgg + container(0xF001, store, quint16(entries.size())));
}

// Ten 16-bit words, a leading 2 and then the two corners, 18 bytes in all. Tests pass 0-based
// corners and read them back 1-based: column 1 is reported as 2.
QByteArray anchorBody(
    quint16 col1, quint16 dx1, quint16 row1, quint16 dy1, quint16 col2, quint16 dx2, quint16 row2, quint16 dy2)
{
    return u16(2) + u16(col1) + u16(dx1) + u16(row1) + u16(dy1) + u16(col2) + u16(dx2) + u16(row2) + u16(dy2);
}

// Each property is 6 bytes, id then value, and the instance is the property count. Two properties
// give a 12-byte body with instance 2.
QByteArray opt(const QList<QPair<quint16, quint32>>& properties)
{
    QByteArray body;
    for (const auto& [id, value] : properties)
        body += u16(id) + u32(value);
    return atom(0xF00B, body, quint16(properties.size()));
}

QByteArray pictureShape(quint32 shapeId, quint32 blip, const QByteArray& anchor)
{
    // Property 0x4104 carries the store entry number. The empty client-data atom comes last, and
    // callers follow these bytes with an OBJ record.
    const QByteArray children = atom(0xF00A, u32(shapeId) + u32(0x0A00), 75) + opt({{0x4104, blip}, {0x007F, 0}})
        + atom(0xF010, anchor) + atom(0xF011, {});
    return container(0xF004, children);
}

QByteArray patriarchShape()
{
    // A 16-byte zero atom and a shape atom with id 1024, 48 bytes with the container header.
    return container(0xF004, atom(0xF009, QByteArray(16, '\0'), 1) + atom(0xF00A, u32(1024) + u32(5), 0));
}

QByteArray sheetDrawingStart(quint32 shapesLength)
{
    const QByteArray dg = atom(0xF008, u32(2) + u32(1025), 1);
    const QByteArray patriarch = patriarchShape();
    // The returned bytes end after the patriarch, yet both lengths already count the shapes the
    // caller appends. The drawing atom is 16 bytes and the patriarch 48, so the output is 80
    // bytes. The group states 48 + shapesLength and the outer container 72 + shapesLength.
    const quint32 groupLength = quint32(patriarch.size()) + shapesLength;
    return header(0xF002, quint32(dg.size()) + 8 + groupLength, true) + dg + header(0xF003, groupLength, true)
        + patriarch;
}

QByteArray objRecord(quint16 objectType, quint16 objId)
{
    // One sub-record of a type and an 18-byte length with 18 bytes holding object type and id,
    // then a 4-byte zero end: a 26-byte body.
    const QByteArray cmo = u16(0x15) + u16(18) + u16(objectType) + u16(objId) + u16(0x4011) + QByteArray(12, '\0');
    return record(0x005D, cmo + u16(0) + u16(0));
}

QByteArray txoRecords(const QString& text, bool wide, int runs)
{
    // The fixed 18-byte part states the text length in characters and the run bytes at 8 per run.
    // Both fields are 16-bit, so larger values wrap.
    const QByteArray txo = u16(0x0212) + u16(0) + QByteArray(6, '\0') + u16(quint16(text.size()))
        + u16(quint16(8 * runs)) + QByteArray(4, '\0');
    QByteArray runBytes;
    // Every run starts at 0 except the last, which starts at the text's end. With runs = 2 over
    // "x", the positions are 0 and 1 in 16 bytes.
    for (int i = 0; i < runs; ++i)
        runBytes += u16(i == runs - 1 ? quint16(text.size()) : 0) + u16(quint16(i)) + u32(0);
    // The text goes in a CONTINUE led by a byte of 1 for wide characters or 0 for 8-bit ones. The
    // runs go in a second CONTINUE.
    return record(0x01B6, txo) + continueRecord(u8(wide ? 1 : 0) + chars(text, wide)) + continueRecord(runBytes);
}

QByteArray noteRecord(quint16 row, quint16 col, quint16 objId, const QString& author)
{
    // Row, column, a zero word, the object id that ties the note to a comment's OBJ, the author
    // string and a closing zero byte.
    return record(0x001C, u16(row) + u16(col) + u16(0) + u16(objId) + biffString(author) + u8(0));
}

namespace {

QByteArray commentShapeStart(quint32 shapeId)
{
    // Shape atom, two properties, an anchor from (2,1) to (4,5) and the client data. There is no
    // container header and no text box; commentRecords adds both.
    return atom(0xF00A, u32(shapeId) + u32(0x0A00), 202) + opt({{0x0080, 0}, {0x00BF, 0x00080008}})
        + atom(0xF010, anchorBody(2, 0, 1, 0, 4, 0, 5, 0)) + atom(0xF011, {});
}

} // namespace

// The container header, the 70-byte shape start and the 8-byte text box: 86 bytes, the shapes
// length to pass to sheetDrawingStart for one comment.
quint32 commentShapeSize() { return quint32(8 + commentShapeStart(0).size() + atom(0xF00D, {}).size()); }

QByteArray commentRecords(quint32 shapeId, quint16 objId, const QString& text)
{
    const QByteArray shapeStart = commentShapeStart(shapeId);
    const QByteArray textBox = atom(0xF00D, {});
    // The container's length covers both parts; the bytes travel in two records.
    const QByteArray head = header(0xF004, quint32(shapeStart.size() + textBox.size()), true);
    // The OBJ sits right after the client data, between the two MSODRAWING records, and the TXO
    // follows the text box.
    return msoDrawing(head + shapeStart) + objRecord(0x19, objId) + msoDrawing(textBox) + txoRecords(text);
}

QByteArray msoDrawingGroupRecords(const QByteArray& bytes)
{
    QByteArray out;
    // Splits the bytes into 8224-byte chunks in order. 20000 bytes give 8224, 8224 and 3552, and
    // empty input gives no record at all.
    for (qsizetype at = 0; at < bytes.size(); at += 8224)
        out += msoDrawingGroup(bytes.mid(at, 8224));
    return out;
}

QByteArray emfOfRectangles(int rectangles, int width, int height)
{
    QByteArray records;
    records.reserve(qsizetype(rectangles) * 24);
    for (int i = 0; i < rectangles; ++i) {
        // Positions cycle over a 20 by 15 grid in 10-unit steps, and each rectangle is 40 by 30.
        // Any count therefore stays within 230 by 170 units.
        const quint32 x = quint32(i % 20) * 10;
        const quint32 y = quint32(i % 15) * 10;
        records += u32(0x2B) + u32(24) + u32(x) + u32(y) + u32(x + 40) + u32(y + 30); // EMR_RECTANGLE
    }
    const QByteArray end = u32(0x0E) + u32(20) + u32(0) + u32(16) + u32(20); // EMR_EOF
    // The total is the 88-byte header, 24 bytes per rectangle and the 20-byte end record. The
    // record count adds 2 for the header and the end.
    const quint32 total = 88 + quint32(records.size()) + 20;
    // Bounds are inclusive, so they end at width - 1. The frame is in hundredths of a millimetre
    // at 96 units per inch: a width of 400 gives 400 * 2540 / 96 = 10583 after integer division.
    const QByteArray header = u32(1) + u32(88) + u32(0) + u32(0) + u32(quint32(width - 1)) + u32(quint32(height - 1))
        + u32(0) + u32(0) + u32(quint32(width * 2540 / 96)) + u32(quint32(height * 2540 / 96)) + u32(0x464D4520)
        + u32(0x10000) + u32(total) + u32(quint32(rectangles + 2)) + u16(1) + u16(0) + u32(0) + u32(0) + u32(0)
        + u32(1920) + u32(1080) + u32(508) + u32(286);
    return header + records + end;
}

QByteArray wmfOfRectangles(int rectangles, int width, int height)
{
    // Window origin 0,0, then the extent as height before width, because WMF record parameters are
    // stored in reverse order.
    QByteArray records = u32(5) + u16(0x020B) + u16(0) + u16(0)              // SETWINDOWORG
        + u32(5) + u16(0x020C) + u16(quint16(height)) + u16(quint16(width)); // SETWINDOWEXT
    records.reserve(records.size() + qsizetype(rectangles) * 14);
    for (int i = 0; i < rectangles; ++i) {
        const quint16 x = quint16((i % 20) * 10);
        const quint16 y = quint16((i % 15) * 10);
        // Each rectangle is 7 words with bottom, right, top and left, again reversed.
        records += u32(7) + u16(0x041B) + u16(y + 30) + u16(x + 40) + u16(y) + u16(x); // RECTANGLE
    }
    records += u32(3) + u16(0); // EOF
    // The size is in 16-bit words and includes the 9-word header. One rectangle gives (18 + 10 +
    // 10 + 14 + 6) / 2 = 29. The header's largest record, 7 words, is the rectangle.
    const quint32 words = quint32(18 + records.size()) / 2;
    return u16(1) + u16(9) + u16(0x0300) + u32(words) + u16(0) + u32(7) + u16(0) + records;
}

QByteArray metafileBlipData(const QByteArray& metafile, bool deflated, int width, int height)
{
    // qCompress prepends a 4-byte big-endian length, and dropping it leaves the bare zlib stream.
    const QByteArray data = deflated ? qCompress(metafile).mid(4) : metafile; // a zlib stream
    // Unpacked size, two zero words, width and height, then the same in EMUs at 9525 per unit (400
    // gives 3,810,000). Next come the stored size, a byte of 0 for deflated or 0xFE for stored
    // data, and one more 0xFE byte.
    return u32(quint32(metafile.size())) + u32(0) + u32(0) + u32(quint32(width)) + u32(quint32(height))
        + u32(quint32(width) * 9525) + u32(quint32(height) * 9525) + u32(quint32(data.size())) + u8(deflated ? 0 : 0xFE)
        + u8(0xFE) + data;
}

QByteArray emfOfText(const QString& text, int lines, int textHeight, int width, int height)
{
    const auto i32 = [](int v) { return u32(quint32(v)); };
    // The face name is wide characters padded with zeros to 64 bytes, the fixed field of the font
    // record.
    QByteArray face = chars(QStringLiteral("DejaVu Sans"), true);
    face.resize(64, '\0');
    // Three setup records: a transparent background, font object 1 made with a negative height so
    // that textHeight is the character height, and the selection of that font. The font record is
    // 104 bytes.
    QByteArray records = u32(18) + u32(12) + u32(1)                             // EMR_SETBKMODE transparent
        + u32(82) + u32(104) + u32(1) + i32(-textHeight) + QByteArray(12, '\0') // EMR_EXTCREATEFONTINDIRECTW
        + u32(400) + QByteArray(8, '\0') + face + u32(37) + u32(12) + u32(1);   // weight, ..., EMR_SELECTOBJECT
    QByteArray string = chars(text, true);
    // The string is padded to a 4-byte boundary. The dx array follows it, with one advance of
    // textHeight * 6 / 10 per character.
    string.resize((string.size() + 3) / 4 * 4, '\0');
    QByteArray dx;
    for (qsizetype i = 0; i < text.size(); ++i)
        dx += i32(textHeight * 6 / 10);
    for (int line = 0; line < lines; ++line) {
        const int x = textHeight / 2;
        // Lines start half a height from the top and are 2 x textHeight apart. With textHeight 20
        // they sit at y = 10, 50 and 90.
        const int y = textHeight / 2 + 2 * textHeight * line;
        // Offsets count from the record start: the string at 76 and dx right after it. "Hi" gives
        // 4 string bytes, 8 dx bytes and an 88-byte record.
        records += u32(84) + i32(76 + int(string.size() + dx.size())) // EMR_EXTTEXTOUTW
            + i32(x) + i32(y) + i32(width - 1) + i32(y + textHeight) + u32(1) + u32(0) + u32(0) + i32(x) + i32(y)
            + u32(quint32(text.size())) + u32(76) + u32(0) + QByteArray(16, '\0') + i32(76 + int(string.size()))
            + string + dx;
    }
    const QByteArray end = u32(0x0E) + u32(20) + u32(0) + u32(16) + u32(20); // EMR_EOF
    const quint32 total = 88 + quint32(records.size()) + 20;
    // The record count is the header, three setup records, one record per line and the end. The
    // handle count of 2 makes room for the font object.
    const QByteArray header = u32(1) + u32(88) + u32(0) + u32(0) + i32(width - 1) + i32(height - 1) + u32(0) + u32(0)
        + i32(width * 2540 / 96) + i32(height * 2540 / 96) + u32(0x464D4520) + u32(0x10000) + u32(total)
        + u32(quint32(3 + lines + 2)) + u16(2) + u16(0) + u32(0) + u32(0) + u32(0) + u32(1920) + u32(1080) + u32(508)
        + u32(286);
    return header + records + end;
}

QByteArray onePictureStream(const QByteArray& entry, const QByteArray& anchor)
{
    // Shape 1025 draws store entry 1, the only entry given to drawingGroup. The OBJ after the
    // drawing follows its client data.
    const QByteArray shape = pictureShape(1025, 1, anchor);
    const QByteArray sheet = xls_fixture::numberRecord(0, 0, 1)
        + msoDrawing(sheetDrawingStart(quint32(shape.size())) + shape) + objRecord(8, 1);
    return xls_fixture::globals({"Sheet1"}, {}, msoDrawingGroupRecords(drawingGroup({entry})))
        + xls_fixture::sheet(sheet);
}

} // namespace xls_drawing
