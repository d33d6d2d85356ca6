#pragma once

// The cell table of a worksheet: its ROW records and, row by row, its cells.
//
// Cells are kept compactly: every value cell (BLANK, NUMBER, RK, BOOLERR,
// LABELSST, and the cells of MULRK and MULBLANK) becomes a 16-byte entry
// holding its column, format index and value; the records whose content
// does not fit an entry (FORMULA, LABEL, RSTRING) are kept whole and the
// entry points to them. A row keeps its entries in file order until its
// first lookup sorts them by column. This keeps a sheet in memory at about
// the size of its records in the file.

#include "cells/URowPages.h"
#include "text/UXlMessages.h"
#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"

#include <QVariant>
#include <memory>
#include <vector>

namespace xls {

class TSST;
class TWorkbookGlobals;
class TFormulaRecord;
class TArrayRecord;
class TTableRecord;
class TRowRecord;
class TMultipleValueRecord;
class TShrFmlaRecordList;

enum class TCellKind : quint8 {
    Blank,
    Number,       // NUMBER, RK and the cells of MULRK
    BoolErr,      // Value and ErrorFlag as stored
    SharedString, // SSTEntry: the string's entry in the shared string table
    Record,       // LABEL, RSTRING: Record holds the cell
    Formula,      // Record holds the TFormulaRecord
};

struct TCellEntry {
    quint16 Col = 0;
    quint16 XF = 0;
    TCellKind Kind = TCellKind::Blank;
    quint8 Value = 0;
    quint8 ErrorFlag = 0;
    union {
        double Number;
        quint32 SSTEntry;
        TCellRecord* Record; // owned by the cell list, which frees it
    };
    TCellEntry() : Number(0) {}
};
static_assert(sizeof(TCellEntry) == 16);

// The cells of one row.
class TCellRowList {
public:
    int Count() const { return int(FCells.size()); }
    const TCellEntry& operator[](int Index) const { return FCells[size_t(Index)]; }
    void Add(const TCellEntry& Entry);
    // Binary search by column (sorting first when needed).
    bool Find(int aCol, int& Index);
    void ShrinkToFit() { FCells.shrink_to_fit(); }
    void Reserve(int Count) { FCells.reserve(size_t(Count)); }
    bool IsEmpty() const { return FCells.empty(); }
    bool Sorted = true;

private:
    std::vector<TCellEntry> FCells;
};

class TCellList {
public:
    TCellList(TWorkbookGlobals* aGlobals);
    ~TCellList();
    TCellList(const TCellList&) = delete;
    TCellList& operator=(const TCellList&) = delete;

    // Number of rows: 1 + the highest row that holds a cell.
    int Count() const { return FRows.Count(); }
    // The row's list, made when the row is new.
    TCellRowList& RowForAdd(int aRow) { return FRows.At(aRow); }
    // The row's cells (none for a row without cells).
    const TCellRowList& Row(int Index) const;
    // Calls Visit(row, cells) for every row that may hold cells, in order.
    template <typename F> void ForEachRow(F Visit) const { FRows.ForEach(Visit); }

    // Files one cell record under its row (a LABELSST must be bound to its
    // shared string table first).
    void AddRecord(std::unique_ptr<TCellRecord> aRecord, int aRow);
    // Files each cell of a MULRK or MULBLANK record.
    void AddMultipleCells(TMultipleValueRecord& aRecord);
    // Files the cell (or cells) of a BLANK, NUMBER, RK, BOOLERR, LABELSST,
    // MULRK or MULBLANK body straight from its bytes, Size checked against
    // ValueCellMinSize. A LABELSST index beyond SST fails with "Error
    // reading Excel records. File invalid".
    void AddValueCell(quint16 Id, const quint8* Body, int Size, TSST* SST);
    // The body a value cell needs; 0 for ids that are no value cell.
    static int ValueCellMinSize(quint16 Id);

    // The cell at (Row, Col), counted from 0; "Invalid Row (%d)" or "Invalid
    // Column (%d)" outside 0..65535 and 0..255. No cell: Empty with XF -1.
    TXlsCellValue GetValue(int Row, int Col);
    TXlsCellValue GetValueX2(int Row, int Col, TRTFRunList* RTFRuns);
    // The FORMULA record at the cell, or none (same checks).
    TFormulaRecord* GetFormulaRecord(int Row, int Col);

    // The formula text of the cell (same checks); empty when it holds no
    // formula. Raises the formula text's failures.
    QString GetFormula(int Row, int Col);

    // The ARRAY or TABLE record of the formula at the cell (for the formula
    // text of tExp and tTbl tokens).
    const TArrayRecord& ArrayFormula(int Row, int Col);
    const TTableRecord& TableFormula(int Row, int Col);

    // Names and sheet prefixes for formula text, from the workbook's
    // external references.
    QString GetName(int ExternSheet, int NameId) const;
    QString GetSheetName(int SheetNumber) const;

    // The SHRFMLA records of the sheet, kept for the formulas linked to them.
    TShrFmlaRecordList& SharedFormulas() { return FSharedFormulas; }
    // Links every formula that is one tExp token to the shared formula keyed
    // by its tExp cell.
    void FixFormulas();
    void ShrinkToFit();
    void Clear();

private:
    // Files the cells of a MULRK or MULBLANK body from its Index-th cell on;
    // returns the number of cells the body holds.
    int AddMultipleFromBytes(quint16 Id, const quint8* Body, int Size, int Index);
    const TCellEntry* FindCell(int Row, int Col);
    QVariant EntryValue(const TCellEntry& Entry, TRTFRunList* RTFRuns) const;
    void FreeRecords();
    template <typename T> const T& LinkedRecord(int Row, int Col, quint8 TokenId, T* (TFormulaRecord::*Get)() const);

    TWorkbookGlobals* FGlobals;
    TSST* FSST = nullptr;
    TRowPages<TCellRowList> FRows;
    TShrFmlaRecordList FSharedFormulas;
};

// ROW records and cells of a sheet.
class TCells {
public:
    TCells(TWorkbookGlobals* aGlobals);

    TRowRecordList& RowList() { return FRowList; }
    const TRowRecordList& RowList() const { return FRowList; }
    TCellList& CellList() { return FCellList; }
    const TCellList& CellList() const { return FCellList; }

    void AddCell(std::unique_ptr<TCellRecord> aRecord, int aRow);
    void AddMultipleCells(TMultipleValueRecord& aRecord);
    // See TCellList::AddValueCell.
    void AddValueCell(quint16 Id, const quint8* Body, int Size, TSST* SST);
    void AddRow(std::unique_ptr<TRowRecord> aRecord);
    // Adds standard ROW records for rows that have cells but no ROW record,
    // when the row list is shorter than the cell list.
    void FixRows();
    void Clear();

private:
    void PrepareRow(int aRow);

    TRowRecordList FRowList;
    TCellList FCellList;
};

} // namespace xls
