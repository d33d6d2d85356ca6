#pragma once

// The record factory: every record id the reader makes an object of, and the
// reading of whole records. The layers below reach it as a record source.

#include "drawing/UXlsClientData.h"
#include "records/UXlsBaseRecords.h"

#include <span>

namespace xls {

// Reads the body of the record whose header RecordHeader holds, creates the
// record object, attaches its continuations and the records that belong to
// it, and leaves the next header (or the end header) in RecordHeader.
std::unique_ptr<TBaseRecord> ReadNextRecord(TOle2File& DataStream, TRecordHeader& RecordHeader);

// Attaches to Record what ReadNextRecord attaches after its body, from the
// header in RecordHeader on: its CONTINUE records, the ARRAY or TABLE of a
// FORMULA, the HLINKTOOLTIP of an HLINK; a STRING that may not follow it
// fails with "Error reading Excel records. File invalid".
void AttachFollowingRecords(TOle2File& DataStream, TBaseRecord& Record, TRecordHeader& RecordHeader);

// Creates the record object for an id from its body.
std::unique_ptr<TBaseRecord> CreateRecord(quint16 aId, TRecordData aData, quint16 aDataSize);

// The factory as the layers below see it: records, and the section of a
// chart embedded in a drawing object.
class TRecordFactory final : public TDrawingRecordSource {
public:
    std::unique_ptr<TBaseRecord> ReadNextRecord(TOle2File& DataStream, TRecordHeader& RecordHeader) const override;
    std::unique_ptr<TEmbeddedChart> MakeEmbeddedChart() const override;
};
const TRecordFactory& RecordFactory();

// The factory table: every id the reader knows. A null creator marks FILEPASS,
// which refuses the workbook.
using TRecordCreator = std::unique_ptr<TBaseRecord> (*)(quint16, TRecordData, quint16);
struct TRecordFactoryEntry {
    quint16 Id;
    TRecordCreator Create;
};
std::span<const TRecordFactoryEntry> RecordFactoryTable();

} // namespace xls
