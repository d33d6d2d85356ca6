/*
 * Loads the two drawing trees from the record stream. TDrawingGroup feeds MSODRAWINGGROUP records
 * into the workbook's root container until the container reports itself loaded. TDrawing does the
 * same with MSODRAWING records, but it stops whenever the tree waits for client data: it reads the
 * OBJ or TXO record, hands the client object to the tree, and then goes on loading from any
 * drawing bytes that the object carried in its CONTINUE parts. In both loaders RecordHeader always
 * holds the header of the next unread record. After a sheet load, the shapes are sorted and the
 * solver fixes its pointers; picture queries use the cache's Blip list, and object lookups use a
 * hash built on first use.
 */
#include "drawing/UXlsEscher.h"

#include "drawing/UEscherOtherRecords.h"
#include "drawing/UXlsClientData.h"
#include "base/XlsMessages.h"

#include <algorithm>

namespace xls {

namespace {

// Moves Current on to the next record of the drawing when the bytes of the
// current one are used up; the next one must be of the drawing's kind.
void nextDrawingRecord(TOle2File& DataStream, TRecordHeader& RecordHeader, const TRecordSource& Records, quint16 Kind,
    std::unique_ptr<TBaseRecord>& Current, const TBaseRecord*& Part, int& Pos)
{
    // While bytes of the current record or its CONTINUE parts remain, nothing new is read.
    if (!AtEndAcrossContinue(Part, Pos))
        return;
    if (RecordHeader.Id != Kind)
        XlsRaise(msg::ErrExcelInvalid);
    // The previous record is freed before the next one is read. Part is then pointed at the new
    // record, so it never refers to the freed one.
    Current.reset();
    Current = Records.ReadNextRecord(DataStream, RecordHeader);
    Part = Current.get();
    Pos = 0;
}

} // namespace

// ---- TDrawingGroup ----------------------------------------------------------------

TDrawingGroup::TDrawingGroup() = default;

TDrawingGroup::~TDrawingGroup() { Clear(); }

void TDrawingGroup::Clear()
{
    FDggContainer.reset();
    // The cache pointers point into the tree that was just freed, so they are cleared with it.
    FRecordCache = {};
}

void TDrawingGroup::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
    std::unique_ptr<TBaseRecord> First, const TRecordSource& Records)
{
    // Only one drawing group is accepted; a second MSODRAWINGGROUP is treated as invalid.
    if (FDggContainer)
        XlsRaise(msg::ErrExcelInvalid);
    const TBaseRecord* part = First.get();
    int pos = 0;
    const TEscherRecordHeader header = ReadEscherHeader(part, pos);
    // The root has no parent, and it gets the sheet cache without indexes, so records in the group
    // register nothing.
    FDggContainer = std::make_unique<TEscherContainerRecord>(header, &FRecordCache, &FSheetCache, nullptr);
    std::unique_ptr<TBaseRecord> current;
    // On the first pass nextDrawingRecord returns at once while First still has bytes. After that,
    // each later record is held in current until its bytes are used up.
    while (!FDggContainer->Loaded()) {
        nextDrawingRecord(DataStream, RecordHeader, Records, xlr::MSODRAWINGGROUP, current, part, pos);
        FDggContainer->Load(part, pos);
    }
}

void TDrawingGroup::SortStore()
{
    if (FRecordCache.BStore)
        FRecordCache.BStore->SortEntries();
}

// ---- TDrawing ----------------------------------------------------------------

TDrawing::TDrawing(TDrawingGroup* aDrawingGroup)
    : FDrawingGroup(aDrawingGroup)
{
    // Only a sheet drawing fills the shape, anchor, object and picture indexes.
    FRecordCache.HasIndexes = true;
}

TDrawing::~TDrawing()
{
    // The cache is marked before the tree is freed, while records still point into it.
    FRecordCache.Destroying = true;
    FDgContainer.reset();
}

void TDrawing::Clear()
{
    FRecordCache.Destroying = true;
    FDgContainer.reset();
    // The cache is reset after the tree is gone, which drops the pointers the records registered.
    FRecordCache.Reset();
    FObjIndex.clear();
    FObjIndexBuilt = false;
}

void TDrawing::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
    TSST* SST, const TDrawingRecordSource& Records)
{
    if (!FDrawingGroup)
        XlsRaise(msg::ErrInternal, TXlsErrorKind::Internal); // a sheet drawing always has the workbook's group
    if (FDgContainer)
        XlsRaise(msg::ErrExcelInvalid);
    // The indexes are emptied before loading, so only records of this drawing end up in them.
    FRecordCache.Reset();
    FObjIndex.clear();
    FObjIndexBuilt = false;

    const TBaseRecord* part = First.get();
    int pos = 0;
    const TEscherRecordHeader header = ReadEscherHeader(part, pos);
    FDgContainer
        = std::make_unique<TEscherContainerRecord>(header, FDrawingGroup->GetRecordCache(), &FRecordCache, nullptr);
    std::unique_ptr<TBaseRecord> current;
    for (;;) {
        TClientType clientType = TClientType::None;
        // Asks the tree whether its most recent record is a client atom that still waits for its
        // OBJ or TXO. If it is, clientType says which one.
        const bool waiting = FDgContainer->WaitingClientData(clientType);
        if (!waiting) {
            if (FDgContainer->Loaded())
                break;
            nextDrawingRecord(DataStream, RecordHeader, Records, xlr::MSODRAWING, current, part, pos);
            FDgContainer->Load(part, pos);
            continue;
        }
        // A client atom ends its drawing record; its OBJ or TXO comes next.
        if (!AtEndAcrossContinue(part, pos))
            XlsRaise(msg::ErrExcelInvalid);
        const quint16 expected = clientType == TClientType::MsObj ? xlr::OBJ : xlr::TXO;
        if (RecordHeader.Id != expected)
            XlsRaise(msg::ErrUnsupportedDrawing, TXlsErrorKind::Unsupported);
        std::unique_ptr<TBaseRecord> record = Records.ReadNextRecord(DataStream, RecordHeader);
        std::unique_ptr<TBaseClientData> client;
        if (clientType == TClientType::MsObj)
            client = std::make_unique<TMsObj>();
        else
            client = std::make_unique<TTXO>();
        // The client may read more records itself (BOF and chart, IMDATA), which moves
        // RecordHeader on.
        client->LoadFromStream(DataStream, RecordHeader, std::move(record), SST, Records);
        // Kept so the remaining data can still be reached once ownership has passed to the tree.
        TBaseClientData* assigned = client.get();
        FDgContainer->AssignClientData(std::move(client));
        // The remaining data is owned by the client, and so by the tree, which keeps part valid.
        // Without it, part stays at the end of the old record, and the next pass reads a new
        // MSODRAWING.
        if (assigned->RemainingData) {
            // Drawing bytes that travelled in CONTINUE records after the object.
            part = assigned->RemainingData.get();
            pos = 0;
            FDgContainer->Load(part, pos);
        }
    }

    // The stable sort keeps shapes with equal ids in file order.
    std::stable_sort(FRecordCache.Shape.begin(), FRecordCache.Shape.end(),
        [](const TEscherSPRecord* a, const TEscherSPRecord* b) { return a->ShapeId() < b->ShapeId(); });
    FRecordCache.ShapeSorted = true;
    if (FRecordCache.Solver)
        FRecordCache.Solver->FixPointers();
}

void TDrawing::GetDrawingFromStream(int Index, QByteArray& Data, TXlsImgTypes& DataType) const
{
    if (Index < 0 || Index >= DrawingCount())
        XlsRaise(msg::ErrArgumentOutOfRange, TXlsErrorKind::OutOfRange);
    FRecordCache.Blip[size_t(Index)]->GetImageFromStream(Data, DataType);
}

TClientAnchor TDrawing::GetAnchor(int Index) const
{
    if (Index < 0 || Index >= DrawingCount())
        XlsRaise(msg::ErrArgumentOutOfRange, TXlsErrorKind::OutOfRange);
    return FRecordCache.Blip[size_t(Index)]->GetAnchor();
}

TEscherClientDataRecord* TDrawing::FindObjId(quint16 ObjId) const
{
    // Without a drawing, nothing is looked up and the index is not built.
    if (!FDgContainer)
        return nullptr;
    if (!FObjIndexBuilt) {
        // The first record for each id wins: if two records carry id 3, the one earlier in file
        // order stays in the index.
        for (TEscherClientDataRecord* record : FRecordCache.Obj) {
            const quint16 id = record->ObjId();
            if (!FObjIndex.contains(id))
                FObjIndex.insert(id, record);
        }
        FObjIndexBuilt = true;
    }
    return FObjIndex.value(ObjId, nullptr);
}

} // namespace xls
