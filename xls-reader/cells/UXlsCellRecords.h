#pragma once

// Value cells (BLANK, NUMBER, BOOLERR, RK) and the records that hold runs of
// cells (MULRK, MULBLANK), which the cell table splits into single cells.

#include "records/UXlsBaseRecords.h"
#include "base/XlsBytes.h"

#include <QString>
#include <memory>

namespace xls {

// Text of a BIFF8 error code; false for a code that is none of the seven.
bool ErrorCodeText(quint8 Code, QString& Text);
// The value of a BOOLERR cell: a Boolean, or its error text ("#NULL!" for
// an unknown code).
QVariant BoolErrValue(quint8 Value, quint8 ErrorFlag);
// The number an RK value stands for.
double RKToDouble(quint32 RK);

class TBlankRecord : public TCellRecord {
public:
    using TCellRecord::TCellRecord;
};

class TNumberRecord : public TCellRecord {
public:
    TNumberRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    double AsNumber() const;
    QVariant GetValue() const override { return AsNumber(); }
};

class TBoolErrRecord : public TCellRecord {
public:
    TBoolErrRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint8 ValueByte() const { return Data()[6]; }
    quint8 ErrorFlag() const { return Data()[7]; }
    QVariant GetValue() const override { return BoolErrValue(ValueByte(), ErrorFlag()); }
};

class TRKRecord : public TCellRecord {
public:
    TRKRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint32 RK() const;
    QVariant GetValue() const override { return RKToDouble(RK()); }
};

// A record that carries several cells of one row.
class TMultipleValueRecord : public TBaseRecord {
public:
    TMultipleValueRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 Row() const { return GetWord(Body(), 0); }
    quint16 FirstColumn() const { return GetWord(Body(), 2); }

    // True when no cell is left to extract.
    virtual bool Eof() const = 0;
    // The next cell as a record of its own.
    virtual std::unique_ptr<TCellRecord> ExtractOneRecord() = 0;

    qint32 CurrentCol = 0; // index of the next cell to extract
};

class TMulRKRecord : public TMultipleValueRecord {
public:
    using TMultipleValueRecord::TMultipleValueRecord;
    bool Eof() const override { return 6 * CurrentCol + 10 >= DataSize(); }
    std::unique_ptr<TCellRecord> ExtractOneRecord() override;
    // Entry k, read in place.
    quint16 XFAt(int k) const { return GetWord(Body(), 4 + 6 * k); }
};

class TMulBlankRecord : public TMultipleValueRecord {
public:
    using TMultipleValueRecord::TMultipleValueRecord;
    bool Eof() const override { return 2 * CurrentCol + 6 >= DataSize(); }
    std::unique_ptr<TCellRecord> ExtractOneRecord() override;
    quint16 XFAt(int k) const { return GetWord(Body(), 4 + 2 * k); }
};

} // namespace xls
