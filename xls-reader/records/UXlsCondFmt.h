#pragma once

// Conditional format records: CONDFMT and its CF rules. The conditional
// format itself (its ranges and rules) is a range entry of the sheet
// (cells/UXlsRangeRecords.h).

#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

XLS_RECORD_CLASS(TCondFmtRecord);

// One rule, kept whole, with its leading fields decoded (a field beyond a
// short record's data reads as 0).
class TCFRecord : public TBaseRecord {
public:
    TCFRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint8 CfType = 0;
    quint8 Op = 0;
    quint16 Cce1 = 0;
    quint16 Cce2 = 0;
};

class TCFRecordList : public TBaseRecordList {
public:
    TCFRecord* GetItems(int Index) const { return static_cast<TCFRecord*>((*this)[Index]); }
    int Add(std::unique_ptr<TCFRecord> aRecord) { return TBaseRecordList::Add(std::move(aRecord)); }
};

} // namespace xls
