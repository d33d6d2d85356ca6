#pragma once

// Records whose value is one stored string: the text result of a formula,
// a sheet's name in the workbook globals, a code name.

#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"

#include <QString>
#include <memory>

namespace xls {

// STRING: the text result of the formula before it.
class TStringRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    QString GetValue() const;
    qint64 TotalSize() const override { return 0; }
    qint64 TotalSizeNoHeaders() const override { return 0; }
};

class TBoundSheetRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    QString SheetName() const;
};

class TCodeNameRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    QString SheetName() const;
};

class TBoundSheetRecordList : public TBaseRecordList {
public:
    TBoundSheetRecord* GetItems(int Index) const;
    int Add(std::unique_ptr<TBoundSheetRecord> aRecord);
    QString GetSheetName(int Index) const;
};

} // namespace xls
