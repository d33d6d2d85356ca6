/*
 * Reads drawing records from BIFF record data whose bytes may run on into CONTINUE parts, building
 * a tree of container and data records. ReadEscherHeader takes each 8-byte header,
 * CreateEscherRecord picks the record class, and container Load creates and loads children one
 * after another, resuming a partly read last child when a later call brings more data. Each record
 * counts LoadedDataSize against TotalDataSize, and data records append their body bytes to FData.
 * Client objects are handed down to the last child of each container, and TEscherDwgCache::Reset
 * empties the sheet's indexes and pointers.
 */
#include "drawing/UEscherRecords.h"

#include "drawing/UEscherOtherRecords.h"
#include "drawing/UXlsClientData.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

namespace xls {

void RaiseInvalidTypecast() { XlsRaise(msg::ErrInvalidTypecast); }

TEscherRecordHeader ReadEscherHeader(const TBaseRecord*& aRecord, int& aPos)
{
    // The header itself may be split across parts, so it is gathered with ReadAcrossContinue.
    quint8 bytes[8];
    ReadAcrossContinue(aRecord, aPos, 8, bytes);
    TEscherRecordHeader header;
    // The factory treats Pre with all four low bits set as a container.
    header.Pre = GetWord(bytes, 0);
    header.Id = GetWord(bytes, 2);
    const quint32 size = GetCardinal(bytes, 4);
    // No workbook stream holds a body of 2 GB; such a length is damage.
    if (size > 0x7FFFFFFFu)
        XlsRaise(msg::ErrExcelInvalid);
    header.Size = qint32(size);
    return header;
}

void TEscherDwgCache::Reset()
{
    // HasIndexes is left as it is; only pointers and lists are cleared.
    Destroying = false;
    MaxObjId = 0;
    Dg = nullptr;
    Solver = nullptr;
    Patriarch = nullptr;
    Anchor.clear();
    Shape.clear();
    ShapeSorted = false;
    Obj.clear();
    Blip.clear();
}

// ---- TEscherRecord ----------------------------------------------------------------

TEscherRecord::TEscherRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : Pre(aHeader.Pre)
    , Id(aHeader.Id)
    , TotalDataSize(aHeader.Size)
    , FParent(aParent)
    , DwgGroupCache(aDwgGroupCache)
    , DwgCache(aDwgCache)
    , FDepth(aParent ? aParent->FDepth + 1 : 0)
{
    // Depth counts from 0 at the root; nesting past MaxEscherDepth raises, which bounds the
    // recursion of Load.
    if (FDepth > MaxEscherDepth)
        XlsRaise(msg::ErrLoadingEscher);
}

bool TEscherRecord::Loaded() const
{
    // Children adding up to more than their container: the file is damaged.
    if (LoadedDataSize > TotalDataSize)
        XlsRaise(msg::ErrExcelInvalid);
    return LoadedDataSize == TotalDataSize;
}

bool TEscherRecord::WaitingClientData(TClientType& ClientType) const
{
    // By default a record expects no client object.
    ClientType = TClientType::None;
    return false;
}

// Only client-data records take a client object; for any other record this raises.
void TEscherRecord::AssignClientData(std::unique_ptr<TBaseClientData>) { XlsRaise(msg::ErrLoadingEscher); }

TEscherRecord* TEscherRecord::FindRoot()
{
    if (!DwgCache)
        return this;
    TEscherSpgrContainerRecord* patriarch = DwgCache->Patriarch;
    // Walks up until the parent is the patriarch; with no patriarch the topmost record is
    // returned, and with one that is not an ancestor the walk ends at the top and gives null.
    for (TEscherRecord* r = this; r; r = r->FParent) {
        if (!r->FParent)
            return patriarch ? nullptr : r;
        if (patriarch && r->FParent == patriarch)
            return r;
    }
    return nullptr;
}

TEscherSpgrContainerRecord* TEscherRecord::Patriarch() const { return DwgCache ? DwgCache->Patriarch : nullptr; }

// ---- TEscherDataRecord ----------------------------------------------------------------

void TEscherDataRecord::Load(const TBaseRecord*& aRecord, int& aPos)
{
    // An empty body is already complete, since 0 equals 0.
    if (TotalDataSize == 0)
        return;
    // Take what the current part and the parts after it hold, up to the
    // missing part of the body; the body grows only by bytes found.
    qint64 missing = qint64(TotalDataSize) - LoadedDataSize;
    bool readAny = false;
    while (missing > 0) {
        // A position past the part's data is damage and raises.
        qint64 left = qint64(aRecord->DataSize()) - aPos;
        if (left < 0)
            XlsRaise(msg::ErrReadingRecord);
        if (left == 0) {
            // A used-up part with no continuation ends this call; the record stays incomplete and
            // a later call resumes it.
            if (!aRecord->Continue())
                break;
            aRecord = aRecord->Continue();
            aPos = 0;
            continue;
        }
        // At most the missing bytes are copied: 100 missing with 30 left copies 30, then the loop
        // moves to the next part.
        const qint64 n = std::min(missing, left);
        FData.append(reinterpret_cast<const char*>(aRecord->Data() + aPos), qsizetype(n));
        aPos += int(n);
        missing -= n;
        LoadedDataSize += n;
        readAny = true;
    }
    // A call that finds no bytes at all raises, so a caller cannot loop without progress.
    if (!readAny)
        XlsRaise(msg::ErrLoadingEscher);
}

quint16 TEscherDataRecord::BodyWord(int Pos) const
{
    // Out-of-range reads give 0 instead of raising, which lets the fixed-layout accessors work on
    // short bodies.
    if (Pos < 0 || Pos + 2 > FData.size())
        return 0;
    return GetWord(reinterpret_cast<const quint8*>(FData.constData()), Pos);
}

quint32 TEscherDataRecord::BodyCardinal(int Pos) const
{
    if (Pos < 0 || Pos + 4 > FData.size())
        return 0;
    return GetCardinal(reinterpret_cast<const quint8*>(FData.constData()), Pos);
}

// ---- TEscherContainerRecord ----------------------------------------------------------------

TEscherContainerRecord::~TEscherContainerRecord()
{
    // Children go in reverse order, after the records that may refer to them.
    while (!FContainedRecords.empty())
        FContainedRecords.pop_back();
}

void TEscherContainerRecord::Load(const TBaseRecord*& aRecord, int& aPos)
{
    // A position past the end of the part is damage and raises.
    if (aPos > aRecord->DataSize())
        XlsRaise(msg::ErrExcelInvalid);
    while (!Loaded() && !AtEndAcrossContinue(aRecord, aPos)) {
        // A new child is created only when there is none yet or the last one is complete;
        // otherwise the partly loaded last child resumes.
        if (FContainedRecords.empty() || FContainedRecords.back()->Loaded()) {
            const TEscherRecordHeader header = ReadEscherHeader(aRecord, aPos);
            FContainedRecords.push_back(CreateEscherRecord(header, DwgGroupCache, DwgCache, this));
        }
        TEscherRecord* last = FContainedRecords.back().get();
        // A header that ends its record leaves the body to the next one.
        if (!AtEndAcrossContinue(aRecord, aPos) || last->TotalDataSize == 0)
            last->Load(aRecord, aPos);
        if (last->Loaded()) {
            // The parent's count grows, and AfterCreate runs, once per child, in the pass that
            // completes it.
            LoadedDataSize += last->TotalSizeNoSplit();
            last->AfterCreate();
        }
    }
}

bool TEscherContainerRecord::WaitingClientData(TClientType& ClientType) const
{
    ClientType = TClientType::None;
    if (FContainedRecords.empty())
        return false;
    // The query goes to the last child, descending through nested containers to the deepest last
    // record.
    return FContainedRecords.back()->WaitingClientData(ClientType);
}

void TEscherContainerRecord::AssignClientData(std::unique_ptr<TBaseClientData> aClientData)
{
    // LastRecord raises on an empty container.
    LastRecord()->AssignClientData(std::move(aClientData));
}

TEscherRecord* TEscherContainerRecord::LastRecord() const
{
    if (FContainedRecords.empty())
        XlsRaise(msg::ErrLoadingEscher);
    return FContainedRecords.back().get();
}

// ---- Factory ----------------------------------------------------------------

std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& aHeader,
    TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
{
    const auto h = aHeader;
    const auto g = aDwgGroupCache;
    const auto d = aDwgCache;
    const auto p = aParent;
    // Unknown ids still get a generic container or data record, so their bytes are read and
    // counted.
    if ((aHeader.Pre & 0x000F) == 0x000F) {
        switch (aHeader.Id) {
        case escher::BStoreContainer: return std::make_unique<TEscherBStoreRecord>(h, g, d, p);
        case escher::SpgrContainer: return std::make_unique<TEscherSpgrContainerRecord>(h, g, d, p);
        case escher::SpContainer: return std::make_unique<TEscherSpContainerRecord>(h, g, d, p);
        case escher::SolverContainer: return std::make_unique<TEscherSolverContainerRecord>(h, g, d, p);
        default: return std::make_unique<TEscherContainerRecord>(h, g, d, p);
        }
    }
    switch (aHeader.Id) {
    case escher::Dgg: return std::make_unique<TEscherDggRecord>(h, g, d, p);
    case escher::BSE: return std::make_unique<TEscherBSERecord>(h, g, d, p);
    case escher::Dg: return std::make_unique<TEscherDgRecord>(h, g, d, p);
    case escher::Sp: return std::make_unique<TEscherSPRecord>(h, g, d, p);
    case escher::OPT: return std::make_unique<TEscherOPTRecord>(h, g, d, p);
    case escher::ClientTextbox: return std::make_unique<TEscherClientTextBoxRecord>(h, g, d, p);
    case escher::ClientAnchor: return std::make_unique<TEscherClientAnchorRecord>(h, g, d, p);
    case escher::ClientData: return std::make_unique<TEscherClientDataRecord>(h, g, d, p);
    case escher::ConnectorRule: return std::make_unique<TEscherConnectorRuleRecord>(h, g, d, p);
    case escher::AlignRule: return std::make_unique<TEscherAlignRuleRecord>(h, g, d, p);
    case escher::ArcRule: return std::make_unique<TEscherArcRuleRecord>(h, g, d, p);
    case escher::CalloutRule: return std::make_unique<TEscherCalloutRuleRecord>(h, g, d, p);
    case escher::SplitMenuColors: return std::make_unique<TEscherSplitMenuRecord>(h, g, d, p);
    default: return std::make_unique<TEscherDataRecord>(h, g, d, p);
    }
}

} // namespace xls
