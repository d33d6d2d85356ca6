/*
 * Builds the workbook globals from the first substream and files each record by kind, and keeps
 * the BOUNDSHEET records compactly. LoadFromStream clears everything, then reads records until
 * EOF. MSODRAWINGGROUP records go to the drawing group, and the others go through FileRecord.
 * FileRecord sends each record to its list, and records it does not claim go to FMiscRecords.
 * FWindow1, F1904, FBookBool, FPrecision and FPaletteCache point into records that FMiscRecords
 * owns. Clear retires a used SST or drawing group instead of freeing it.
 */
#include "workbook/UXlsWorkbookGlobals.h"
#include "workbook/URecordFactory.h"

#include "storage/UOle2Impl.h"
#include "formulas/UXlsFormula.h"
#include "base/XlsMessages.h"

namespace xls {

// ---- TBoundSheetList ----------------------------------------------------------------

void TBoundSheetList::Add(std::unique_ptr<TBoundSheetRecord> aRecord)
{
    // The name is added before anything else, so if the name list rejects it, no entry or body has
    // been filed.
    FSheetNames.Add(aRecord->SheetName());
    // Offsets into FBodies must stay below the Whole marker. For example, with 0xFFFFFFF0 bytes
    // already filed, a body of 0x10 bytes reaches Whole and is kept whole.
    if (aRecord->Continue() || FBodies.size() + aRecord->DataSize() >= Whole) {
        FEntries.push_back(TEntry{quint32(FWhole.Count()), Whole});
        FWhole.Add(std::move(aRecord));
        return;
    }
    // Start is the body's offset in FBodies, and Size is its length.
    FEntries.push_back(TEntry{quint32(FBodies.size()), aRecord->DataSize()});
    FBodies.insert(FBodies.end(), aRecord->Data(), aRecord->Data() + aRecord->DataSize());
}

QString TBoundSheetList::GetSheetName(int Index) const
{
    const TEntry& entry = FEntries[size_t(Index)];
    // A Size equal to Whole means Start is an index into FWhole rather than an offset.
    if (entry.Size == Whole)
        return FWhole.GetSheetName(int(entry.Start));
    // The record again, read as it was when filed.
    return MakeRecordFromBytes<TBoundSheetRecord>(xlr::BOUNDSHEET, FBodies.data() + entry.Start, entry.Size)
        ->SheetName();
}

void TBoundSheetList::Clear()
{
    FSheetNames.Clear();
    FEntries = {};
    FBodies = {};
    FWhole.Clear();
}

// ---- TWorkbookGlobals ----------------------------------------------------------------

TWorkbookGlobals::TWorkbookGlobals()
    : FSST(std::make_unique<TSST>())
    , FDrawingGroup(std::make_unique<TDrawingGroup>())
{
}

TWorkbookGlobals::~TWorkbookGlobals() = default;

void TWorkbookGlobals::Clear()
{
    TBaseSection::Clear();
    // Only a table that holds strings is retired; an empty one is simply reused.
    if (FSST->Count() > 0) {
        FRetiredSST.push_back(std::move(FSST));
        FSST = std::make_unique<TSST>();
    }
    // A drawing group is retired only when it has a root; otherwise it is kept as it is.
    if (FDrawingGroup->Root()) {
        FRetiredDrawingGroups.push_back(std::move(FDrawingGroup));
        FDrawingGroup = std::make_unique<TDrawingGroup>();
    }
    FReferences.Clear();
    FBoundSheets.Clear();
    FNames.Clear();
    // These pointers are into records owned by FMiscRecords, which is cleared below.
    FWindow1 = nullptr;
    F1904 = nullptr;
    FBookBool = nullptr;
    FPrecision = nullptr;
    FPaletteCache = nullptr;
    FMiscRecords.Clear();
    FXF.Clear();
    FFonts.Clear();
    FFormats.Clear();
    FPaletteIndex = 0;
    FHasMacro = false;
    FIsXltTemplate = false;
    FCodeName.clear();
}

QString TWorkbookGlobals::NameText(int Index) const { return FNames.GetItems(Index)->Name(); }

void TWorkbookGlobals::LoadFromStream(
    TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST*)
{
    Clear();
    quint16 id = 0;
    do {
        id = RecordHeader.Id;
        // The 4-byte record header has already been read, so this is the offset where the record
        // begins. It is used for error reports.
        const qint64 start = DataStream.Position() - 4;
        try {
            std::unique_ptr<TBaseRecord> record = ReadNextRecord(DataStream, RecordHeader);
            if (id == xlr::MSODRAWINGGROUP) {
                // The drawing group reads the record and any that follow it, then the loop checks
                // the id as usual.
                FDrawingGroup->LoadFromStream(DataStream, RecordHeader, std::move(record), RecordFactory());
                continue;
            }

            // A marker keeps the place of each list in the substream's order.
            if (id == xlr::XF && FXF.Count() == 0)
                FMiscRecords.Add(std::make_unique<TSubListRecord>(&FXF));
            else if (id == xlr::FONT && FFonts.Count() == 0)
                FMiscRecords.Add(std::make_unique<TSubListRecord>(&FFonts));
            else if (id == xlr::FORMAT && FFormats.Count() == 0)
                FMiscRecords.Add(std::make_unique<TSubListRecord>(&FFormats));

            // Moving the record into FileRecord later leaves the object in place, so this pointer
            // stays valid.
            if (id == xlr::PALETTE)
                FPaletteCache = static_cast<TPaletteRecord*>(record.get());
            // Each XF or STYLE record overwrites this value. It ends as the misc-list count at the
            // last such record: just past the XF marker, or the position of the last STYLE.
            if (id == xlr::XF || id == xlr::STYLE)
                FPaletteIndex = FMiscRecords.Count();
            else if (id == xlr::OBPROJ)
                FHasMacro = true;
            else if (id == xlr::CODENAME)
                FCodeName = static_cast<TCodeNameRecord*>(record.get())->SheetName();

            FileRecord(std::move(record));
        } catch (EExcelException& e) {
            // Names the record and offset only when the exception carries none of its own.
            e.SetRecordIfUnknown(id, start); // what the failure did not say itself
            throw;
        }
    } while (id != xlr::EOF_);
    // Set after the loop because Clear at the start would drop it.
    FBOF = std::move(First);
}

void TWorkbookGlobals::FileRecord(std::unique_ptr<TBaseRecord> Record)
{
    // Ignored records are dropped and not kept anywhere.
    if (dynamic_cast<TIgnoreRecord*>(Record.get()))
        return;
    switch (Record->Id()) {
    // A BOF inside the globals substream means the stream is malformed.
    case xlr::BOF: XlsRaise(msg::ErrExcelInvalid);
    case xlr::BOUNDSHEET: FBoundSheets.Add(TakeAs<TBoundSheetRecord>(Record)); return;
    case xlr::NAME: FNames.Add(TakeAs<TNameRecord>(Record)); return;
    case xlr::XF: FXF.Add(std::move(Record)); return;
    case xlr::FONT: FFonts.Add(std::move(Record)); return;
    case xlr::FORMAT: FFormats.Add(TakeAs<TFormatRecord>(Record)); return;
    case xlr::EOF_: FEOF = TakeAs<TEOFRecord>(Record); return;
    // Only the strings are kept; the SST record itself is dropped.
    case xlr::SST: FSST->Load(static_cast<const TSSTRecord&>(*Record)); return;
    case xlr::SUPBOOK: FReferences.AddSupBook(TakeAs<TSupBookRecord>(Record)); return;
    case xlr::EXTERNNAME:
    case xlr::EXTERNNAME2: FReferences.AddExternName(TakeAs<TExternNameRecord>(Record)); return;
    case xlr::EXTERNSHEET: FReferences.AddExternRef(*Record); return;
    // The cases that break are kept in the misc list as well, and the pointer refers to the record
    // stored there.
    case xlr::WINDOW1: FWindow1 = static_cast<TWindow1Record*>(Record.get()); break;
    case xlr::DATEMODE: F1904 = static_cast<T1904Record*>(Record.get()); break;
    case xlr::BOOKBOOL: FBookBool = Record.get(); break;
    case xlr::PRECISION: FPrecision = Record.get(); break;
    case xlr::TEMPLATE: FIsXltTemplate = true; return;
    default: break;
    }
    FMiscRecords.Add(std::move(Record));
}

int TWorkbookGlobals::ActiveSheet() const { return FWindow1 ? FWindow1->ActiveSheet() : 0; }

void TWorkbookGlobals::SetActiveSheet(int Index)
{
    if (FWindow1)
        FWindow1->SetActiveSheet(quint16(Index));
}

quint32 TWorkbookGlobals::GetColorPalette(int Index) const
{
    // A palette of fewer colours than the standard one leaves the rest as
    // they are in the standard one.
    if (FPaletteCache && Index >= 0 && Index < FPaletteCache->GetCount())
        return FPaletteCache->GetColor(Index);
    // An index outside the PALETTE record, or any index when there is no PALETTE record, falls
    // back to the standard palette.
    return StandardPaletteColor(Index);
}

bool TWorkbookGlobals::Is1904() const { return F1904 && F1904->Is1904(); }

} // namespace xls
