#pragma once

// The sheet sections of a workbook, in stream order. Every section is read
// and checked when the workbook loads; a small one is then kept as nothing
// but its record bytes, and its object is read again from them the first
// time anything asks for it and kept from then on. A workbook of very many
// small sheets so holds little more than its file while only the sheets
// looked at are whole.

#include "workbook/UXlsSheet.h"

#include <memory>
#include <span>
#include <vector>

namespace xls {

class TOle2File;
class TSST;
class TDrawingGroup;
class TWorkbookGlobals;

// Reads the sheet section (worksheet, chart or other kind, by its BOF
// record First) whose records follow; RecordHeader as for
// TBaseSection::LoadFromStream. Its drawing refers to DrawingGroup's
// pictures and its text cells to SST.
std::unique_ptr<TSheet> ReadSheetSection(TOle2File& DataStream, TRecordHeader& RecordHeader,
    std::unique_ptr<TBOFRecord> First, TWorkbookGlobals* Globals, TDrawingGroup* DrawingGroup, TSST* SST);

class TSheetList {
public:
    // Sections of at most this many bytes are kept as bytes by default.
    static constexpr qint64 DefaultSmallSectionBytes = 4096;

    explicit TSheetList(TWorkbookGlobals* aGlobals);
    ~TSheetList();
    TSheetList(const TSheetList&) = delete;
    TSheetList& operator=(const TSheetList&) = delete;

    int Count() const { return int(FSlots.size()); }
    // Section Index, read from its bytes on the first ask.
    TSheet* operator[](int Index) const;
    TSheet* Add(std::unique_ptr<TSheet> Sheet);
    // Files a section read and checked before as its bytes: the records
    // from its BOF record's header to the stream position where its read
    // ended, found at StreamOffset in the workbook stream of StreamLength
    // bytes. SST and DrawingGroup are those it was read with (they outlive
    // the list).
    void AddKept(std::span<const quint8> Bytes, qint64 StreamOffset, qint64 StreamLength, TSST* SST,
        TDrawingGroup* DrawingGroup);
    void Clear();
    // Room for Sections sections (the workbook lists them before its sheets).
    void Reserve(int Sections);

    // Sets or clears the WINDOW2 selection of every section: only section
    // Index is selected (none when Index is out of range). A section kept
    // as bytes takes it when it is read.
    void Select(int Index);

    // True while section Index is held only as its bytes.
    bool IsKept(int Index) const { return !FSlots[size_t(Index)].Sheet; }
    // Sections read from their bytes so far.
    int Rebuilt() const { return FRebuilt; }

private:
    struct TSlot {
        std::unique_ptr<TSheet> Sheet; // none while kept as bytes
        qint64 StreamOffset = 0;
        quint32 Block = 0;
        quint32 Offset = 0; // in the block
        quint32 Size = 0;
        quint32 Context = 0; // in FContexts
    };
    // What kept sections were read with.
    struct TContext {
        TSST* SST;
        TDrawingGroup* DrawingGroup;
        qint64 StreamLength;
    };
    // The bytes of the kept sections, packed in large blocks: no allocation
    // of its own per section.
    static constexpr quint32 BlockBytes = 64 * 1024;

    std::unique_ptr<TSheet> Read(const TSlot& Slot) const;

    TWorkbookGlobals* FGlobals;
    mutable std::vector<TSlot> FSlots;
    std::vector<TContext> FContexts;
    std::vector<std::unique_ptr<quint8[]>> FBlocks;
    quint32 FFillBlock = 0;         // the block small sections are added to
    quint32 FFillUsed = BlockBytes; // bytes used of it (full: none yet)
    int FSelected = -1;
    bool FSelectionSet = false; // Select was called
    mutable int FRebuilt = 0;
};

} // namespace xls
