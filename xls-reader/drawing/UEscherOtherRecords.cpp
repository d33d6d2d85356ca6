/*
 * Builds the typed drawing records and, as each is created, registers it in the workbook-wide
 * group cache or the sheet's drawing cache so later lookups need not walk the tree. Records a
 * context holds once (picture store, Dgg, Dg, solver) go through registerOnce, which refuses a
 * second one, and the Dgg and picture-store destructors clear their slot only if it still points
 * at them. Shape, anchor, client-data and blip lists are filled only when the sheet cache has
 * HasIndexes set. Once its body is loaded, an OPT record resolves its blip references to
 * picture-store entries by file order. Solver rules find their shapes by binary search in the
 * shape index, which must be sorted by shape id before FixPointers runs.
 */
#include "drawing/UEscherOtherRecords.h"

#include "drawing/UXlsClientData.h"
#include "base/XlsMessages.h"

#include <algorithm>
#include <cstring>

namespace xls {

namespace {

// The parent of a shape or anchor atom must be a shape container.
TEscherSpContainerRecord* shapeContainer(TEscherContainerRecord* aParent)
{
    // dynamic_cast yields null both for a null parent and for any other container kind, and either
    // case raises.
    auto* container = dynamic_cast<TEscherSpContainerRecord*>(aParent);
    if (!container)
        RaiseInvalidTypecast();
    return container;
}

// A record that a context holds once: a second one is refused.
template <typename T> void registerOnce(T*& Slot, T* Record, const char* Duplicated)
{
    // A set slot means a second record of this kind in the same context; it raises and leaves the
    // first record registered.
    if (Slot)
        XlsRaise(Duplicated);
    Slot = Record;
}

template <typename T> void unregister(T*& Slot, T* Record)
{
    // The slot is cleared only while it still names this record, so a record that never got the
    // slot leaves the registered one in place.
    if (Slot == Record)
        Slot = nullptr;
}

} // namespace

// ---- Containers ----------------------------------------------------------------

TEscherBStoreRecord::TEscherBStoreRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherContainerRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    registerOnce(DwgGroupCache->BStore, this, msg::ErrBStoreDuplicated);
}

TEscherBStoreRecord::~TEscherBStoreRecord() { unregister(DwgGroupCache->BStore, this); }

void TEscherBStoreRecord::SortEntries()
{
    // File order is captured only on the first sort, so later sorts never move the positions
    // FileEntry returns, which OPT blip references count from.
    if (FFileOrder.empty())
        for (const std::unique_ptr<TEscherRecord>& entry : ContainedRecords())
            FFileOrder.push_back(entry.get());
    // Entries first, by body length and identifier; anything else after them.
    std::stable_sort(ContainedRecords().begin(), ContainedRecords().end(),
        [](const std::unique_ptr<TEscherRecord>& a, const std::unique_ptr<TEscherRecord>& b) {
            // BSE entries sort before any other record: with a BSE and a non-BSE this returns true
            // only when a is the BSE, and two non-BSE records compare equal, so stable_sort keeps
            // their order.
            auto* ea = dynamic_cast<const TEscherBSERecord*>(a.get());
            auto* eb = dynamic_cast<const TEscherBSERecord*>(b.get());
            if (!ea || !eb)
                return ea && !eb;
            return ea->CompareRec(*eb) < 0;
        });
}

TEscherSpgrContainerRecord::TEscherSpgrContainerRecord(const TEscherRecordHeader& aHeader,
    TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherContainerRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    // Only the first group container created in an indexed sheet becomes the patriarch; nested
    // group containers created later leave it unchanged.
    if (DwgCache->HasIndexes && !DwgCache->Patriarch)
        DwgCache->Patriarch = this;
}

TEscherSolverContainerRecord::TEscherSolverContainerRecord(const TEscherRecordHeader& aHeader,
    TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherContainerRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    // The solver is registered only in an indexed sheet, and a second one there raises.
    if (DwgCache->HasIndexes)
        registerOnce(DwgCache->Solver, this, msg::ErrSolverDuplicated);
}

void TEscherSolverContainerRecord::FixPointers()
{
    for (int i = 0; i < Count(); ++i) {
        // Every child of a solver container must be a rule record; any other child raises.
        auto* rule = dynamic_cast<TRuleRecord*>((*this)[i]);
        if (!rule)
            RaiseInvalidTypecast();
        rule->FixPointers();
    }
}

// ---- Atoms ----------------------------------------------------------------

TEscherDggRecord::TEscherDggRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    registerOnce(DwgGroupCache->Dgg, this, msg::ErrDggDuplicated);
}

TEscherDggRecord::~TEscherDggRecord() { unregister(DwgGroupCache->Dgg, this); }

// Four 32-bit fields at offsets 0, 4, 8 and 12; a short body gives 0 for the missing ones.
TDgg TEscherDggRecord::FDgg() const { return {BodyCardinal(0), BodyCardinal(4), BodyCardinal(8), BodyCardinal(12)}; }

int TEscherBSERecord::CompareRec(const TEscherBSERecord& aRecord) const
{
    // The shorter body orders first; with equal lengths, bytes 2 to 17 are compared unsigned, and
    // a byte past the end counts as 0.
    if (FData.size() != aRecord.FData.size())
        return FData.size() < aRecord.FData.size() ? -1 : 1;
    for (int i = 2; i < 18; ++i) {
        const quint8 a = i < FData.size() ? quint8(FData[i]) : 0;
        const quint8 b = i < aRecord.FData.size() ? quint8(aRecord.FData[i]) : 0;
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

TEscherDgRecord::TEscherDgRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    // Registered once per sheet context, and only when the sheet keeps indexes.
    if (DwgCache->HasIndexes)
        registerOnce(DwgCache->Dg, this, msg::ErrDgDuplicated);
}

TDg TEscherDgRecord::Dg() const { return {BodyCardinal(0), BodyCardinal(4)}; }

TEscherSPRecord::TEscherSPRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    // The parent is checked first, so an SP outside a shape container raises before it reaches the
    // shape index.
    TEscherSpContainerRecord* container = shapeContainer(aParent);
    if (DwgCache->HasIndexes) {
        DwgCache->Shape.push_back(this);
        // Appending breaks the id order that FindShape's binary search needs, so the index is
        // marked unsorted.
        DwgCache->ShapeSorted = false;
    }
    container->SP = this;
}

TEscherOPTRecord::TEscherOPTRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    // An OPT outside a shape container is kept but linked to no shape.
    if (auto* container = dynamic_cast<TEscherSpContainerRecord*>(aParent))
        container->Opt = this;
}

void TEscherOPTRecord::AfterCreate()
{
    // Without indexes no blip references are resolved and BlipPtr stays empty.
    if (!DwgCache->HasIndexes)
        return;
    // Instance() gives the property count; each property takes 6 bytes, a 16-bit id then a 32-bit
    // value, so property 3 starts at offset 18.
    const int count = Instance();
    for (int j = 0; j < count; ++j) {
        const int pos = 6 * j;
        // A count that needs more bytes than the body holds raises.
        if (pos + 6 > FData.size())
            XlsRaise(msg::ErrLoadingEscher);
        const quint16 propId = BodyWord(pos);
        // Only properties with bit 0x4000 set and bit 0x8000 clear are taken as blip references;
        // all others are skipped.
        if ((propId & 0x4000) == 0 || (propId & 0x8000) != 0)
            continue;
        // The value counts the store's entries from 1.
        const qint64 entry = qint64(BodyCardinal(pos + 2)) - 1;
        TEscherBStoreRecord* store = DwgGroupCache->BStore;
        if (!store || entry < 0 || entry >= store->Count())
            XlsRaise(msg::ErrArgumentOutOfRange, TXlsErrorKind::OutOfRange);
        // FileEntry is used so that a sort of the store done before this sheet was read does not
        // shift the indices.
        auto* bse = dynamic_cast<TEscherBSERecord*>(store->FileEntry(int(entry)));
        if (!bse)
            RaiseInvalidTypecast();
        BlipPtr.push_back(bse);
        // The OPT joins the sheet's blip list only once, at its first blip reference.
        if (BlipPtr.size() == 1)
            DwgCache->Blip.push_back(this);
    }
}

TClientAnchor TEscherOPTRecord::GetAnchor()
{
    // The root is the ancestor directly below the patriarch; only a shape container with an anchor
    // atom gives an anchor, any other case a default TClientAnchor.
    TEscherRecord* root = FindRoot();
    if (!Patriarch() || !root)
        return {};
    auto* shape = dynamic_cast<TEscherSpContainerRecord*>(root);
    if (!shape || shape->Id != escher::SpContainer || !shape->ClientAnchor)
        return {};
    return shape->ClientAnchor->Anchor();
}

void TEscherOPTRecord::GetImageFromStream(QByteArray& Data, TXlsImgTypes& DataType) const
{
    if (BlipPtr.size() != 1)
        XlsRaise(msg::ErrProcessingEscher);
    BlipPtr.front()->SaveGraphicToStream(Data, DataType);
}

TEscherClientAnchorRecord::TEscherClientAnchorRecord(const TEscherRecordHeader& aHeader,
    TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    // As with SP, the parent must be a shape container, checked before the anchor is indexed.
    TEscherSpContainerRecord* container = shapeContainer(aParent);
    if (DwgCache->HasIndexes)
        DwgCache->Anchor.push_back(this);
    container->ClientAnchor = this;
}

TClientAnchor TEscherClientAnchorRecord::Anchor() const
{
    // Nine 16-bit fields at even offsets 0 through 16; a short body gives 0 for each field past
    // its end.
    TClientAnchor a;
    a.Flag = BodyWord(0);
    a.Col1 = BodyWord(2);
    a.Dx1 = BodyWord(4);
    a.Row1 = BodyWord(6);
    a.Dy1 = BodyWord(8);
    a.Col2 = BodyWord(10);
    a.Dx2 = BodyWord(12);
    a.Row2 = BodyWord(14);
    a.Dy2 = BodyWord(16);
    return a;
}

TEscherClientDataRecord::TEscherClientDataRecord(const TEscherRecordHeader& aHeader,
    TEscherDwgGroupCache* aDwgGroupCache, TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TEscherDataRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    if (DwgCache->HasIndexes)
        DwgCache->Obj.push_back(this);
}

TEscherClientDataRecord::~TEscherClientDataRecord() = default;

bool TEscherClientDataRecord::WaitingClientData(TClientType& aClientType) const
{
    aClientType = ClientType();
    // It waits only while it has no client object and its own body is complete; aClientType tells
    // the caller whether an OBJ or a TXO is expected.
    return !FClientData && Loaded();
}

void TEscherClientDataRecord::AssignClientData(std::unique_ptr<TBaseClientData> aClientData)
{
    FClientData = std::move(aClientData);
    // MaxObjId keeps the highest object id seen; a null client object empties FClientData but
    // never lowers it.
    if (FClientData && DwgCache->MaxObjId < FClientData->Id())
        DwgCache->MaxObjId = FClientData->Id();
}

quint16 TEscherClientDataRecord::ObjId() const { return FClientData ? FClientData->Id() : 0; }

QString TEscherClientTextBoxRecord::Value() const
{
    // Empty text unless the client object is a TTXO.
    auto* txo = dynamic_cast<TTXO*>(FClientData.get());
    return txo ? txo->Value() : QString();
}

// ---- Rules ----------------------------------------------------------------

TEscherSPRecord* TRuleRecord::FindShape(quint32 aShapeId) const
{
    // lower_bound needs Shape sorted by ascending ShapeId; with ids {2, 5, 9}, 5 is found, while 6
    // lands on 9, fails the equality test and gives null.
    const std::vector<TEscherSPRecord*>& shapes = DwgCache->Shape;
    auto it = std::lower_bound(
        shapes.begin(), shapes.end(), aShapeId, [](const TEscherSPRecord* s, quint32 id) { return s->ShapeId() < id; });
    return it != shapes.end() && (*it)->ShapeId() == aShapeId ? *it : nullptr;
}

TConnectorRule TEscherConnectorRuleRecord::FConnectorRule() const
{
    // RuleId at offset 0, three shape ids at 4, 8 and 12, then CpA at 16 and CpB at 20.
    return {BodyCardinal(0), {BodyCardinal(4), BodyCardinal(8), BodyCardinal(12)}, BodyCardinal(16), BodyCardinal(20)};
}

void TEscherConnectorRuleRecord::FixPointers()
{
    const TConnectorRule rule = FConnectorRule();
    // A shape id missing from the index leaves that slot null.
    for (size_t i = 0; i < Shapes.size(); ++i)
        Shapes[i] = FindShape(rule.SpIds[i]);
}

TEscherAlignRuleRecord::TEscherAlignRuleRecord(const TEscherRecordHeader& aHeader, TEscherDwgGroupCache* aDwgGroupCache,
    TEscherDwgCache* aDwgCache, TEscherContainerRecord* aParent)
    : TRuleRecord(aHeader, aDwgGroupCache, aDwgCache, aParent)
{
    // Every align rule raises as unsupported, so a drawing that holds one fails to load.
    XlsRaise(XlsFormat(msg::ErrNotImplemented, "Align Rule"), TXlsErrorKind::Unsupported);
}

} // namespace xls
