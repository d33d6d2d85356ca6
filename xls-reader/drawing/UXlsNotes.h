#pragma once

// Cell comments: the NOTE records of a worksheet, filed by row, each linked
// after the sheet's load to the drawing object that holds its text.

#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"
#include "base/XlsBytes.h"

#include <QString>
#include <memory>
#include <vector>

namespace xls {

class TDrawing;
class TEscherClientDataRecord;

class TNoteRecord : public TBaseRowColRecord {
public:
    using TBaseRowColRecord::TBaseRowColRecord;
    // The drawing object number; -1 when the record is too short to hold it.
    int ObjId() const { return DataSize() >= 8 ? GetWord(Body(), 6) : -1; }
    // Links the note to the first client record that carries its object id.
    void FixDwgIds(const TDrawing& Drawing);
    // The text of the comment box's text object; empty without one.
    QString GetText() const;

    // The client record of the comment's shape; not owned.
    TEscherClientDataRecord* Dwg = nullptr;
};

// The notes of one row, in file order.
class TNoteRecordList : public TBaseRowColRecordList {
public:
    TNoteRecord* GetItems(int Index) const { return static_cast<TNoteRecord*>((*this)[Index]); }
};

// The comment table of a worksheet: entry n holds the notes of row n.
class TNoteList {
public:
    // Files a note under its row; rows in between stay empty.
    void AddRecord(std::unique_ptr<TNoteRecord> aRecord);
    void FixDwgIds(const TDrawing& Drawing);
    void Clear() { FRows.clear(); }

    // 1 + the highest row that holds a note.
    int Count() const { return int(FRows.size()); }
    // The notes of a row (0-based); none for a row without notes.
    const TNoteRecordList* Row(int aRow) const;

private:
    std::vector<std::unique_ptr<TNoteRecordList>> FRows;
};

} // namespace xls
