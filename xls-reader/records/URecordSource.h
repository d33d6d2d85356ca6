#pragma once

// Whole records (the body, the object of the record's class, what belongs to
// it) are read by the record factory, which knows every record class and so
// lies above every layer that defines one. A layer below it reads records
// through this interface, handed down by the loader that calls it.

#include "records/UXlsBaseRecords.h"

#include <memory>

namespace xls {

class TOle2File;

class TRecordSource {
public:
    virtual ~TRecordSource() = default;
    // Reads the body of the record whose header RecordHeader holds, creates
    // the record object, attaches its continuations and the records that
    // belong to it, and leaves the next header (or the end header) in
    // RecordHeader.
    virtual std::unique_ptr<TBaseRecord> ReadNextRecord(TOle2File& DataStream, TRecordHeader& RecordHeader) const = 0;
};

} // namespace xls
