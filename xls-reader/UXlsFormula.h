#pragma once

// Formula records: FORMULA cells with their ARRAY and TABLE records, shared
// formulas and defined names. The record reader links an ARRAY or TABLE that
// directly follows a FORMULA to it; decoding the cached result, the shared-
// formula expansion and name text come with the formula layer.

#include "UXlsBaseRecords.h"

#include <memory>

namespace xls {

class TArrayRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

class TTableRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

class TFormulaRecord : public TCellRecord {
public:
    TFormulaRecord(quint16 aId, TRecordData aData, quint16 aDataSize);

    TArrayRecord* ArrayRecord() const { return FArrayRecord.get(); }
    TTableRecord* TableRecord() const { return FTableRecord.get(); }
    // Setting either replaces and frees the one held before.
    void SetArrayRecord(std::unique_ptr<TArrayRecord> aRecord) { FArrayRecord = std::move(aRecord); }
    void SetTableRecord(std::unique_ptr<TTableRecord> aRecord) { FTableRecord = std::move(aRecord); }

private:
    std::unique_ptr<TArrayRecord> FArrayRecord;
    std::unique_ptr<TTableRecord> FTableRecord;
};

class TShrFmlaRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    // Column * 65536 + row of the FORMULA the shared formula belongs to.
    quint32 Key = 0;
};

class TNameRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

} // namespace xls
