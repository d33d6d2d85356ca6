#pragma once

// The record factory's table: every record id the reader makes an object of.
// CreateRecord and ReadNextRecord, declared with the record reader, are
// defined beside it.

#include "records/UXlsBaseRecords.h"

#include <span>

namespace xls {

// The factory table: every id the reader knows. A null creator marks FILEPASS,
// which refuses the workbook.
using TRecordCreator = std::unique_ptr<TBaseRecord> (*)(quint16, TRecordData, quint16);
struct TRecordFactoryEntry {
    quint16 Id;
    TRecordCreator Create;
};
std::span<const TRecordFactoryEntry> RecordFactoryTable();

} // namespace xls
