/*
 * Reads the one stored string of STRING, BOUNDSHEET and CODENAME records through ReadStringAt, and
 * gives the sheet-name list typed access to its records.
 */
#include "text/UXlsStringRecords.h"

#include "text/UXlsStrings.h"

namespace xls {

QString TStringRecord::GetValue() const { return ReadStringAt(2, *this, 0); }

// A sheet name has a 1-byte count and starts at body offset 6.
QString TBoundSheetRecord::SheetName() const { return ReadStringAt(1, *this, 6); }

QString TCodeNameRecord::SheetName() const { return ReadStringAt(2, *this, 0); }

TBoundSheetRecord* TBoundSheetRecordList::GetItems(int Index) const
{
    return static_cast<TBoundSheetRecord*>(FList[size_t(Index)].get());
}

int TBoundSheetRecordList::Add(std::unique_ptr<TBoundSheetRecord> aRecord)
{
    return TBaseRecordList::Add(std::move(aRecord));
}

QString TBoundSheetRecordList::GetSheetName(int Index) const { return GetItems(Index)->SheetName(); }

} // namespace xls
