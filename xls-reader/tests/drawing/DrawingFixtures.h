#pragma once

// Test-only builders of drawing bytes: drawing records (atoms and
// containers), the shapes of pictures and comments, picture-store entries,
// and the OBJ, TXO and NOTE records that go with them.

#include "BiffWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace xls_drawing {

using namespace xls_test;

QByteArray atom(quint16 id, const QByteArray& body, quint16 instance = 0);
// A record header stating any length (for cut-short and overlong records).
QByteArray header(quint16 id, quint32 size, bool container, quint16 instance = 0);
QByteArray container(quint16 id, const QByteArray& children, quint16 instance = 0);

QByteArray msoDrawingGroup(const QByteArray& bytes);
QByteArray msoDrawing(const QByteArray& bytes);
QByteArray continueRecord(const QByteArray& bytes);

// A picture-store entry of a Windows blip type with its embedded blip:
// data follows the identifier (and the tag byte for JPEG, PNG and DIB).
QByteArray bse(quint8 blipType, const QByteArray& data, quint16 blipInstance = 0, const QByteArray& name = {});
// Drawing group whose store holds the entries.
QByteArray drawingGroup(const QList<QByteArray>& entries);

// An 18-byte client anchor.
QByteArray anchorBody(
    quint16 col1, quint16 dx1, quint16 row1, quint16 dy1, quint16 col2, quint16 dx2, quint16 row2, quint16 dy2);
// Property table with one property per (id, value).
QByteArray opt(const QList<QPair<quint16, quint32>>& properties);
// A picture shape (store entry number from 1), ending with its client-data atom.
QByteArray pictureShape(quint32 shapeId, quint32 blip, const QByteArray& anchor);
// The start of a sheet drawing: drawing container with its drawing atom and
// the patriarch group, whose total length covers `shapes`.
QByteArray sheetDrawingStart(quint32 shapesLength);
QByteArray patriarchShape();

// OBJ record of an object type and id, with the end sub-record.
QByteArray objRecord(quint16 objectType, quint16 objId);
// TXO record and its CONTINUE parts: the text (8-bit unless wide) and runs.
QByteArray txoRecords(const QString& text, bool wide = false, int runs = 2);
// NOTE record for a cell and an object id.
QByteArray noteRecord(quint16 row, quint16 col, quint16 objId, const QString& author = "Author");

// A comment: its shape in one MSODRAWING (until the client data), the OBJ,
// the text box in a second MSODRAWING, and the TXO.
QByteArray commentRecords(quint32 shapeId, quint16 objId, const QString& text);
// The drawing bytes of one comment's shape, header included.
quint32 commentShapeSize();

// MSODRAWINGGROUP records carrying the bytes, each at most 8224 bytes.
QByteArray msoDrawingGroupRecords(const QByteArray& bytes);

// An EMF of `rectangles` rectangle records drawn over width x height
// device units (after its header, before its end record).
QByteArray emfOfRectangles(int rectangles, int width = 400, int height = 300);
// A WMF (without the placeable header) of `rectangles` rectangle records
// over width x height units.
QByteArray wmfOfRectangles(int rectangles, int width = 400, int height = 300);
// The data of a metafile picture-store entry: the metafile blip header and
// the metafile, deflated or stored.
QByteArray metafileBlipData(const QByteArray& metafile, bool deflated, int width = 400, int height = 300);
// An EMF over width x height units of `lines` lines of `text`, characters
// `textHeight` units high, one line every 2 x textHeight units from the top
// left, black on nothing.
QByteArray emfOfText(const QString& text, int lines, int textHeight, int width, int height);
// A workbook stream: one sheet with a number at A1 and one picture of the
// picture-store entry, anchored over B2:F16 (5 default columns by 15
// default rows) unless another anchor is given.
QByteArray onePictureStream(const QByteArray& entry, const QByteArray& anchor = anchorBody(1, 0, 1, 0, 5, 0, 15, 0));

} // namespace xls_drawing
