#include "DrawingFixtures.h"

namespace xls_drawing {

QByteArray header(quint16 id, quint32 size, bool container, quint16 instance)
{
    return u16(quint16(instance << 4) | (container ? 0x000F : 0x0000)) + u16(id) + u32(size);
}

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

QByteArray bse(quint8 blipType, const QByteArray& data, quint16 blipInstance, const QByteArray& name)
{
    const bool tagged = blipType == 5 || blipType == 6 || blipType == 7;
    const QByteArray blipBody = QByteArray(16, '\x11')
        + ((blipInstance >> 0) & 1 ? QByteArray(16, '\x22') : QByteArray())
        + (tagged ? QByteArray(1, '\xFF') : QByteArray()) + data;
    const QByteArray blip = atom(0xF018 + blipType, blipBody, blipInstance);
    QByteArray body = u8(blipType) + u8(blipType) + QByteArray(16, char(blipType)) + u16(0xFF)
        + u32(quint32(blip.size())) + u32(1) + u32(0) + u8(0) + u8(quint8(name.size())) + u8(0) + u8(0);
    return atom(0xF007, body + name + blip, blipType);
}

QByteArray drawingGroup(const QList<QByteArray>& entries)
{
    QByteArray store;
    for (const QByteArray& e : entries)
        store += e;
    const QByteArray dgg = atom(0xF006, u32(1026) + u32(2) + u32(2) + u32(1) + u32(1) + u32(2), 0);
    return container(0xF000, dgg + container(0xF001, store, quint16(entries.size())));
}

QByteArray anchorBody(
    quint16 col1, quint16 dx1, quint16 row1, quint16 dy1, quint16 col2, quint16 dx2, quint16 row2, quint16 dy2)
{
    return u16(2) + u16(col1) + u16(dx1) + u16(row1) + u16(dy1) + u16(col2) + u16(dx2) + u16(row2) + u16(dy2);
}

QByteArray opt(const QList<QPair<quint16, quint32>>& properties)
{
    QByteArray body;
    for (const auto& [id, value] : properties)
        body += u16(id) + u32(value);
    return atom(0xF00B, body, quint16(properties.size()));
}

QByteArray pictureShape(quint32 shapeId, quint32 blip, const QByteArray& anchor)
{
    const QByteArray children = atom(0xF00A, u32(shapeId) + u32(0x0A00), 75) + opt({{0x4104, blip}, {0x007F, 0}})
        + atom(0xF010, anchor) + atom(0xF011, {});
    return container(0xF004, children);
}

QByteArray patriarchShape()
{
    return container(0xF004, atom(0xF009, QByteArray(16, '\0'), 1) + atom(0xF00A, u32(1024) + u32(5), 0));
}

QByteArray sheetDrawingStart(quint32 shapesLength)
{
    const QByteArray dg = atom(0xF008, u32(2) + u32(1025), 1);
    const QByteArray patriarch = patriarchShape();
    const quint32 groupLength = quint32(patriarch.size()) + shapesLength;
    return header(0xF002, quint32(dg.size()) + 8 + groupLength, true) + dg + header(0xF003, groupLength, true)
        + patriarch;
}

QByteArray objRecord(quint16 objectType, quint16 objId)
{
    const QByteArray cmo = u16(0x15) + u16(18) + u16(objectType) + u16(objId) + u16(0x4011) + QByteArray(12, '\0');
    return record(0x005D, cmo + u16(0) + u16(0));
}

QByteArray txoRecords(const QString& text, bool wide, int runs)
{
    const QByteArray txo = u16(0x0212) + u16(0) + QByteArray(6, '\0') + u16(quint16(text.size()))
        + u16(quint16(8 * runs)) + QByteArray(4, '\0');
    QByteArray runBytes;
    for (int i = 0; i < runs; ++i)
        runBytes += u16(i == runs - 1 ? quint16(text.size()) : 0) + u16(quint16(i)) + u32(0);
    return record(0x01B6, txo) + continueRecord(u8(wide ? 1 : 0) + chars(text, wide)) + continueRecord(runBytes);
}

QByteArray noteRecord(quint16 row, quint16 col, quint16 objId, const QString& author)
{
    return record(0x001C, u16(row) + u16(col) + u16(0) + u16(objId) + biffString(author) + u8(0));
}

namespace {

QByteArray commentShapeStart(quint32 shapeId)
{
    return atom(0xF00A, u32(shapeId) + u32(0x0A00), 202) + opt({{0x0080, 0}, {0x00BF, 0x00080008}})
        + atom(0xF010, anchorBody(2, 0, 1, 0, 4, 0, 5, 0)) + atom(0xF011, {});
}

} // namespace

quint32 commentShapeSize() { return quint32(8 + commentShapeStart(0).size() + atom(0xF00D, {}).size()); }

QByteArray commentRecords(quint32 shapeId, quint16 objId, const QString& text)
{
    const QByteArray shapeStart = commentShapeStart(shapeId);
    const QByteArray textBox = atom(0xF00D, {});
    // The container's length covers both parts; the bytes travel in two records.
    const QByteArray head = header(0xF004, quint32(shapeStart.size() + textBox.size()), true);
    return msoDrawing(head + shapeStart) + objRecord(0x19, objId) + msoDrawing(textBox) + txoRecords(text);
}

} // namespace xls_drawing
