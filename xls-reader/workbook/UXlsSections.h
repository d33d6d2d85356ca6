#pragma once

// Base of the sections of a workbook stream (globals, worksheet, chart,
// other sheet): each runs from a BOF record to an EOF record.

#include "records/UXlsBaseRecords.h"
#include "records/UXlsOtherRecords.h"

#include <memory>

namespace xls {

class TOle2File;
class TSST;

class TBaseSection {
public:
    TBaseSection() = default;
    virtual ~TBaseSection() = default;
    TBaseSection(const TBaseSection&) = delete;
    TBaseSection& operator=(const TBaseSection&) = delete;

    // Frees what the section loaded.
    virtual void Clear();
    // Loads the section whose BOF record First has just been read;
    // RecordHeader holds the header of the record after it and, on return,
    // the header of the record after the section's EOF.
    virtual void LoadFromStream(
        TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST)
        = 0;

    TBOFRecord* BOF() const { return FBOF.get(); }
    TEOFRecord* EOF_() const { return FEOF.get(); }

protected:
    std::unique_ptr<TBOFRecord> FBOF;
    std::unique_ptr<TEOFRecord> FEOF;
};

} // namespace xls
