#pragma once

// Value cells (BLANK, NUMBER, BOOLERR, RK) and the records that hold runs of
// cells (MULRK, MULBLANK). Their values and the splitting of runs come with
// the cell table.

#include "UXlsBaseRecords.h"

#include <memory>

namespace xls {

class TBlankRecord : public TCellRecord {
public:
    using TCellRecord::TCellRecord;
};

class TNumberRecord : public TCellRecord {
public:
    TNumberRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
};

class TBoolErrRecord : public TCellRecord {
public:
    TBoolErrRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
};

class TRKRecord : public TCellRecord {
public:
    TRKRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
};

class TMultipleValueRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

class TMulRKRecord : public TMultipleValueRecord {
public:
    using TMultipleValueRecord::TMultipleValueRecord;
    qint32 CurrentCol = 0;
};

class TMulBlankRecord : public TMultipleValueRecord {
public:
    using TMultipleValueRecord::TMultipleValueRecord;
    qint32 CurrentCol = 0;
};

} // namespace xls
