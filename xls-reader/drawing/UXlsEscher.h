#pragma once

// The drawing records MSODRAWINGGROUP and MSODRAWING, and the two drawing
// trees they carry: the workbook's drawing group (the picture store) and
// each worksheet's drawing (shapes, pictures, comment boxes, embedded
// charts), with the questions the rest of the reader asks of them.

#include "drawing/UEscherRecords.h"
#include "records/UXlsBaseRecords.h"
#include "text/UXlMessages.h"

#include <QByteArray>
#include <QHash>
#include <memory>

namespace xls {

class TOle2File;
class TSST;
class TEscherClientDataRecord;
class TRecordSource;
class TDrawingRecordSource;

XLS_RECORD_CLASS(TDrawingGroupRecord);
XLS_RECORD_CLASS(TDrawingRecord);

class TDrawingGroup {
public:
    TDrawingGroup();
    ~TDrawingGroup();
    TDrawingGroup(const TDrawingGroup&) = delete;
    TDrawingGroup& operator=(const TDrawingGroup&) = delete;

    void Clear();
    // Reads the drawing group from the MSODRAWINGGROUP record First and the
    // ones after it.
    void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        const TRecordSource& Records);
    TEscherDwgGroupCache* GetRecordCache() { return &FRecordCache; }
    TEscherContainerRecord* Root() const { return FDggContainer.get(); }
    // Orders the picture store (the sheets refer to entries, not positions).
    void SortStore();

private:
    TEscherDwgGroupCache FRecordCache;
    TEscherDwgCache FSheetCache; // without indexes: nothing of a sheet is in a group
    std::unique_ptr<TEscherContainerRecord> FDggContainer;
};

class TDrawing {
public:
    explicit TDrawing(TDrawingGroup* aDrawingGroup);
    ~TDrawing();
    TDrawing(const TDrawing&) = delete;
    TDrawing& operator=(const TDrawing&) = delete;

    void Clear();
    // Reads the sheet drawing from the MSODRAWING record First, together with
    // the OBJ, TXO and CONTINUE records it meets.
    void LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
        TSST* SST, const TDrawingRecordSource& Records);

    // Number of pictures; 0 without a drawing.
    int DrawingCount() const { return FDgContainer ? int(FRecordCache.Blip.size()) : 0; }
    // Appends the bytes of picture Index (from 0) to Data and gives their kind.
    void GetDrawingFromStream(int Index, QByteArray& Data, TXlsImgTypes& DataType) const;
    TClientAnchor GetAnchor(int Index) const;
    // The client record whose object carries ObjId (the first in file order), or none.
    TEscherClientDataRecord* FindObjId(quint16 ObjId) const;

    TEscherContainerRecord* Root() const { return FDgContainer.get(); }
    const TEscherDwgCache& RecordCache() const { return FRecordCache; }

private:
    TDrawingGroup* FDrawingGroup;
    TEscherDwgCache FRecordCache;
    std::unique_ptr<TEscherContainerRecord> FDgContainer;
    // Object id to the first client record that carries it; built on first use.
    mutable QHash<quint16, TEscherClientDataRecord*> FObjIndex;
    mutable bool FObjIndexBuilt = false;
};

} // namespace xls
