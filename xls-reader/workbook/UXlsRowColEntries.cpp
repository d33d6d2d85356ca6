/*
 * Builds and serves a worksheet's cell table. Cells are filed row by row as compact 16-byte
 * entries in an arena, and only records whose content does not fit an entry are kept whole. TCells
 * sits in front of TCellList: before each add it reserves room from the row's ROW record, and it
 * tops up missing ROW records through FixRows. Lookups go through FindEntry and
 * TCellRowList::Find, which sorts a row on first use. A compact formula cell becomes a full
 * TFormulaRecord only when GetFormulaRecord asks for it. After loading, FixFormulas links formulas
 * to the SHRFMLA records then listed, and ShrinkToFit may compact the arena.
 */
#include "workbook/UXlsRowColEntries.h"

#include "cells/UXlsCellRecords.h"
#include "formulas/UXlsFormula.h"
#include "formulas/UXlsFormulaParser.h"
#include "records/UXlsOtherRecords.h"
#include "formulas/UXlsReferences.h"
#include "text/UXlsSST.h"
#include "text/UXlsStrings.h"
#include "workbook/UXlsWorkbookGlobals.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace xls {

namespace {

// Largest 0-based row and column indexes that checkRowCol accepts, so 65536 rows and 256 columns.
constexpr int MaxRowIndex = 65535;
constexpr int MaxColIndex = 255;

// Checks the row first, so a call where both are out of range reports the row.
void checkRowCol(int Row, int Col)
{
    if (Row < 0 || Row > MaxRowIndex)
        XlsRaise(XlsFormat(msg::ErrInvalidRow, Row));
    if (Col < 0 || Col > MaxColIndex)
        XlsRaise(XlsFormat(msg::ErrInvalidColumn, Col));
}

// The entry of a BLANK, NUMBER, RK or BOOLERR body (column, format and
// value); false for other ids.
bool valueEntry(quint16 Id, const quint8* Body, TCellEntry& Entry)
{
    // Col and XF are filled before the id is known, even when false comes back: AddValueCell keeps
    // them for LABELSST, whose body has the same row, column and format layout.
    Entry.Col = GetWord(Body, 2);
    Entry.XF = GetWord(Body, 4);
    switch (Id) {
    case xlr::BLANK: Entry.Kind = TCellKind::Blank; return true;
    case xlr::NUMBER:
        Entry.Kind = TCellKind::Number;
        // NUMBER holds 8 bytes from offset 6, hence its 14-byte minimum; RK holds 4 bytes, hence
        // 10.
        Entry.Number = GetDouble(Body, 6);
        return true;
    case xlr::RK:
        Entry.Kind = TCellKind::Number;
        Entry.Number = RKToDouble(GetCardinal(Body, 6));
        return true;
    case xlr::BOOLERR:
        Entry.Kind = TCellKind::BoolErr;
        Entry.Value = Body[6];
        Entry.ErrorFlag = Body[7];
        return true;
    default: return false;
    }
}

} // namespace

// ---- TCellRowList ----------------------------------------------------------------

void TCellRowList::Grow(quint32 Capacity, TCellArena& Arena)
{
    // In-place growth only succeeds for the arena's last block; otherwise the FCount live entries
    // are copied to a new block and the old one is left unused in the arena.
    if (!Arena.Resize(FCells, FCapacity * sizeof(TCellEntry), Capacity * sizeof(TCellEntry))) {
        TCellEntry* cells = Arena.AllocateArray<TCellEntry>(Capacity);
        std::copy(FCells, FCells + FCount, cells);
        FCells = cells;
    }
    FCapacity = Capacity;
}

void TCellRowList::Trim(quint32 Capacity, TCellArena& Arena)
{
    // Never trims below the live count; when the capacity would not shrink, or the arena cannot
    // resize the block, nothing changes.
    Capacity = std::max(Capacity, FCount);
    if (Capacity >= FCapacity || !Arena.Resize(FCells, FCapacity * sizeof(TCellEntry), Capacity * sizeof(TCellEntry)))
        return;
    FCapacity = Capacity;
    // An emptied row drops its pointer, so a later Grow has no cells to copy.
    if (Capacity == 0)
        FCells = nullptr;
}

void TCellRowList::Sort()
{
    if (!Sorted) {
        // Stable, so cells at one column keep file order and the later one stays last. Add clears
        // Sorted when a cell arrives out of column order.
        std::stable_sort(
            FCells, FCells + FCount, [](const TCellEntry& a, const TCellEntry& b) { return a.Col < b.Col; });
        Sorted = true;
    }
}

bool TCellRowList::Find(int aCol, int& Index)
{
    // Taken before Sort; sorting works inside the block and does not move it.
    TCellEntry* const end = FCells + FCount;
    Sort();
    // Two cells at one column: the later in the file wins (some writers put
    // a BLANK first and the value after it). The sort keeps file order.
    // The guess (the cell after the last one found, or that one again) is
    // taken only when it is the last cell at the column.
    const auto lastAt = [this, aCol](quint32 i) {
        return i < FCount && FCells[i].Col == aCol && (i + 1 == FCount || FCells[i + 1].Col != aCol);
    };
    // When FNext is 0, FNext - 1 wraps to the largest quint32 and lastAt rejects it. Example:
    // cells at columns 0, 1 and 2 read left to right hit guess FNext each time; reading column 1
    // twice hits FNext - 1 on the second call.
    for (const quint32 guess : {FNext, FNext - 1}) {
        if (lastAt(guess)) {
            Index = int(guess);
            FNext = guess + 1;
            return true;
        }
    }
    // upper_bound gives the first cell right of aCol, so the cell before it is the last one at
    // aCol, the later one in the file.
    const TCellEntry* it
        = std::upper_bound(FCells, end, aCol, [](int col, const TCellEntry& e) { return col < e.Col; });
    if (it != FCells && (it - 1)->Col == aCol) {
        Index = int(it - FCells) - 1;
        FNext = quint32(Index) + 1;
        return true;
    }
    // On a miss Index is where the column would go, and FNext is left as it was.
    Index = int(it - FCells);
    return false;
}

// ---- TCellList ----------------------------------------------------------------

TCellList::TCellList(TWorkbookGlobals* aGlobals)
    : FGlobals(aGlobals)
{
}

TCellList::~TCellList() { FreeRecords(); }

// Only Record and FormulaRecord entries own a heap record; other entries and formula bodies live
// in arenas freed as a whole.
void TCellList::FreeRecords()
{
    FRows.ForEach([](int, TCellRowList& row) {
        for (int i = 0; i < row.Count(); ++i)
            if (row[i].HoldsRecord())
                delete row[i].Record;
    });
}

void TCellList::Clear()
{
    // Records must be freed while the rows still hold their pointers; resetting FTopRow keeps the
    // next RowForAdd from trimming a row that no longer exists.
    FreeRecords();
    FRows.Clear();
    FTopRow = -1;
    FFormulas.reset();
    FArena.Clear();
}

void TCellList::LeaveTopRow(int aRow)
{
    // Keeps a power of two at or above the count. Example: 5 cells in room for 16 are trimmed to
    // 8, so the row can still grow by doubling if it gets more cells later.
    if (TCellRowList* top = FRows.Find(FTopRow))
        top->Trim(top->IsEmpty() ? 0 : std::bit_ceil(quint32(top->Count())), FArena);
    FTopRow = aRow;
}

void TCellList::ShrinkToFit()
{
    FRows.ShrinkToFit();
    if (FFormulas)
        FFormulas->Extras.shrink_to_fit();
    // The top row is trimmed to its exact count first, so its slack is not counted as used.
    if (TCellRowList* top = FRows.Find(FTopRow))
        top->Trim(quint32(top->Count()), FArena);
    FTopRow = -1;
    size_t used = 0;
    FRows.ForEach([&used](int, const TCellRowList& row) { used += size_t(row.Count()) * sizeof(TCellEntry); });
    const size_t unused = FArena.Used() - used;
    // Compacts only when the waste exceeds an eighth of the live bytes plus 16 KiB. Example: 800
    // KiB live in 900 KiB used leaves 100 KiB unused, under the 116 KiB limit, so nothing moves.
    if (unused <= used / 8 + 16 * 1024)
        return;
    std::vector<TCellArena::TLiveBlock> blocks;
    FRows.ForEach([&blocks](int r, const TCellRowList& row) { blocks.push_back(row.Block(r)); });
    FArena.Compact(blocks);
    // Compact fills each block's Memory with its new address; Moved then sets the row's room to
    // its exact count.
    for (const TCellArena::TLiveBlock& block : blocks)
        FRows.Find(block.Owner)->Moved(block.Memory);
}

size_t TCellList::MemoryBytes() const
{
    return FArena.Reserved() + FRows.MemoryBytes()
        + (FFormulas ? FFormulas->Arena.Reserved() + FFormulas->Extras.capacity() * sizeof(TFormulaExtras) : 0);
}

const TCellRowList& TCellList::Row(int Index) const
{
    // Rows without cells share this empty list, so callers always get a list whose Count is 0.
    static const TCellRowList none;
    const TCellRowList* row = FRows.Find(Index);
    return row ? *row : none;
}

void TCellList::AddRecord(std::unique_ptr<TCellRecord> aRecord, int aRow)
{
    TCellEntry entry;
    // A value record is turned into an entry, and the unique_ptr frees it on return because no
    // entry points to it.
    if (valueEntry(aRecord->Id(), aRecord->Data(), entry)) {
        // the record's class checked its size
    } else if (aRecord->Id() == xlr::LABELSST && static_cast<const TLabelSSTRecord&>(*aRecord).SST) {
        const auto& label = static_cast<const TLabelSSTRecord&>(*aRecord);
        // EntryValue reads every shared-string entry through FSST, so the list keeps the last
        // table it was given.
        FSST = label.SST;
        entry.Col = label.Column();
        entry.XF = label.XF();
        entry.Kind = TCellKind::SharedString;
        entry.SSTEntry = label.pSSTEntry;
    } else {
        // LABEL, RSTRING, FORMULA, and a LABELSST not bound to a table: kept whole.
        entry.Col = aRecord->Column();
        entry.XF = aRecord->XF();
        entry.Kind = aRecord->Id() == xlr::FORMULA ? TCellKind::FormulaRecord : TCellKind::Record;
        entry.Record = aRecord.get();
    }
    // If Add throws while growing, the unique_ptr still owns the record and frees it; ownership
    // passes to the entry only after a successful add.
    RowForAdd(aRow).Add(entry, FArena); // may fail to grow: the record is still ours until here
    if (entry.HoldsRecord())
        aRecord.release();
}

TFormulaCell* TCellList::AddFormula(const quint8* Body, int Size)
{
    if (Size < TFormulaRecord::TokensOffset)
        XlsRaiseInvalidRecord(xlr::FORMULA, TFormulaRecord::TokensOffset, Size);
    // Header and body share one formula-arena allocation, with the body right after the header.
    // The header's size is a multiple of 8, which keeps bodies aligned.
    auto* cell = new (Formulas().Arena.Allocate(sizeof(TFormulaCell) + size_t(Size))) TFormulaCell;
    cell->Size = quint16(Size);
    std::memcpy(cell->Body(), Body, size_t(Size));
    TCellEntry entry;
    entry.Col = cell->Column();
    entry.XF = GetWord(Body, 4);
    entry.Kind = TCellKind::Formula;
    entry.Formula = cell;
    // The row is read from the body itself, not from a caller's argument.
    RowForAdd(cell->Row()).Add(entry, FArena);
    return cell;
}

TCellList::TFormulaParts& TCellList::Formulas()
{
    if (!FFormulas)
        FFormulas = std::make_unique<TFormulaParts>();
    return *FFormulas;
}

TCellList::TFormulaExtras& TCellList::Extras(TFormulaCell& Cell)
{
    std::vector<TFormulaExtras>& extras = Formulas().Extras;
    // Extra is 1-based, so 0 means no extras. The first cell given extras gets Extra 1 and slot 0.
    // The returned reference can be invalidated by a later emplace_back.
    if (Cell.Extra == 0) {
        extras.emplace_back();
        Cell.Extra = quint32(extras.size());
    }
    return extras[Cell.Extra - 1];
}

void TCellList::SetFormulaText(TFormulaCell& Cell, const QString& Text)
{
    TFormulaExtras& extras = Extras(Cell);
    extras.HasText = true;
    extras.Text = Text;
}

void TCellList::SetFormulaArray(TFormulaCell& Cell, std::unique_ptr<TArrayRecord> Array)
{
    Extras(Cell).Array = std::move(Array);
}

QVariant TCellList::FormulaValue(const TFormulaCell& Cell) const
{
    // A STRING record's text takes precedence over the cached result in the body. A nonzero Extra
    // implies FFormulas exists.
    if (Cell.Extra && FFormulas->Extras[Cell.Extra - 1].HasText)
        return FFormulas->Extras[Cell.Extra - 1].Text;
    return FormulaResult(Cell.Body());
}

int TCellList::ValueCellMinSize(quint16 Id)
{
    switch (Id) {
    // Each minimum is the 6-byte row, column and format header plus the value: 8 bytes for NUMBER,
    // 4 for RK and the SST index, and 2 for BOOLERR. MULRK and MULBLANK need only row and first
    // column.
    case xlr::BLANK: return 6;
    case xlr::NUMBER: return 14;
    case xlr::RK: return 10;
    case xlr::BOOLERR: return 8;
    case xlr::LABELSST: return 10;
    case xlr::MULRK:
    case xlr::MULBLANK: return 4;
    default: return 0;
    }
}

void TCellList::AddValueCell(quint16 Id, const quint8* Body, int Size, TSST* SST)
{
    if (Size < ValueCellMinSize(Id) || ValueCellMinSize(Id) == 0)
        XlsRaiseInvalidRecord(Id, ValueCellMinSize(Id), Size);
    if (Id == xlr::MULRK || Id == xlr::MULBLANK) {
        AddMultipleFromBytes(Id, Body, Size, 0);
        return;
    }
    TCellEntry entry;
    // Here valueEntry fails only for LABELSST, the one id left after the size check. Col and XF
    // already come from its body.
    if (!valueEntry(Id, Body, entry)) { // LABELSST
        const quint32 index = GetCardinal(Body, 6);
        // The index must name an entry of the table given, or the file is rejected.
        if (!SST || index >= quint32(SST->Count()))
            XlsRaise(msg::ErrExcelInvalid);
        FSST = SST;
        entry.Kind = TCellKind::SharedString;
        entry.SSTEntry = SST->FileItem(int(index));
    }
    RowForAdd(GetWord(Body, 0)).Add(entry, FArena);
}

int TCellList::AddMultipleFromBytes(quint16 Id, const quint8* Body, int Size, int Index)
{
    // MULRK: row, first column, 6 bytes (format, RK) per cell, last column.
    // MULBLANK: row, first column, 2 bytes (format) per cell, last column.
    const bool rk = Id == xlr::MULRK;
    const int step = rk ? 6 : 2;
    // Takes off the 4-byte header, the trailing last-column word and one cell, then rounds up.
    // Example: an 18-byte MULRK with two cells gives (18 - 10 + 5) / 6 = 2; a 10-byte MULBLANK
    // gives (10 - 6 + 1) / 2 = 2. A body too short for one cell gives 0.
    const int count = std::max(0, (Size - (rk ? 10 : 6) + step - 1) / step);
    // Returns before RowForAdd, so a body with no cells left to file does not create a row.
    if (Index >= count)
        return count;
    const int firstColumn = GetWord(Body, 2);
    TCellRowList& row = RowForAdd(GetWord(Body, 0));
    for (int k = Index; k < count; ++k) {
        TCellEntry entry;
        // MULBLANK entries keep the default Blank kind and only get their format.
        entry.Col = quint16(firstColumn + k);
        entry.XF = GetWord(Body, 4 + step * k);
        if (rk) {
            entry.Kind = TCellKind::Number;
            entry.Number = RKToDouble(GetCardinal(Body, 6 + step * k));
        }
        row.Add(entry, FArena);
    }
    return count;
}

void TCellList::AddMultipleCells(TMultipleValueRecord& aRecord)
{
    // CurrentCol becomes the full count, so calling again for the same record adds nothing.
    aRecord.CurrentCol = AddMultipleFromBytes(aRecord.Id(), aRecord.Data(), aRecord.DataSize(), aRecord.CurrentCol);
}

TCellEntry* TCellList::FindEntry(int Row, int Col)
{
    // Range checks come before the lookup, so an out-of-range cell raises instead of returning
    // null. The method is non-const because Find may sort the row and moves its guess.
    checkRowCol(Row, Col);
    TCellRowList* row = FRows.Find(Row);
    int index = 0;
    if (!row || !row->Find(Col, index))
        return nullptr;
    return &(*row)[index];
}

QVariant TCellList::EntryValue(const TCellEntry& Entry, TRTFRunList* RTFRuns) const
{
    switch (Entry.Kind) {
    case TCellKind::Blank: return QVariant();
    case TCellKind::Number: return Entry.Number;
    case TCellKind::BoolErr: return BoolErrValue(Entry.Value, Entry.ErrorFlag);
    case TCellKind::SharedString:
        if (RTFRuns) {
            TRichString rich = FSST->EntryRichString(Entry.SSTEntry);
            *RTFRuns = std::move(rich.RTFRuns);
            return rich.Value;
        }
        return FSST->EntryText(Entry.SSTEntry);
    case TCellKind::Record:
        // RSTRING records and LABELSST records not bound to a table give their runs. Other records
        // leave RTFRuns as the caller passed it.
        if (RTFRuns) {
            if (auto* rich = dynamic_cast<const TRStringRecord*>(Entry.Record)) {
                TRichString value = rich->AsRichString();
                *RTFRuns = std::move(value.RTFRuns);
                return value.Value;
            }
            if (auto* label = dynamic_cast<const TLabelSSTRecord*>(Entry.Record)) {
                TRichString value = label->AsRichString();
                *RTFRuns = std::move(value.RTFRuns);
                return value.Value;
            }
        }
        return Entry.Record->GetValue();
    case TCellKind::Formula: return FormulaValue(*Entry.Formula);
    case TCellKind::FormulaRecord: return Entry.Record->GetValue();
    }
    return QVariant();
}

TXlsCellValue TCellList::GetValueX2(int Row, int Col, TRTFRunList* RTFRuns)
{
    // Cleared first so a cell without runs, or no cell at all, leaves no runs from an earlier
    // call.
    if (RTFRuns)
        RTFRuns->clear();
    const TCellEntry* entry = FindEntry(Row, Col);
    if (!entry)
        return TXlsCellValue{};
    return TXlsCellValue{EntryValue(*entry, RTFRuns), entry->XF, entry->IsFormula()};
}

TXlsCellValue TCellList::GetValue(int Row, int Col) { return GetValueX2(Row, Col, nullptr); }

void TCellList::GetRowValues(int Row, int FirstCol, int LastCol, std::vector<TXlsCellValue>& Values)
{
    // Returns before the range checks, so an invalid row with LastCol < FirstCol raises nothing.
    if (LastCol < FirstCol) {
        Values.clear();
        return;
    }
    checkRowCol(Row, FirstCol);
    checkRowCol(Row, LastCol);
    // The values of the row read before are replaced one by one, not
    // dropped and made again.
    Values.resize(std::size_t(LastCol - FirstCol + 1));
    int next = FirstCol; // the first column not yet given a value
    // Resets only slots that do not already hold the empty value, so a reused vector is not
    // reassigned. Example: columns 2..5 with cells at 3 and 5 empty column 2 and then column 4;
    // the final call does nothing.
    const auto emptyUpTo = [&](int Col) {
        for (; next < Col; ++next) {
            TXlsCellValue& value = Values[std::size_t(next - FirstCol)];
            if (value.XF != -1 || value.IsFormula || value.Value.isValid())
                value = TXlsCellValue{};
        }
    };
    if (TCellRowList* row = FRows.Find(Row)) {
        row->Sort();
        // Of two cells at one column the later one is met last and stays.
        for (int i = 0; i < row->Count(); ++i) {
            const TCellEntry& entry = (*row)[i];
            if (entry.Col < FirstCol)
                continue;
            if (entry.Col > LastCol)
                break;
            // For a second cell at the same column, next is already past it, so nothing is emptied
            // and the slot is overwritten.
            emptyUpTo(entry.Col);
            TXlsCellValue& value = Values[std::size_t(entry.Col - FirstCol)];
            if (entry.Kind == TCellKind::Number)
                value.Value.setValue(entry.Number); // in place where the cell before held a number too
            else
                value.Value = EntryValue(entry, nullptr);
            value.XF = entry.XF;
            value.IsFormula = entry.IsFormula();
            next = entry.Col + 1;
        }
    }
    emptyUpTo(LastCol + 1);
}

TFormulaRecord* TCellList::GetFormulaRecord(int Row, int Col)
{
    TCellEntry* entry = FindEntry(Row, Col);
    if (entry && entry->Kind == TCellKind::Formula) {
        const TFormulaCell& cell = *entry->Formula;
        // The compact body stays in the formula arena; the record is built from a copy of its
        // bytes.
        auto record = MakeRecordFromBytes<TFormulaRecord>(xlr::FORMULA, cell.Body(), cell.Size);
        if (cell.Shared) {
            std::vector<quint8> scratch;
            record->LinkShared(cell.Shared, scratch);
        }
        if (cell.Extra) {
            TFormulaExtras& extras = FFormulas->Extras[cell.Extra - 1];
            if (extras.HasText)
                record->SetFormulaValue(extras.Text);
            // The ARRAY record moves into the new record, leaving the extras without it; the text
            // is kept.
            if (extras.Array)
                record->SetArrayRecord(std::move(extras.Array));
        }
        // From here the entry owns the record (freed by FreeRecords), and later calls return the
        // same object.
        entry->Kind = TCellKind::FormulaRecord;
        entry->Record = record.release();
    }
    if (!entry || entry->Kind != TCellKind::FormulaRecord)
        return nullptr;
    return static_cast<TFormulaRecord*>(entry->Record);
}

QString TCellList::GetFormula(int Row, int Col)
{
    const TCellEntry* entry = FindEntry(Row, Col);
    const quint8* body = nullptr;
    int size = 0;
    const TShrFmlaRecord* shared = nullptr;
    if (entry && entry->Kind == TCellKind::Formula) {
        body = entry->Formula->Body();
        size = entry->Formula->Size;
        shared = entry->Formula->Shared;
    } else if (entry && entry->Kind == TCellKind::FormulaRecord) {
        const auto* record = static_cast<const TFormulaRecord*>(entry->Record);
        body = record->Data();
        size = record->DataSize();
        shared = record->SharedFormula();
    } else {
        return QString();
    }
    // Read where the bytes are, without a copy: a linked cell's text is its
    // shared formula's, with the references moved for the cell. The lookups the text makes (names, array and table formulas) may
    // make a record for a compact cell, which keeps its body where it is.
    if (shared)
        return shared->Text(*this, GetWord(body, 0), GetWord(body, 2));
    return TokensToFormulaText(body, size, TFormulaRecord::TokensOffset, *this);
}

template <typename T>
const T& TCellList::LinkedRecord(int Row, int Col, quint8 TokenId, T* (TFormulaRecord::*Get)() const)
{
    // Unlike checkRowCol, rows are limited to Count, so a row past the last row holding cells
    // raises invalid row.
    if (Row < 0 || Row >= Count())
        XlsRaise(XlsFormat(msg::ErrInvalidRow, Row));
    if (Col < 0 || Col > MaxColIndex)
        XlsRaise(XlsFormat(msg::ErrInvalidColumn, Col));
    // Converts a compact formula cell at that position into a record as a side effect.
    const TFormulaRecord* formula = GetFormulaRecord(Row, Col);
    if (!formula)
        XlsRaise(msg::ErrShrFmlaNotFound);
    const T* linked = (formula->*Get)();
    // TokenId serves only in the message of this failure.
    if (!linked)
        XlsRaise(XlsFormat(msg::ErrFormulaNotSupported, Row, Col, unsigned(TokenId)), TXlsErrorKind::Unsupported);
    return *linked;
}

const TArrayRecord& TCellList::ArrayFormula(int Row, int Col)
{
    return LinkedRecord<TArrayRecord>(Row, Col, 1, &TFormulaRecord::ArrayRecord);
}

const TTableRecord& TCellList::TableFormula(int Row, int Col)
{
    return LinkedRecord<TTableRecord>(Row, Col, 2, &TFormulaRecord::TableRecord);
}

QString TCellList::GetName(int ExternSheet, int NameId) const
{
    return FGlobals->References().GetName(ExternSheet, NameId, *FGlobals);
}

QString TCellList::GetSheetName(int SheetNumber) const
{
    return FGlobals->References().GetSheetName(SheetNumber, *FGlobals);
}

void TCellList::FixFormulas()
{
    // No shared formulas means no cell can link, so the walk over all rows is skipped.
    if (!FFormulas || FFormulas->SharedFormulas.Count() == 0)
        return;
    TShrFmlaRecordList& ShrFmlas = FFormulas->SharedFormulas;
    // One scratch buffer is reused for every cell's check.
    std::vector<quint8> scratch;
    FRows.ForEach([&ShrFmlas, &scratch](int, TCellRowList& row) {
        for (int i = 0; i < row.Count(); ++i) {
            const TCellEntry& entry = row[i];
            quint32 key = 0;
            int index = 0;
            if (entry.Kind == TCellKind::Formula) {
                TFormulaCell& cell = *entry.Formula;
                if (FormulaIsExp(cell.Body(), cell.Size, key) && ShrFmlas.Find(key, index)) {
                    // Checked now as the record would be; a shared formula
                    // whose tokens cannot be stepped over is not linked.
                    const TShrFmlaRecord* shared = ShrFmlas.GetItems(index);
                    // A failed Expands resets Shared to null, so GetFormula falls back to the
                    // cell's own tokens.
                    cell.Shared = shared->Expands(cell.Body(), scratch) ? shared : nullptr;
                }
            } else if (entry.Kind == TCellKind::FormulaRecord) {
                auto* formula = static_cast<TFormulaRecord*>(entry.Record);
                if (formula->IsExp(key) && ShrFmlas.Find(key, index))
                    formula->LinkShared(ShrFmlas.GetItems(index), scratch);
            }
        }
    });
}

// ---- TCells ----------------------------------------------------------------

TCells::TCells(TWorkbookGlobals* aGlobals)
    : FCellList(aGlobals)
{
}

void TCells::PrepareRow(int aRow)
{
    // A new row takes the width its ROW record gives as a first capacity,
    // so that rows are not grown step by step; what it does not fill goes
    // back when cells go to another row.
    TCellRowList& row = FCellList.RowForAdd(aRow);
    // Only an empty row gets a first capacity; a row that already holds cells grows by doubling in
    // Add.
    if (!row.IsEmpty())
        return;
    if (FRowList.HasRow(aRow)) {
        const TRowFields fields = FRowList.Fields(aRow);
        // The span comes from the row's ROW record, clamped to 1..256. Example: MinCol 0 and
        // MaxCol 10 reserve 10 entries.
        row.Reserve(std::clamp(int(fields.MaxCol()) - int(fields.MinCol()), 1, 256), FCellList.Arena());
    }
}

TFormulaCell* TCells::AddFormula(const quint8* Body, int Size)
{
    // A body too short to hold its row skips PrepareRow; FCellList.AddFormula then raises the size
    // error.
    if (Size >= TFormulaRecord::TokensOffset)
        PrepareRow(GetWord(Body, 0));
    return FCellList.AddFormula(Body, Size);
}

void TCells::AddCell(std::unique_ptr<TCellRecord> aRecord, int aRow)
{
    PrepareRow(aRow);
    FCellList.AddRecord(std::move(aRecord), aRow);
}

void TCells::AddValueCell(quint16 Id, const quint8* Body, int Size, TSST* SST)
{
    const int minSize = TCellList::ValueCellMinSize(Id);
    if (minSize == 0 || Size < minSize)
        XlsRaiseInvalidRecord(Id, minSize, Size);
    // These sizes give AddMultipleFromBytes a count of 0, for example (10 - 10 + 5) / 6 = 0.
    // Returning here keeps PrepareRow from making an empty row.
    if ((Id == xlr::MULRK && Size <= 10) || (Id == xlr::MULBLANK && Size <= 6))
        return; // no cell: the row is not reached
    PrepareRow(GetWord(Body, 0));
    FCellList.AddValueCell(Id, Body, Size, SST);
}

void TCells::AddMultipleCells(TMultipleValueRecord& aRecord)
{
    if (aRecord.Eof())
        return; // no cell: the row is not reached
    PrepareRow(aRecord.Row());
    FCellList.AddMultipleCells(aRecord);
}

void TCells::AddRow(std::unique_ptr<TRowRecord> aRecord) { FRowList.AddRecord(std::move(aRecord)); }

void TCells::AddRowBody(const quint8* Body) { FRowList.AddBody(Body); }

void TCells::FixRows()
{
    // A row list at least as long as the cell list is left alone.
    if (FRowList.Count() >= FCellList.Count())
        return;
    FCellList.ForEachRow([this](int i, const TCellRowList& row) {
        if (row.Count() > 0 && !FRowList.HasRow(i))
            FRowList.AddRow(quint16(i));
    });
    // Makes sure a ROW record exists for the last counted row, so the row list covers every row of
    // the cell list.
    const int last = FCellList.Count() - 1;
    if (!FRowList.HasRow(last))
        FRowList.AddRow(quint16(last));
}

void TCells::Clear()
{
    // Rows first, then cells, whose Clear frees the records they own.
    FRowList.Clear();
    FCellList.Clear();
}

} // namespace xls
