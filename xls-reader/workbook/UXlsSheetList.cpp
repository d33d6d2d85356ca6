/*
 * Holds a workbook's sheet sections, either as built sheet objects or as the raw bytes of a
 * section that is parsed on first access. ReadSheetSection picks the sheet class from the BOF type
 * and loads the section. AddKept copies a section's bytes into shared blocks and records its
 * offset and size, along with a context (SST, drawing group, stream length) that consecutive
 * sections share. operator[] rebuilds a kept slot through Read, stores the sheet in the slot and
 * applies any selection made by Select.
 */
#include "workbook/UXlsSheetList.h"
#include "workbook/URecordFactory.h"

#include "storage/UOle2Impl.h"
#include "base/XlsMessages.h"
#include "workbook/UXlsWorkbookGlobals.h"

#include <cstring>

namespace xls {

namespace {

// The BOF types that get their own class; any other value becomes a TXlUnsupportedSheet.
constexpr quint16 BofWorksheet = 0x0010;
constexpr quint16 BofChart = 0x0020;

} // namespace

std::unique_ptr<TSheet> ReadSheetSection(TOle2File& DataStream, TRecordHeader& RecordHeader,
    std::unique_ptr<TBOFRecord> First, TWorkbookGlobals* Globals, TDrawingGroup* DrawingGroup, TSST* SST)
{
    std::unique_ptr<TSheet> section;
    switch (First->BOFType()) {
    case BofWorksheet: section = std::make_unique<TWorkSheet>(Globals, DrawingGroup); break;
    case BofChart: section = std::make_unique<TXlChart>(Globals); break;
    default: section = std::make_unique<TXlUnsupportedSheet>(Globals); break;
    }
    section->LoadFromStream(DataStream, RecordHeader, std::move(First), SST);
    return section;
}

TSheetList::TSheetList(TWorkbookGlobals* aGlobals)
    : FGlobals(aGlobals)
{
}

TSheetList::~TSheetList() = default;

// The built sheet stays in its slot, so later calls return the same object; FRebuilt counts the
// builds, and a sheet built after a Select gets that selection.
TSheet* TSheetList::operator[](int Index) const
{
    TSlot& slot = FSlots[size_t(Index)];
    if (!slot.Sheet) {
        slot.Sheet = Read(slot);
        ++FRebuilt;
        if (FSelectionSet)
            slot.Sheet->SetSelected(Index == FSelected);
    }
    return slot.Sheet.get();
}

std::unique_ptr<TSheet> TSheetList::Read(const TSlot& Slot) const
{
    const TContext& context = FContexts[Slot.Context];
    // The kept bytes are read as a stream of their own, given the section's offset and the
    // original stream's length.
    TOle2File held(FBlocks[Slot.Block].get() + Slot.Offset, Slot.Size, Slot.StreamOffset, context.StreamLength);
    TRecordHeader header;
    ReadRecordHeader(held, header);
    if (header.Id != xlr::BOF)
        XlsRaise(msg::ErrInternal, TXlsErrorKind::Internal); // only sections are kept
    std::unique_ptr<TBaseRecord> record = ReadNextRecord(held, header);
    return ReadSheetSection(held, header, TakeAs<TBOFRecord>(record), FGlobals, context.DrawingGroup, context.SST);
}

TSheet* TSheetList::Add(std::unique_ptr<TSheet> Sheet)
{
    FSlots.push_back(TSlot{.Sheet = std::move(Sheet)});
    return FSlots.back().Sheet.get();
}

void TSheetList::AddKept(
    std::span<const quint8> Bytes, qint64 StreamOffset, qint64 StreamLength, TSST* SST, TDrawingGroup* DrawingGroup)
{
    if (Bytes.size() > 0xFFFFFFFFu)
        XlsRaise(msg::ErrInternal, TXlsErrorKind::Internal); // the caller keeps small sections only
    const auto size = quint32(Bytes.size());
    // A new context is appended only when the SST, drawing group or stream length differs from the
    // last one, so consecutive sections of one stream share a context.
    if (FContexts.empty() || FContexts.back().SST != SST || FContexts.back().DrawingGroup != DrawingGroup
        || FContexts.back().StreamLength != StreamLength)
        FContexts.push_back(TContext{SST, DrawingGroup, StreamLength});

    TSlot slot;
    slot.StreamOffset = StreamOffset;
    slot.Size = size;
    slot.Context = quint32(FContexts.size() - 1);
    // A section larger than BlockBytes gets a block of exactly its size and leaves the fill block
    // as it was, so later small sections keep filling that block.
    if (size > BlockBytes) { // a block of its own
        FBlocks.push_back(std::make_unique_for_overwrite<quint8[]>(size));
        slot.Block = quint32(FBlocks.size() - 1);
        slot.Offset = 0;
    } else {
        // With FFillUsed at BlockBytes - 10, a section of 11 bytes opens a new fill block, while
        // one of 10 bytes fits.
        if (size > BlockBytes - FFillUsed) {
            FBlocks.push_back(std::make_unique_for_overwrite<quint8[]>(BlockBytes));
            FFillBlock = quint32(FBlocks.size() - 1);
            FFillUsed = 0;
        }
        slot.Block = FFillBlock;
        slot.Offset = FFillUsed;
        FFillUsed += size;
    }
    if (size > 0)
        std::memcpy(FBlocks[slot.Block].get() + slot.Offset, Bytes.data(), size);
    FSlots.push_back(std::move(slot));
}

void TSheetList::Clear()
{
    FSlots.clear();
    FContexts.clear();
    FBlocks.clear();
    FFillBlock = 0;
    // FFillUsed at BlockBytes marks the fill block as full, so the first nonempty section after
    // Clear opens a new block.
    FFillUsed = BlockBytes;
    FSelected = -1;
    FSelectionSet = false;
    FRebuilt = 0;
}

void TSheetList::Reserve(int Sections)
{
    if (Sections > 0)
        FSlots.reserve(size_t(Sections));
}

// Sheets already built are updated now; the flag and index make operator[] apply the same choice
// to sheets built later. An index that matches no slot leaves every sheet unselected.
void TSheetList::Select(int Index)
{
    FSelectionSet = true;
    FSelected = Index;
    for (int i = 0; i < Count(); ++i)
        if (FSlots[size_t(i)].Sheet)
            FSlots[size_t(i)].Sheet->SetSelected(i == Index);
}

} // namespace xls
