/*
 * Reads the sheet sections of a workbook stream and answers layout questions about loaded
 * worksheets. Each kind's LoadFromStream clears the sheet, then runs the shared template
 * LoadSectionRecords with a local reader struct. The loop itself handles BOF, DIMENSIONS,
 * CODENAME, EOF and LABELSST binding, while the reader reads some records straight from their
 * bytes, takes the rest and says where the section ends. The worksheet reader fills the cell
 * table, sends ranges, drawings and notes to parts made on demand, and keeps everything else in
 * two lists split at WINDOW2. The chart reader tracks BEGIN/END depth, and the other-kind reader
 * keeps every record. Row, column and merged-range queries then read the loaded parts and fall
 * back to defaults.
 */
#include "workbook/UXlsSheet.h"
#include "workbook/URecordFactory.h"
#include "text/UXlsStringRecords.h"

#include "storage/UOle2Impl.h"
#include "cells/UXlsCellRecords.h"
#include "formulas/UXlsFormula.h"
#include "drawing/UXlsEscher.h"
#include "text/UXlsSST.h"
#include "workbook/UXlsWorkbookGlobals.h"
#include "base/XlsMessages.h"

#include <cstring>

namespace xls {

// ---- TSheet ----------------------------------------------------------------

TSheet::TSheet(TWorkbookGlobals* aWorkbookGlobals)
    : FWorkbookGlobals(aWorkbookGlobals)
{
}

// FWindow2, FSetup and FZoom do not own their records; they point into records filed in lists that
// the derived Clear frees, so they are nulled here first.
void TSheet::Clear()
{
    TBaseSection::Clear();
    FWindow2 = nullptr;
    FSetup = nullptr;
    FZoom = nullptr;
}

// The static casts rely on the record object made for each of these ids being of the class the id
// names; a null record is skipped.
void TSheet::CacheSheetRecord(TBaseRecord* Record)
{
    if (!Record)
        return;
    switch (Record->Id()) {
    case xlr::WINDOW2: FWindow2 = static_cast<TWindow2Record*>(Record); break;
    case xlr::SCL: FZoom = static_cast<TSCLRecord*>(Record); break;
    case xlr::SETUP: FSetup = static_cast<TSetupRecord*>(Record); break;
    default: break;
    }
}

void TSheet::SetCodeName(std::unique_ptr<TBaseRecord> Record) { FCodeName = TakeAs<TCodeNameRecord>(Record); }

// Only the dimensions value is copied; the loop does not move the record, so the DIMENSIONS record
// itself is dropped when its pass ends.
void TSheet::SetDimensions(const TBaseRecord& Record)
{
    FOriginalDimensions = static_cast<const TDimensionsRecord&>(Record).Dim();
}

int TSheet::SheetZoom() const { return FZoom ? FZoom->Zoom() : 100; }

void TSheet::SetSelected(bool Value)
{
    if (FWindow2)
        FWindow2->SetSelected(Value);
}

namespace {

// What one kind of section does inside the shared record loop; the
// defaults suit a section that ends at its EOF.
struct SectionReader {
    // Reads the record at RecordHeader without making its object (true).
    bool ReadInPlace(TOle2File&, TRecordHeader&) { return false; }
    // True when the sheet is to remember the record (CacheSheetRecord).
    bool Caches() const { return true; }
    // Sees the section's EOF before the sheet keeps it.
    void AtEOF(TBaseRecord&) { }
    // True when the section ends after the record.
    bool EndsAfter(quint16 Id) { return Id == xlr::EOF_; }
};

} // namespace

// Reader is the concrete struct, so its own ReadInPlace, Caches, AtEOF and EndsAfter hide
// SectionReader's defaults by name lookup, with no virtual calls; Take has no default, so every
// reader must define it.
template <typename Reader>
void TSheet::LoadSectionRecords(TOle2File& DataStream, TRecordHeader& RecordHeader, TSST* SST, Reader& Section)
{
    // Each pass handles the record whose header RecordHeader holds; reading it leaves RecordHeader
    // on the next record's header, so the loop is left only through EndsAfter or an exception.
    for (;;) {
        const quint16 id = RecordHeader.Id;
        // id and start are captured before anything is read, since RecordHeader then describes the
        // following record; start backs up over the 4-byte header just read, so it is the record's
        // own offset.
        const qint64 start = DataStream.Position() - 4;
        try {
            // A record read in place skips the rest of the pass, EndsAfter included, so a reader
            // must never read an EOF or END in place.
            if (Section.ReadInPlace(DataStream, RecordHeader))
                continue; // no record the loop handles is read in place
            std::unique_ptr<TBaseRecord> record = ReadNextRecord(DataStream, RecordHeader);
            if (Section.Caches())
                CacheSheetRecord(record.get());
            // The check follows the read, so the error's recorded position, start, points at the
            // nested BOF itself.
            if (id == xlr::BOF)
                XlsRaise(msg::ErrExcelInvalid);
            // A LABELSST that reaches this point is bound to SST before the branches below or the
            // reader see it.
            if (id == xlr::LABELSST)
                static_cast<TLabelSSTRecord&>(*record).AttachToSST(SST);

            // After a move only id is used, never record: CODENAME and EOF hand their objects on,
            // and a TIgnoreRecord falls through every branch and is freed at the end of the pass.
            if (id == xlr::DIMENSIONS) {
                SetDimensions(*record);
            } else if (id == xlr::CODENAME) {
                SetCodeName(std::move(record));
            } else if (id == xlr::EOF_) {
                Section.AtEOF(*record);
                FEOF = TakeAs<TEOFRecord>(record);
            } else if (!dynamic_cast<TIgnoreRecord*>(record.get())) {
                Section.Take(DataStream, RecordHeader, id, std::move(record));
            }
            // EndsAfter is asked after the record was handled, so the closing EOF, or a chart's
            // closing END, is already stored or filed.
            if (Section.EndsAfter(id))
                return;
        } catch (EExcelException& e) {
            // SetRecordIfUnknown tags the error with this record's id and offset only if the
            // thrower gave none; the bare throw rethrows the original exception object with its
            // own type.
            e.SetRecordIfUnknown(id, start); // what the failure did not say itself
            throw;
        }
    }
}

// ---- TWorkSheet ----------------------------------------------------------------

TWorkSheet::TWorkSheet(TWorkbookGlobals* aWorkbookGlobals, TDrawingGroup* aDrawingGroup)
    : TSheet(aWorkbookGlobals)
    , FCells(aWorkbookGlobals)
    , FDrawingGroup(aDrawingGroup ? aDrawingGroup
              : aWorkbookGlobals  ? aWorkbookGlobals->DrawingGroup()
                                  : nullptr)
{
}

// FreeParts runs here so the parts go in its order rather than in the reverse of member
// declaration.
TWorkSheet::~TWorkSheet() { FreeParts(); }

// FRare and FDrawing are made only on demand and may be null; the drawing is reset after FRare,
// whose notes refer into it, and the misc records go last.
void TWorkSheet::FreeParts()
{
    // Ranges and cells go before the record lists their references point
    // into, the notes before the drawing they refer into.
    if (FRare)
        FRare->Ranges.Clear();
    FCells.Clear();
    if (FRare)
        FRare->Notes.Clear();
    FRare.reset();
    FDrawing.reset();
    FMisc.reset();
}

// Const, but creates through the mutable FDrawing; the group passed is the one fixed at
// construction, and every later call returns the same drawing.
TDrawing& TWorkSheet::Drawing() const
{
    if (!FDrawing)
        FDrawing = std::make_unique<TDrawing>(FDrawingGroup);
    return *FDrawing;
}

// Like Drawing, this makes the parts on the first call, so a query that must not create them
// checks FRare itself first, as the getters below do.
TWorkSheet::TRareParts& TWorkSheet::Rare() const
{
    if (!FRare)
        FRare = std::make_unique<TRareParts>();
    return *FRare;
}

// A function-local empty list lets the getter return a reference even when no misc record was
// kept; the three getters below use the same pattern.
const TBaseRecordList& TWorkSheet::MiscRecords1() const
{
    static const TBaseRecordList None;
    return FMisc ? FMisc->BeforeWindow2 : None;
}

const TBaseRecordList& TWorkSheet::MiscRecords2() const
{
    static const TBaseRecordList None;
    return FMisc ? FMisc->FromWindow2 : None;
}

const THLinkList& TWorkSheet::HLinks() const
{
    static const THLinkList None;
    return FRare ? FRare->HLinks : None;
}

const TNoteList& TWorkSheet::Notes() const
{
    static const TNoteList None;
    return FRare ? FRare->Notes : None;
}

// The base nulls the cached record pointers before FreeParts frees the records they point into.
void TWorkSheet::Clear()
{
    TSheet::Clear();
    FreeParts();
}

namespace {

// The default column width rule while one section loads.
struct DefaultWidthTracker {
    // 8 stands for no DEFCOLWIDTH seen yet, the same as a DEFCOLWIDTH of 8, so a STANDARDWIDTH
    // alone takes effect.
    int LastDefColWidth = 8;
    bool StandardWidthApplied = false;

    // DEFCOLWIDTH counts characters of 293 units each, as DefaultColWidth does: a width of 12
    // gives 3516. A width of 8 after a STANDARDWIDTH is ignored, so STANDARDWIDTH 2500 then
    // DEFCOLWIDTH 8 leaves 2500, while DEFCOLWIDTH 12 after it still gives 3516.
    void DefColWidth(quint16 Width, int& Target)
    {
        if (StandardWidthApplied && Width == 8)
            return;
        LastDefColWidth = Width;
        Target = 293 * Width;
    }
    // The width is applied as given, only while the last DEFCOLWIDTH was 8 or none was seen:
    // DEFCOLWIDTH 8 then STANDARDWIDTH 2500 gives 2500, but DEFCOLWIDTH 12 then STANDARDWIDTH 2500
    // keeps 3516.
    void StandardWidth(quint16 Width, int& Target)
    {
        if (LastDefColWidth != 8)
            return;
        StandardWidthApplied = true;
        Target = Width;
    }
};

// The formula that the STRING, SHRFMLA and ARRAY records after it belong
// to: a compact cell, or a record kept whole. Any of them before the
// sheet's first formula fails with "Error reading Excel records. File invalid".
class LastFormula {
public:
    // Each Set clears the other pointer, so exactly one of the two names the most recent formula.
    void Set(TFormulaCell* aCell)
    {
        FCell = aCell;
        FRecord = nullptr;
    }
    void Set(TFormulaRecord* aRecord)
    {
        FCell = nullptr;
        FRecord = aRecord;
    }

    // Column * 65536 + row of the cell: the key of its shared formula.
    quint32 Key() const
    {
        // Example: a formula at column 3, row 10 gives 3 * 65536 + 10 = 196618, the key that a
        // following SHRFMLA stores.
        Require();
        return FCell ? quint32(FCell->Column()) * 65536u + FCell->Row()
                     : quint32(FRecord->Column()) * 65536u + FRecord->Row();
    }
    // A STRING record's text goes to the compact cell through the cell list, or directly onto the
    // kept record.
    void SetText(TCellList& Cells, const QString& Text) const
    {
        Require();
        if (FCell)
            Cells.SetFormulaText(*FCell, Text);
        else
            FRecord->SetFormulaValue(Text);
    }
    void SetArray(TCellList& Cells, std::unique_ptr<TArrayRecord> Array) const
    {
        Require();
        if (FCell)
            Cells.SetFormulaArray(*FCell, std::move(Array));
        else
            FRecord->SetArrayRecord(std::move(Array));
    }

private:
    // Both pointers stay null only until the first FORMULA of this load, since each CellReader
    // makes a fresh LastFormula.
    void Require() const
    {
        if (!FCell && !FRecord)
            XlsRaise(msg::ErrExcelInvalid);
    }

    TFormulaCell* FCell = nullptr;
    TFormulaRecord* FRecord = nullptr;
};

// Records that a FORMULA record object carries when they follow it.
bool carriedByFormula(quint16 Id) { return Id == xlr::CONTINUE || Id == xlr::ARRAY || Id == xlr::TABLE; }

} // namespace

// Clear first, so a reload starts from empty cells and parts; FBOF, dropped by Clear, is set again
// at the end.
void TWorkSheet::LoadFromStream(
    TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    struct CellReader : SectionReader {
        TWorkSheet& Sheet;
        TSST* SST;
        // Set at the first WINDOW2 and never reset, so every later misc record goes to
        // FromWindow2.
        bool FromWindow2 = false;
        LastFormula Formula;
        DefaultWidthTracker Widths;
        // One buffer reused for every record read in place, keeping its capacity from record to
        // record.
        std::vector<quint8> Body;

        CellReader(TWorkSheet& aSheet, TSST* aSST)
            : Sheet(aSheet)
            , SST(aSST)
        {
        }

        bool ReadInPlace(TOle2File& DataStream, TRecordHeader& RecordHeader)
        {
            const quint16 id = RecordHeader.Id;
            // A nonzero minimum size marks a value-cell id; the cell is added from its bytes with
            // no record object made.
            if (const int minSize = TCellList::ValueCellMinSize(id)) {
                // Value cells go straight from their bytes into the cell table.
                ReadRecordBody(DataStream, RecordHeader, minSize, Body);
                Sheet.FCells.AddValueCell(id, Body.data(), int(Body.size()), SST);
                return true;
            }
            if (id == xlr::ROW) {
                // A ROW record is kept as its bytes, unless it is longer or
                // continuations come with it (or a STRING, which the record
                // reader refuses after it).
                const bool more = ReadRecordBodyOnly(DataStream, RecordHeader, TRowFields::Size, Body);
                // When more is true, RecordHeader already holds the next record's header, so the
                // record that follows can be checked here.
                const bool follows = more && (RecordHeader.Id == xlr::CONTINUE || RecordHeader.Id == xlr::STRING);
                // Only a body of exactly TRowFields::Size bytes with nothing attached is stored
                // compactly; a longer body, or one followed by CONTINUE or STRING, becomes a full
                // TRowRecord.
                if (Body.size() == TRowFields::Size && !follows) {
                    Sheet.FCells.AddRowBody(Body.data());
                    return true;
                }
                auto row = MakeRecordFromBytes<TRowRecord>(id, Body.data(), Body.size());
                if (more)
                    AttachFollowingRecords(DataStream, *row, RecordHeader);
                Sheet.FCells.AddRow(std::move(row));
                return true;
            }
            // Any other id returns false, and the loop makes a record object for it.
            if (id != xlr::FORMULA)
                return false;
            // A formula cell is kept as its body, unless records that the
            // record object carries come with it.
            if (ReadRecordBodyOnly(DataStream, RecordHeader, TFormulaRecord::TokensOffset, Body)
                && carriedByFormula(RecordHeader.Id)) {
                // A CONTINUE, ARRAY or TABLE right after the formula needs a full TFormulaRecord
                // to attach to; Formula then names that record for any STRING or SHRFMLA that
                // follows.
                auto formula = MakeRecordFromBytes<TFormulaRecord>(id, Body.data(), Body.size());
                AttachFollowingRecords(DataStream, *formula, RecordHeader);
                Formula.Set(formula.get());
                // The row is read before the move, since formula is empty afterwards.
                const int row = formula->Row();
                Sheet.FCells.AddCell(std::move(formula), row);
            } else {
                // Otherwise the body becomes a compact cell, which Formula now names.
                Formula.Set(Sheet.FCells.AddFormula(Body.data(), int(Body.size())));
            }
            return true;
        }

        // Gets each record the loop did not handle itself; cases that return keep or drop the
        // record themselves, and cases that break also file it among the misc records.
        void Take(TOle2File& DataStream, TRecordHeader& RecordHeader, quint16 id, std::unique_ptr<TBaseRecord> record)
        {
            TCells& cells = Sheet.FCells;
            // A range list (merged cells, conditional formats) reads its
            // records that follow once it is filed.
            auto loadRange = [&](auto range) {
                // The raw pointer is taken before the move into Ranges; the range then reads the
                // records that follow, starting with record, and leaves RecordHeader past them.
                auto* entry = range.get();
                Sheet.Rare().Ranges.Add(std::move(range));
                entry->LoadFromStream(DataStream, RecordHeader, std::move(record), RecordFactory());
            };
            switch (id) {
            // The case breaks instead of returning, so WINDOW2 itself is filed, and since the flag
            // is already set it lands in FromWindow2; DEFCOLWIDTH, STANDARDWIDTH and
            // DEFAULTROWHEIGHT are likewise kept after their values are used.
            case xlr::WINDOW2: FromWindow2 = true; break;
            case xlr::DEFCOLWIDTH:
                Widths.DefColWidth(static_cast<TDefColWidthRecord&>(*record).Width(), Sheet.FDefColWidth);
                break;
            case xlr::STANDARDWIDTH:
                Widths.StandardWidth(static_cast<TStandardWidthRecord&>(*record).Width(), Sheet.FDefColWidth);
                break;
            case xlr::DEFAULTROWHEIGHT:
                Sheet.FDefRowHeight = static_cast<TDefRowHeightRecord&>(*record).Height();
                break;
            case xlr::LABEL:
            case xlr::RSTRING: {
                // LABEL and RSTRING cells are kept as full records; the row is read before the
                // record is moved.
                const int row = static_cast<TCellRecord&>(*record).Row();
                cells.AddCell(TakeAs<TCellRecord>(record), row);
                return;
            }
            case xlr::COLINFO: Sheet.Rare().Columns.AddRecord(TakeAs<TColInfoRecord>(record)); return;
            case xlr::MERGEDCELLS: loadRange(std::make_unique<TMergedCells>()); return;
            // The page-break lists get the record by reference; the record object is not kept and
            // is freed when Take returns.
            case xlr::HORIZONTALPAGEBREAKS: Sheet.Rare().HPageBreaks.AddRecord(*record); return;
            case xlr::VERTICALPAGEBREAKS: Sheet.Rare().VPageBreaks.AddRecord(*record); return;
            case xlr::HLINK: Sheet.Rare().HLinks.Add(TakeAs<THLinkRecord>(record)); return;
            case xlr::CONDFMT: loadRange(std::make_unique<TCondFmt>()); return;
            case xlr::SHRFMLA: {
                // Key raises if no FORMULA came earlier in this section; a SHRFMLA after a formula
                // at column 2, row 5 gets key 131077.
                const quint32 key = Formula.Key();
                auto shared = TakeAs<TShrFmlaRecord>(record);
                shared->Key = key;
                cells.CellList().SharedFormulas().Add(std::move(shared));
                return;
            }
            // Only the text is used; the STRING record itself is freed when Take returns.
            case xlr::STRING:
                Formula.SetText(cells.CellList(), static_cast<const TStringRecord&>(*record).GetValue());
                return;
            case xlr::ARRAY: Formula.SetArray(cells.CellList(), TakeAs<TArrayRecord>(record)); return;
            // The drawing is made on first use here, and it reads the records that follow the
            // MSODRAWING itself.
            case xlr::MSODRAWING:
                Sheet.Drawing().LoadFromStream(DataStream, RecordHeader, std::move(record), SST, RecordFactory());
                return;
            case xlr::NOTE: Sheet.Rare().Notes.AddRecord(TakeAs<TNoteRecord>(record)); return;
            default: break;
            }
            // Everything else, including the records whose layers come later
            // (drawings, comments, conditional formats, links, page breaks).
            if (!Sheet.FMisc)
                Sheet.FMisc = std::make_unique<TMiscRecords>();
            (FromWindow2 ? Sheet.FMisc->FromWindow2 : Sheet.FMisc->BeforeWindow2).Add(std::move(record));
        }
    };
    CellReader reader(*this, SST);
    LoadSectionRecords(DataStream, RecordHeader, SST, reader);

    // Drawing() creates a drawing, so it is only called when there are notes to tie to it.
    if (FRare && FRare->Notes.Count() > 0)
        FRare->Notes.FixDwgIds(Drawing());
    // The cell fix-ups run once every record is in; ShrinkToFit comes last, when this load adds no
    // more cells.
    FCells.CellList().FixFormulas();
    FCells.FixRows();
    FCells.CellList().ShrinkToFit();
    if (FRare) {
        // Page breaks are sorted after the load, whatever order their records came in.
        FRare->HPageBreaks.Sort();
        FRare->VPageBreaks.Sort();
    }
    // Stored only now: Clear at the start dropped the old BOF, and if the loop throws, First is
    // freed with the call.
    FBOF = std::move(First);
}

int TWorkSheet::PrintOptions() const { return FSetup ? FSetup->PrintOptions() : 0; }

int TWorkSheet::GetRowHeight(int aRow) const { return GetRowHeight(aRow, false); }

// A row with no entry in the row list takes the sheet's default height, from DEFAULTROWHEIGHT or
// 255; a hidden row reports 0 only when HiddenIsZero is set.
int TWorkSheet::GetRowHeight(int aRow, bool HiddenIsZero) const
{
    const TRowRecordList& rows = FCells.RowList();
    if (!rows.HasRow(aRow))
        return FDefRowHeight;
    const TRowFields row = rows.Fields(aRow);
    if (HiddenIsZero && row.IsHidden())
        return 0;
    return row.Height();
}

// Returns -1 for a row not in the list or not marked as formatted, so a row's XF counts only when
// its formatted flag is set.
int TWorkSheet::GetRowFormat(int aRow) const
{
    const TRowRecordList& rows = FCells.RowList();
    if (!rows.HasRow(aRow))
        return -1;
    const TRowFields row = rows.Fields(aRow);
    return row.IsFormatted() ? row.XF() : -1;
}

int TWorkSheet::GetRowOutlineLevel(int aRow) const
{
    const TRowRecordList& rows = FCells.RowList();
    // The outline level is the low three bits of the row options, 0 to 7; rows not in the list
    // have level 0.
    return rows.HasRow(aRow) ? rows.Fields(aRow).Options() & 0x07 : 0;
}

int TWorkSheet::GetColWidth(int aCol) { return GetColWidth(aCol, false); }

// With no rare parts, or no column entry for aCol, the default width is returned: from DEFCOLWIDTH
// or STANDARDWIDTH, otherwise 2930.
int TWorkSheet::GetColWidth(int aCol, bool HiddenIsZero)
{
    int index = 0;
    if (!FRare || !FRare->Columns.Find(aCol, index))
        return FDefColWidth;
    const TColInfo& info = FRare->Columns.GetItems(index);
    return HiddenIsZero && info.IsHidden() ? 0 : info.Width;
}

int TWorkSheet::GetColFormat(int aCol)
{
    int index = 0;
    return FRare && FRare->Columns.Find(aCol, index) ? FRare->Columns.GetItems(index).XF : -1;
}

// The index is rebuilt whenever the number of range entries differs from the count it was built
// from, so ranges added after a load are seen; the index object itself is reused.
TMergedRangeIndex& TWorkSheet::MergedIndex() const
{
    TRareParts& rare = Rare();
    if (!rare.MergedIndex || rare.MergedIndexEntries != rare.Ranges.Count()) {
        std::vector<TExcelRange> ranges;
        // Only TMergedCells entries feed the index; conditional formats and other range lists in
        // Ranges are skipped.
        for (int i = 0; i < rare.Ranges.Count(); ++i)
            if (auto* merged = dynamic_cast<const TMergedCells*>(rare.Ranges.GetItems(i)))
                for (int k = 0; k < merged->RangeValuesList.Count(); ++k)
                    ranges.push_back(merged->RangeValuesList[k]);
        if (!rare.MergedIndex)
            rare.MergedIndex = std::make_unique<TMergedRangeIndex>();
        rare.MergedIndex->Reset(std::move(ranges));
        rare.MergedIndexEntries = rare.Ranges.Count();
    }
    return *rare.MergedIndex;
}

bool TWorkSheet::RowHasMergedCells(int aRow) const
{
    // FRare is checked first, so the question never creates the rare parts; with no ranges, the
    // index is not built.
    return FRare && FRare->Ranges.Count() > 0 && MergedIndex().CrossesRow(aRow);
}

TXlsCellRange TWorkSheet::CellMergedBounds(int aRow, int aCol) const
{
    TExcelRange found;
    if (FRare && FRare->Ranges.Count() > 0 && MergedIndex().Find(aRow, aCol, found))
        return TXlsCellRange{found.C1, found.R1, found.C2, found.R2};
    // Bounds are column, row, column, row: a cell at row 4, column 2 that lies outside any merged
    // range gives {2, 4, 2, 4}.
    return TXlsCellRange{aCol, aRow, aCol, aRow};
}

// ---- TXlChart ----------------------------------------------------------------

TXlChart::TXlChart(TWorkbookGlobals* aWorkbookGlobals)
    : TSheet(aWorkbookGlobals)
{
}

TXlChart::~TXlChart() = default;

// The base nulls the cached pointers, then the chart records and the data kept after the EOF are
// freed.
void TXlChart::Clear()
{
    TSheet::Clear();
    FChartRecords.Clear();
    FRemainingData.reset();
}

void TXlChart::LoadFromStream(
    TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    // BEGIN opens a level and END closes it; an EOF closes the level it is
    // met in. Closing level 0 ends the section. Kept as a depth count, so
    // deep nesting cannot exhaust the stack. Only the records of level 0 are
    // the sheet's own.
    struct ChartReader : SectionReader {
        TXlChart& Chart;
        // The number of BEGIN levels now open; the section ends when an END or EOF is met at depth
        // 0.
        int Depth = 0;

        explicit ChartReader(TXlChart& aChart)
            : Chart(aChart)
        {
        }
        // Only level-0 WINDOW2, SETUP and SCL records are cached, so those of nested levels do not
        // replace the sheet's own.
        bool Caches() const { return Depth == 0; }
        // Every EOF met, at any depth, passes here and then into FEOF, so the last EOF's
        // continuation and record are what stay.
        void AtEOF(TBaseRecord& Eof) { Chart.FRemainingData = Eof.TakeContinue(); }
        // Records of every level go to FChartRecords in file order.
        void Take(TOle2File&, TRecordHeader&, quint16, std::unique_ptr<TBaseRecord> Record)
        {
            Chart.FChartRecords.Add(std::move(Record));
        }
        // Trace: BEGIN raises the depth to 1, BEGIN to 2, END lowers it to 1, EOF to 0, and an END
        // met at 0 ends the section, already filed by Take.
        bool EndsAfter(quint16 Id)
        {
            if (Id == xlr::BEGIN)
                ++Depth;
            else if (Id == xlr::EOF_ || Id == xlr::END) {
                if (Depth == 0)
                    return true;
                --Depth;
            }
            return false;
        }
    };
    ChartReader reader(*this);
    LoadSectionRecords(DataStream, RecordHeader, SST, reader);
    FBOF = std::move(First);
}

// ---- TXlUnsupportedSheet ----------------------------------------------------------------

TXlUnsupportedSheet::TXlUnsupportedSheet(TWorkbookGlobals* aWorkbookGlobals)
    : TSheet(aWorkbookGlobals)
{
}

TXlUnsupportedSheet::~TXlUnsupportedSheet() = default;

void TXlUnsupportedSheet::Clear()
{
    TSheet::Clear();
    FSheetRecords.Clear();
}

void TXlUnsupportedSheet::LoadFromStream(
    TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    // KeepAll uses the defaults: it caches records and ends at the first EOF, keeping every record
    // the loop does not take itself.
    struct KeepAll : SectionReader {
        TSheetRecordList& Records;
        explicit KeepAll(TSheetRecordList& aRecords)
            : Records(aRecords)
        {
        }
        void Take(TOle2File&, TRecordHeader&, quint16, std::unique_ptr<TBaseRecord> Record)
        {
            Records.Add(std::move(Record));
        }
    };
    KeepAll reader(FSheetRecords);
    LoadSectionRecords(DataStream, RecordHeader, SST, reader);
    FBOF = std::move(First);
}

} // namespace xls
