/*
 * Decodes the values of single-cell records and splits MULRK and MULBLANK runs into standalone
 * cell records. Each constructor checks the data length its getters need, so the getters can read
 * fixed offsets. A run record is drained by calling Eof and ExtractOneRecord in turn. Each
 * extraction builds a fresh record with the row and column first: 10 bytes for an RK cell or 6 for
 * a blank one. It then advances CurrentCol.
 */
#include "cells/UXlsCellRecords.h"

#include "base/XlsBytes.h"

#include <bit>
#include <cstring>

namespace xls {

bool ErrorCodeText(quint8 Code, QString& Text)
{
    switch (Code) {
    case 0x00: Text = QStringLiteral("#NULL!"); return true;
    case 0x07: Text = QStringLiteral("#DIV/0!"); return true;
    case 0x0F: Text = QStringLiteral("#VALUE!"); return true;
    case 0x17: Text = QStringLiteral("#REF!"); return true;
    case 0x1D: Text = QStringLiteral("#NAME?"); return true;
    case 0x24: Text = QStringLiteral("#NUM!"); return true;
    case 0x2A: Text = QStringLiteral("#N/A"); return true;
    default: return false;
    }
}

// A zero flag makes Value a Boolean, and any nonzero byte counts as true. Otherwise Value is an
// error code, and a code that ErrorCodeText does not know falls back to #NULL!.
QVariant BoolErrValue(quint8 Value, quint8 ErrorFlag)
{
    if (ErrorFlag == 0)
        return Value != 0;
    QString text;
    if (!ErrorCodeText(Value, text))
        text = QStringLiteral("#NULL!");
    return text;
}

double RKToDouble(quint32 RK)
{
    double value;
    // With bit 1 set, the upper 30 bits are a signed integer: RK 0x0000000A gives 10 >> 2 = 2.
    if (RK & 0x02) {
        value = double(qint32(RK) >> 2); // arithmetic shift keeps the sign
    } else {
        // Masking off the two flag bits and moving them into the high word gives a double whose
        // low 32 bits are zero: RK 0x3FF00000 becomes 0x3FF0000000000000, which is 1.0.
        const quint64 bits = quint64(RK & 0xFFFFFFFCu) << 32;
        value = std::bit_cast<double>(bits);
    }
    // The division applies after either decoding: RK 0x00000193 is the integer 100 with bit 0 set,
    // giving 1.0.
    if (RK & 0x01)
        value /= 100;
    return value;
}

TNumberRecord::TNumberRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    // 14 bytes means row, column and XF in 6 bytes, then the 8-byte double that AsNumber reads at
    // offset 6.
    RequireDataSize(14); // the double follows the cell position
}

double TNumberRecord::AsNumber() const { return GetDouble(Body(), 6); }

TBoolErrRecord::TBoolErrRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(8); // value byte and error flag
}

TRKRecord::TRKRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(10); // the RK value
}

quint32 TRKRecord::RK() const { return GetCardinal(Body(), 6); }

TMultipleValueRecord::TMultipleValueRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(4); // row and first column
}

// Copies entry CurrentCol's 6 bytes (XF then RK) after a new row and column, giving the layout
// that TRKRecord reads its RK from at offset 6. With FirstColumn 3 and CurrentCol 2, the column is
// 5 and the bytes come from offset 16. The caller must check Eof first, because CurrentCol is not
// bounded here.
std::unique_ptr<TCellRecord> TMulRKRecord::ExtractOneRecord()
{
    TRecordData data(new quint8[10]);
    SetWord(data.get(), 0, Row());
    SetWord(data.get(), 2, quint32(FirstColumn() + CurrentCol));
    std::memcpy(data.get() + 4, Data() + 4 + 6 * CurrentCol, 6);
    ++CurrentCol;
    return std::make_unique<TRKRecord>(xlr::RK, std::move(data), 10);
}

// Builds a row, column and XF record for one entry. The column is FirstColumn plus the entry
// index, and the XF comes from the 2-byte entry at 4 + 2 * CurrentCol.
std::unique_ptr<TCellRecord> TMulBlankRecord::ExtractOneRecord()
{
    TRecordData data(new quint8[6]);
    SetWord(data.get(), 0, Row());
    SetWord(data.get(), 2, quint32(FirstColumn() + CurrentCol));
    SetWord(data.get(), 4, XFAt(CurrentCol));
    ++CurrentCol;
    return std::make_unique<TBlankRecord>(xlr::BLANK, std::move(data), 6);
}

} // namespace xls
