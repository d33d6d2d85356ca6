#include "workbook/UXlsSheet.h"

#include "storage/UOle2Impl.h"
#include "cells/UXlsCellRecords.h"
#include "formulas/UXlsFormula.h"
#include "drawing/UXlsEscher.h"
#include "text/UXlsSST.h"
#include "workbook/UXlsWorkbookGlobals.h"
#include "text/XlsMessages.h"

#include <cstring>

namespace xls {

// ---- TSheet ----------------------------------------------------------------

TSheet::TSheet(TWorkbookGlobals* aWorkbookGlobals) : FWorkbookGlobals(aWorkbookGlobals) {}

void TSheet::Clear()
{
    TBaseSection::Clear();
    FWindow2 = nullptr;
    FPageHeader = nullptr;
    FPageFooter = nullptr;
    FPrintGridLines = nullptr;
    FLeftMargin = nullptr;
    FRightMargin = nullptr;
    FTopMargin = nullptr;
    FBottomMargin = nullptr;
    FSetup = nullptr;
    FPrinterDriverSettings = nullptr;
    FWSBool = nullptr;
    FHCenter = nullptr;
    FVCenter = nullptr;
    FZoom = nullptr;
    FGuts = nullptr;
    FPane = nullptr;
    FAutoFilterInfo = nullptr;
    FRefMode = nullptr;
}

void TSheet::CacheSheetRecord(TBaseRecord* Record)
{
    if (!Record)
        return;
    switch (Record->Id()) {
    case xlr::WINDOW2: FWindow2 = static_cast<TWindow2Record*>(Record); break;
    case xlr::SCL: FZoom = static_cast<TSCLRecord*>(Record); break;
    case xlr::FOOTER: FPageFooter = Record; break;
    case xlr::HEADER: FPageHeader = Record; break;
    case xlr::PRINTGRIDLINES: FPrintGridLines = Record; break;
    case xlr::LEFTMARGIN: FLeftMargin = Record; break;
    case xlr::RIGHTMARGIN: FRightMargin = Record; break;
    case xlr::TOPMARGIN: FTopMargin = Record; break;
    case xlr::BOTTOMMARGIN: FBottomMargin = Record; break;
    case xlr::SETUP: FSetup = static_cast<TSetupRecord*>(Record); break;
    case xlr::PLS: FPrinterDriverSettings = Record; break;
    case xlr::WSBOOL: FWSBool = Record; break;
    case xlr::HCENTER: FHCenter = Record; break;
    case xlr::VCENTER: FVCenter = Record; break;
    case xlr::PANE: FPane = Record; break;
    case xlr::GUTS: FGuts = Record; break;
    case xlr::REFMODE: FRefMode = Record; break;
    case xlr::AUTOFILTERINFO: FAutoFilterInfo = Record; break;
    default: break;
    }
}

void TSheet::SetCodeName(std::unique_ptr<TBaseRecord> Record)
{
    FCodeName = TakeAs<TCodeNameRecord>(Record);
}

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

// ---- TWorkSheet ----------------------------------------------------------------

TWorkSheet::TWorkSheet(TWorkbookGlobals* aWorkbookGlobals)
    : TSheet(aWorkbookGlobals),
      FCells(aWorkbookGlobals),
      FDrawing(std::make_unique<TDrawing>(aWorkbookGlobals ? aWorkbookGlobals->DrawingGroup() : nullptr))
{
    FPrintRecords = &FMiscRecords1;
}

TWorkSheet::~TWorkSheet()
{
    // Ranges and cells go before the record lists their references point into.
    FRanges.Clear();
    FCells.Clear();
    FNotes.Clear();
    FDrawing->Clear();
}

void TWorkSheet::Clear()
{
    TSheet::Clear();
    FRanges.Clear();
    FCells.Clear();
    FNotes.Clear();
    FDrawing->Clear();
    FColumns.Clear();
    FHPageBreaks.Clear();
    FVPageBreaks.Clear();
    FHLinks.Clear();
    FMiscRecords1.Clear();
    FMiscRecords2.Clear();
}

namespace {

// The default column width rule while one section loads.
struct DefaultWidthTracker {
    int LastDefColWidth = 8;
    bool StandardWidthApplied = false;

    void DefColWidth(quint16 Width, int& Target)
    {
        if (StandardWidthApplied && Width == 8)
            return;
        LastDefColWidth = Width;
        Target = 293 * Width;
    }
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
        Require();
        return FCell ? quint32(FCell->Column()) * 65536u + FCell->Row()
                     : quint32(FRecord->Column()) * 65536u + FRecord->Row();
    }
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
    void Require() const
    {
        if (!FCell && !FRecord)
            XlsRaise(msg::ErrExcelInvalid);
    }

    TFormulaCell* FCell = nullptr;
    TFormulaRecord* FRecord = nullptr;
};

// Records that a FORMULA record object carries when they follow it.
bool carriedByFormula(quint16 Id)
{
    return Id == xlr::CONTINUE || Id == xlr::ARRAY || Id == xlr::TABLE;
}

} // namespace

void TWorkSheet::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    TBaseRecordList* misc = &FMiscRecords1;
    LastFormula lastFormula;
    DefaultWidthTracker widths;

    std::vector<quint8> body;
    quint16 id = 0;
    do {
        id = RecordHeader.Id;
        if (const int minSize = TCellList::ValueCellMinSize(id)) {
            // Value cells go straight from their bytes into the cell table.
            ReadRecordBody(DataStream, RecordHeader, minSize, body);
            FCells.AddValueCell(id, body.data(), int(body.size()), SST);
            continue;
        }
        if (id == xlr::FORMULA) {
            // A formula cell is kept as its body, unless records that the
            // record object carries come with it.
            if (ReadRecordBodyOnly(DataStream, RecordHeader, TFormulaRecord::TokensOffset, body)
                && carriedByFormula(RecordHeader.Id)) {
                TRecordData data(new quint8[body.size()]);
                std::memcpy(data.get(), body.data(), body.size());
                auto formula = std::make_unique<TFormulaRecord>(id, std::move(data), quint16(body.size()));
                AttachFollowingRecords(DataStream, *formula, RecordHeader);
                lastFormula.Set(formula.get());
                const int row = formula->Row();
                FCells.AddCell(std::move(formula), row);
            } else {
                lastFormula.Set(FCells.AddFormula(body.data(), int(body.size())));
            }
            continue;
        }
        std::unique_ptr<TBaseRecord> record = ReadNextRecord(DataStream, RecordHeader);
        if (id == xlr::WINDOW2)
            misc = &FMiscRecords2;
        CacheSheetRecord(record.get());

        switch (id) {
        case xlr::BOF: XlsRaise(msg::ErrExcelInvalid);
        case xlr::DEFCOLWIDTH:
            widths.DefColWidth(static_cast<TDefColWidthRecord&>(*record).Width(), FDefColWidth);
            break;
        case xlr::STANDARDWIDTH:
            widths.StandardWidth(static_cast<TStandardWidthRecord&>(*record).Width(), FDefColWidth);
            break;
        case xlr::DEFAULTROWHEIGHT: FDefRowHeight = static_cast<TDefRowHeightRecord&>(*record).Height(); break;
        case xlr::LABELSST: static_cast<TLabelSSTRecord&>(*record).AttachToSST(SST); break;
        default: break;
        }

        switch (id) {
        case xlr::BLANK:
        case xlr::NUMBER:
        case xlr::LABEL:
        case xlr::BOOLERR:
        case xlr::RK:
        case xlr::RSTRING:
        case xlr::LABELSST: {
            const int row = static_cast<TCellRecord&>(*record).Row();
            FCells.AddCell(TakeAs<TCellRecord>(record), row);
            continue;
        }
        case xlr::MULRK:
        case xlr::MULBLANK: FCells.AddMultipleCells(static_cast<TMultipleValueRecord&>(*record)); continue;
        case xlr::ROW: FCells.AddRow(TakeAs<TRowRecord>(record)); continue;
        case xlr::DIMENSIONS: SetDimensions(*record); continue;
        case xlr::COLINFO: FColumns.AddRecord(TakeAs<TColInfoRecord>(record)); continue;
        case xlr::MERGEDCELLS: {
            auto merged = std::make_unique<TMergedCells>();
            TMergedCells* entry = merged.get();
            FRanges.Add(std::move(merged));
            entry->LoadFromStream(DataStream, RecordHeader, std::move(record));
            continue;
        }
        case xlr::HORIZONTALPAGEBREAKS: FHPageBreaks.AddRecord(*record); continue;
        case xlr::VERTICALPAGEBREAKS: FVPageBreaks.AddRecord(*record); continue;
        case xlr::HLINK: FHLinks.Add(TakeAs<THLinkRecord>(record)); continue;
        case xlr::CONDFMT: {
            auto condFmt = std::make_unique<TCondFmt>();
            TCondFmt* entry = condFmt.get();
            FRanges.Add(std::move(condFmt));
            entry->LoadFromStream(DataStream, RecordHeader, std::move(record));
            continue;
        }
        case xlr::SHRFMLA: {
            const quint32 key = lastFormula.Key();
            auto shared = TakeAs<TShrFmlaRecord>(record);
            shared->Key = key;
            FCells.CellList().SharedFormulas().Add(std::move(shared));
            continue;
        }
        case xlr::STRING:
            lastFormula.SetText(FCells.CellList(), static_cast<const TStringRecord&>(*record).GetValue());
            continue;
        case xlr::ARRAY: lastFormula.SetArray(FCells.CellList(), TakeAs<TArrayRecord>(record)); continue;
        case xlr::EOF_: FEOF = TakeAs<TEOFRecord>(record); continue;
        case xlr::CODENAME: SetCodeName(std::move(record)); continue;
        case xlr::MSODRAWING: FDrawing->LoadFromStream(DataStream, RecordHeader, std::move(record), SST); continue;
        case xlr::NOTE: FNotes.AddRecord(TakeAs<TNoteRecord>(record)); continue;
        default: break;
        }
        if (dynamic_cast<TIgnoreRecord*>(record.get()))
            continue;
        // Everything else, including the records whose layers come later
        // (drawings, comments, conditional formats, links, page breaks).
        misc->Add(std::move(record));
    } while (id != xlr::EOF_);

    FNotes.FixDwgIds(*FDrawing);
    FCells.CellList().FixFormulas();
    FCells.FixRows();
    FCells.CellList().ShrinkToFit();
    FBOF = std::move(First);
}

int TWorkSheet::PrintOptions() const { return FSetup ? FSetup->PrintOptions() : 0; }

int TWorkSheet::GetRowHeight(int aRow) const
{
    const TRowRecordList& rows = FCells.RowList();
    return rows.HasRow(aRow) ? rows.GetItems(aRow)->Height() : FDefRowHeight;
}

int TWorkSheet::GetRowHeight(int aRow, bool HiddenIsZero) const
{
    const TRowRecordList& rows = FCells.RowList();
    if (!rows.HasRow(aRow))
        return FDefRowHeight;
    const TRowRecord* row = rows.GetItems(aRow);
    if (HiddenIsZero && row->IsHidden())
        return 0;
    return row->Height();
}

int TWorkSheet::GetRowFormat(int aRow) const
{
    const TRowRecordList& rows = FCells.RowList();
    if (!rows.HasRow(aRow) || !rows.GetItems(aRow)->IsFormatted())
        return -1;
    return rows.GetItems(aRow)->XF();
}

int TWorkSheet::GetRowOutlineLevel(int aRow) const
{
    const TRowRecordList& rows = FCells.RowList();
    return rows.HasRow(aRow) ? rows.GetItems(aRow)->Options() & 0x07 : 0;
}

int TWorkSheet::GetColWidth(int aCol)
{
    int index = 0;
    return FColumns.Find(aCol, index) ? FColumns.GetItems(index).Width : FDefColWidth;
}

int TWorkSheet::GetColWidth(int aCol, bool HiddenIsZero)
{
    int index = 0;
    if (!FColumns.Find(aCol, index))
        return FDefColWidth;
    const TColInfo& info = FColumns.GetItems(index);
    return HiddenIsZero && info.IsHidden() ? 0 : info.Width;
}

int TWorkSheet::GetColFormat(int aCol)
{
    int index = 0;
    return FColumns.Find(aCol, index) ? FColumns.GetItems(index).XF : -1;
}

TXlsCellRange TWorkSheet::CellMergedBounds(int aRow, int aCol) const
{
    TXlsCellRange bounds{aCol, aRow, aCol, aRow};
    for (int i = 0; i < FRanges.Count(); ++i)
        if (auto* merged = dynamic_cast<const TMergedCells*>(FRanges.GetItems(i)))
            if (merged->CheckCell(aRow, aCol, bounds))
                break;
    return bounds;
}

// ---- TXlChart ----------------------------------------------------------------

TXlChart::TXlChart(TWorkbookGlobals* aWorkbookGlobals) : TSheet(aWorkbookGlobals)
{
    FPrintRecords = &FChartRecords;
}

TXlChart::~TXlChart() = default;

void TXlChart::Clear()
{
    TSheet::Clear();
    FChartRecords.Clear();
    FRemainingData.reset();
}

void TXlChart::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First,
                              TSST* SST)
{
    Clear();
    LoadChartRecords(DataStream, RecordHeader, SST);
    FBOF = std::move(First);
}

void TXlChart::LoadChartRecords(TOle2File& DataStream, TRecordHeader& RecordHeader, TSST* SST)
{
    // BEGIN opens a level and END closes it; an EOF closes the level it is
    // met in. Closing level 0 ends the section. Kept as a loop with a depth
    // count, so deep nesting cannot exhaust the stack.
    int depth = 0;
    for (;;) {
        const quint16 id = RecordHeader.Id;
        std::unique_ptr<TBaseRecord> record = ReadNextRecord(DataStream, RecordHeader);
        if (depth == 0)
            CacheSheetRecord(record.get());
        if (id == xlr::BOF)
            XlsRaise(msg::ErrExcelInvalid);

        if (id == xlr::LABELSST) {
            static_cast<TLabelSSTRecord&>(*record).AttachToSST(SST);
            FChartRecords.Add(std::move(record));
        } else if (dynamic_cast<TIgnoreRecord*>(record.get())) {
            // dropped
        } else if (id == xlr::DIMENSIONS) {
            SetDimensions(*record);
        } else if (id == xlr::EOF_) {
            FRemainingData = record->TakeContinue();
            FEOF = TakeAs<TEOFRecord>(record);
        } else if (id == xlr::CODENAME) {
            SetCodeName(std::move(record));
        } else {
            FChartRecords.Add(std::move(record));
        }

        if (id == xlr::BEGIN)
            ++depth;
        else if (id == xlr::EOF_ || id == xlr::END) {
            if (depth == 0)
                return;
            --depth;
        }
    }
}

// ---- TXlUnsupportedSheet ----------------------------------------------------------------

TXlUnsupportedSheet::TXlUnsupportedSheet(TWorkbookGlobals* aWorkbookGlobals) : TSheet(aWorkbookGlobals)
{
    FPrintRecords = &FSheetRecords;
}

TXlUnsupportedSheet::~TXlUnsupportedSheet() = default;

void TXlUnsupportedSheet::Clear()
{
    TSheet::Clear();
    FSheetRecords.Clear();
}

void TXlUnsupportedSheet::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader,
                                         std::unique_ptr<TBOFRecord> First, TSST* SST)
{
    Clear();
    quint16 id = 0;
    do {
        id = RecordHeader.Id;
        std::unique_ptr<TBaseRecord> record = ReadNextRecord(DataStream, RecordHeader);
        CacheSheetRecord(record.get());
        if (id == xlr::LABELSST)
            static_cast<TLabelSSTRecord&>(*record).AttachToSST(SST);
        if (id == xlr::BOF)
            XlsRaise(msg::ErrExcelInvalid);
        if (dynamic_cast<TIgnoreRecord*>(record.get()))
            continue;
        if (id == xlr::DIMENSIONS)
            SetDimensions(*record);
        else if (id == xlr::EOF_)
            FEOF = TakeAs<TEOFRecord>(record);
        else if (id == xlr::CODENAME)
            SetCodeName(std::move(record));
        else
            FSheetRecords.Add(std::move(record));
    } while (id != xlr::EOF_);
    FBOF = std::move(First);
}

} // namespace xls
