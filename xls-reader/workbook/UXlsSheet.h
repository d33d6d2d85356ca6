#pragma once

// Sheet sections: worksheets with their cells, columns, ranges and other
// records; chart sheets; and sheets of other kinds kept as read.

#include "text/UXlMessages.h"
#include "records/UXlsBaseRecordLists.h"
#include "cells/UMergedRangeIndex.h"
#include "cells/UXlsColInfo.h"
#include "cells/UXlsRangeRecords.h"
#include "workbook/UXlsRowColEntries.h"
#include "workbook/UXlsSections.h"
#include "records/UXlsChart.h"
#include "records/UXlsHyperLink.h"
#include "records/UXlsPageBreaks.h"
#include "drawing/UXlsClientData.h"
#include "drawing/UXlsNotes.h"

#include <memory>

namespace xls {

class TWorkbookGlobals;
class TWorkSheet;
class TCodeNameRecord;
class TDrawing;
class TDrawingGroup;

// A sheet section: the records it keeps references to and the queries
// common to every kind.
class TSheet : public TBaseSection {
public:
    explicit TSheet(TWorkbookGlobals* aWorkbookGlobals);

    void Clear() override;

    // The zoom in percent: from the SCL record, 100 without one.
    int SheetZoom() const;
    // Sets or clears the WINDOW2 selection bits; nothing without WINDOW2.
    void SetSelected(bool Value);

    TWindow2Record* Window2() const { return FWindow2; }
    TSetupRecord* Setup() const { return FSetup; }
    TCodeNameRecord* CodeName() const { return FCodeName.get(); }
    const TDimensionsRec& OriginalDimensions() const { return FOriginalDimensions; }
    // The section as a worksheet, or null for the other kinds (asked for
    // every cell read, so no dynamic cast).
    virtual TWorkSheet* AsWorkSheet() { return nullptr; }

protected:
    // Remembers a WINDOW2, SETUP or SCL record (the last one of a kind
    // wins); the record stays in the list it is filed in.
    void CacheSheetRecord(TBaseRecord* Record);
    void SetCodeName(std::unique_ptr<TBaseRecord> Record);
    void SetDimensions(const TBaseRecord& Record);
    // The record loop of every kind of section, from RecordHeader to the
    // section's end: a BOF inside fails with "Error reading Excel records.
    // File invalid"; DIMENSIONS, CODENAME and EOF are taken here, a LABELSST
    // is bound to SST and the records the reader drops are dropped. Section
    // reads records in place, takes the others and says where the section
    // ends (see SectionReader).
    template <typename Reader>
    void LoadSectionRecords(TOle2File& DataStream, TRecordHeader& RecordHeader, TSST* SST, Reader& Section);

    TWorkbookGlobals* FWorkbookGlobals;
    // Only the records something asks for are remembered: a sheet of a
    // workbook with very many sheets costs little more than its records.
    TWindow2Record* FWindow2 = nullptr;
    TSetupRecord* FSetup = nullptr;
    TSCLRecord* FZoom = nullptr;
    std::unique_ptr<TCodeNameRecord> FCodeName;
    TDimensionsRec FOriginalDimensions;
};

class TWorkSheet : public TSheet {
public:
    static constexpr int DefaultRowHeight = 255;
    static constexpr int DefaultColWidth = 2930; // 10 characters of 293

    // The sheet's drawing refers to aDrawingGroup's pictures; without one,
    // to those of the globals' present group.
    explicit TWorkSheet(TWorkbookGlobals* aWorkbookGlobals, TDrawingGroup* aDrawingGroup = nullptr);
    ~TWorkSheet() override;

    void Clear() override;
    void LoadFromStream(
        TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST) override;
    TWorkSheet* AsWorkSheet() override { return this; }

    TCells& Cells() { return FCells; }
    const TCells& Cells() const { return FCells; }
    TColInfoList& Columns() { return Rare().Columns; }
    TRangeList& Ranges() { return Rare().Ranges; }
    // The other records before WINDOW2, and from WINDOW2 on.
    const TBaseRecordList& MiscRecords1() const;
    const TBaseRecordList& MiscRecords2() const;

    // The SETUP record's option word; 0 without one.
    int PrintOptions() const;
    int DefRowHeight() const { return FDefRowHeight; }
    int DefColWidth() const { return FDefColWidth; }

    // Rows and columns from 0.
    int GetRowHeight(int aRow) const;
    int GetRowHeight(int aRow, bool HiddenIsZero) const;
    int GetRowFormat(int aRow) const;
    int GetRowOutlineLevel(int aRow) const;
    int GetColWidth(int aCol);
    int GetColWidth(int aCol, bool HiddenIsZero);
    int GetColFormat(int aCol);
    // The merged range that holds the cell, else the cell itself.
    TXlsCellRange CellMergedBounds(int aRow, int aCol) const;
    // Whether any merged range crosses the row.
    bool RowHasMergedCells(int aRow) const;
    THPageBreakList& HPageBreaks() { return Rare().HPageBreaks; }
    TVPageBreakList& VPageBreaks() { return Rare().VPageBreaks; }
    const THLinkList& HLinks() const;

    // Cell comments by row, and the sheet's drawing (pictures, comment boxes).
    const TNoteList& Notes() const;
    // Made on the first call (most sheets have none).
    TDrawing& Drawing() const;

private:
    // Made with the first record kept there (the other parts refer into it).
    struct TMiscRecords {
        TBaseRecordList BeforeWindow2;
        TBaseRecordList FromWindow2;
    };
    std::unique_ptr<TMiscRecords> FMisc;
    TCells FCells;
    // What most sheets of a workbook of many sheets lack, made on first use.
    struct TRareParts {
        TColInfoList Columns;
        TRangeList Ranges;
        std::unique_ptr<TMergedRangeIndex> MergedIndex; // made on the first question after a load
        int MergedIndexEntries = -1;                    // range entries it was built from; -1: not built
        THPageBreakList HPageBreaks;
        TVPageBreakList VPageBreaks;
        THLinkList HLinks;
        TNoteList Notes; // refers into the drawing
    };
    TRareParts& Rare() const;
    TMergedRangeIndex& MergedIndex() const;
    // Frees the cells and every part, in the order their references need.
    void FreeParts();
    TDrawingGroup* FDrawingGroup; // the workbook's, which the sheet's drawing refers to
    mutable std::unique_ptr<TDrawing> FDrawing;
    mutable std::unique_ptr<TRareParts> FRare; // its notes refer into the drawing: goes first
    int FDefRowHeight = DefaultRowHeight;
    int FDefColWidth = DefaultColWidth;
};

class TXlChart : public TSheet, public TEmbeddedChart {
public:
    explicit TXlChart(TWorkbookGlobals* aWorkbookGlobals);
    ~TXlChart() override;

    void Clear() override;
    void LoadFromStream(
        TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST) override;

    const TChartRecordList& ChartRecords() const { return FChartRecords; }
    // The CONTINUE records that followed the chart's EOF.
    TContinueRecord* RemainingData() const { return FRemainingData.get(); }
    std::unique_ptr<TContinueRecord> TakeRemainingData() override { return std::move(FRemainingData); }

private:
    TChartRecordList FChartRecords;
    std::unique_ptr<TContinueRecord> FRemainingData;
};

// The records of a sheet of another kind, in file order.
class TSheetRecordList : public TBaseRecordList { };

class TXlUnsupportedSheet : public TSheet {
public:
    explicit TXlUnsupportedSheet(TWorkbookGlobals* aWorkbookGlobals);
    ~TXlUnsupportedSheet() override;

    void Clear() override;
    void LoadFromStream(
        TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBOFRecord> First, TSST* SST) override;

    const TSheetRecordList& SheetRecords() const { return FSheetRecords; }

private:
    TSheetRecordList FSheetRecords;
};

} // namespace xls
