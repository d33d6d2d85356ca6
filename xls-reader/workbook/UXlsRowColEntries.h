#pragma once

// The cell table of a worksheet: its ROW records and, row by row, its cells.
//
// Cells are kept compactly: every value cell (BLANK, NUMBER, RK, BOOLERR,
// LABELSST, and the cells of MULRK and MULBLANK) becomes a 16-byte entry
// holding its column, format index and value. A formula cell points to its
// body as stored (tokens and cached result) in the sheet's arena; its
// FORMULA record object is made only when a caller asks for it. The records
// whose content does not fit an entry (LABEL, RSTRING, and a FORMULA that
// comes with CONTINUE, ARRAY or TABLE records) are kept whole and the entry
// points to them. A row keeps its entries in file order until its first
// lookup sorts them by column. This keeps a sheet in memory at about the
// size of its records in the file.

#include "cells/UCellArena.h"
#include "formulas/UFormulaContext.h"
#include "formulas/UXlsFormula.h"
#include "base/URowPages.h"
#include "text/UXlMessages.h"
#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"
#include "base/XlsBytes.h"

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
class TShrFmlaRecord;

enum class TCellKind : quint8 {
    Blank,
    Number,        // NUMBER, RK and the cells of MULRK
    BoolErr,       // Value and ErrorFlag as stored
    SharedString,  // SSTEntry: the string's entry in the shared string table
    Record,        // LABEL, RSTRING: Record holds the cell
    Formula,       // Formula holds the compact cell
    FormulaRecord, // Record holds the TFormulaRecord
};

// A formula cell as the cell table keeps it: the FORMULA body follows this
// header in the sheet's arena, which never moves it.
struct TFormulaCell {
    const TShrFmlaRecord* Shared = nullptr; // the shared formula it is linked to
    quint32 Extra = 0;                      // 1 + index of its extras in the cell list, 0 for none
    quint16 Size = 0;                       // of the body

    const quint8* Body() const { return reinterpret_cast<const quint8*>(this + 1); }
    quint8* Body() { return reinterpret_cast<quint8*>(this + 1); }
    quint16 Row() const { return GetWord(Body(), 0); }
    quint16 Column() const { return GetWord(Body(), 2); }
};
static_assert(sizeof(TFormulaCell) % 8 == 0);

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
        TFormulaCell* Formula;
    };
    TCellEntry()
        : Number(0)
    {
    }
    bool IsFormula() const { return Kind == TCellKind::Formula || Kind == TCellKind::FormulaRecord; }
    // Whether Record is set (and owned by the cell list).
    bool HoldsRecord() const { return Kind == TCellKind::Record || Kind == TCellKind::FormulaRecord; }
};
static_assert(sizeof(TCellEntry) == 16);

// The cells of one row, in memory of the sheet's arena.
class TCellRowList {
public:
    int Count() const { return int(FCount); }
    const TCellEntry& operator[](int Index) const { return FCells[Index]; }
    TCellEntry& operator[](int Index) { return FCells[Index]; }
    // Doubles the room when full: in place when the row's block is the
    // arena's last, else in a new block (the old one stays unused until the
    // arena is compacted or freed).
    void Add(const TCellEntry& Entry, TCellArena& Arena)
    {
        if (FCount == FCapacity)
            Grow(FCapacity ? FCapacity * 2 : 4, Arena);
        if (Sorted && FCount > 0 && FCells[FCount - 1].Col >= Entry.Col)
            Sorted = false;
        FCells[FCount++] = Entry;
    }
    // Binary search by column (sorting first when needed); a row read
    // from left to right finds each next cell at once.
    bool Find(int aCol, int& Index);
    // Puts the cells in column order (cells at one column keep file order).
    void Sort();
    void Reserve(int Count, TCellArena& Arena)
    {
        if (quint32(Count) > FCapacity)
            Grow(quint32(Count), Arena);
    }
    // Gives the room beyond Capacity (at least Count) back to the arena;
    // only the arena's last block can give any back.
    void Trim(quint32 Capacity, TCellArena& Arena);
    // The block of the row's cells, for TCellArena::Compact (Owner is the row).
    TCellArena::TLiveBlock Block(int Row) const { return {FCells, FCount * sizeof(TCellEntry), Row}; }
    // Takes the block where Compact moved the cells, as the exact room.
    void Moved(void* Memory)
    {
        FCells = static_cast<TCellEntry*>(Memory);
        FCapacity = FCount;
    }
    bool IsEmpty() const { return FCount == 0; }
    bool Sorted = true;

private:
    void Grow(quint32 Capacity, TCellArena& Arena);

    // Where the cell after the one found last would be: only a guess,
    // checked against the cells before it is used.
    quint32 FNext = 0;

    TCellEntry* FCells = nullptr;
    quint32 FCount = 0;
    quint32 FCapacity = 0;
};

class TCellList : public TFormulaContext {
public:
    TCellList(TWorkbookGlobals* aGlobals);
    ~TCellList();
    TCellList(const TCellList&) = delete;
    TCellList& operator=(const TCellList&) = delete;

    // Number of rows: 1 + the highest row that holds a cell.
    int Count() const { return FRows.Count(); }
    // The row's list, made when the row is new; valid until the next call.
    // When cells go to another row than before, the room the row before
    // did not fill goes back to the arena (all of it but what keeps its room
    // a power of two, so that a row filled in turns with others still grows
    // by doubling).
    TCellRowList& RowForAdd(int aRow)
    {
        if (aRow != FTopRow)
            LeaveTopRow(aRow);
        return FRows.At(aRow);
    }
    // The row's cells (none for a row without cells).
    const TCellRowList& Row(int Index) const;
    // Calls Visit(row, cells) for every row that may hold cells, in order.
    template <typename F> void ForEachRow(F Visit) const { FRows.ForEach(Visit); }

    // Files one cell record under its row (a LABELSST must be bound to its
    // shared string table first).
    void AddRecord(std::unique_ptr<TCellRecord> aRecord, int aRow);
    // Files a FORMULA body (at least 22 bytes, else "Record with ID 0x6 is
    // invalid") as a compact cell, returned for the STRING, SHRFMLA and
    // ARRAY records that may follow it.
    TFormulaCell* AddFormula(const quint8* Body, int Size);
    // The text result of a formula (from its STRING record).
    void SetFormulaText(TFormulaCell& Cell, const QString& Text);
    // An ARRAY record met after the formula's STRING record.
    void SetFormulaArray(TFormulaCell& Cell, std::unique_ptr<TArrayRecord> Array);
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
    // The cells FirstCol..LastCol of a row as GetValue gives them, one walk
    // over the row (same checks; nothing when LastCol < FirstCol).
    void GetRowValues(int Row, int FirstCol, int LastCol, std::vector<TXlsCellValue>& Values);
    // The FORMULA record at the cell, or none (same checks); made from the
    // compact cell on the first call.
    TFormulaRecord* GetFormulaRecord(int Row, int Col);

    // The formula text of the cell (same checks); empty when it holds no
    // formula. Raises the formula text's failures.
    QString GetFormula(int Row, int Col);

    // The ARRAY or TABLE record of the formula at the cell (for the formula
    // text of tExp and tTbl tokens).
    const TArrayRecord& ArrayFormula(int Row, int Col) override;
    const TTableRecord& TableFormula(int Row, int Col) override;

    // Names and sheet prefixes for formula text, from the workbook's
    // external references.
    QString GetName(int ExternSheet, int NameId) const override;
    QString GetSheetName(int SheetNumber) const override;

    // The SHRFMLA records of the sheet, kept for the formulas linked to them.
    TShrFmlaRecordList& SharedFormulas() { return Formulas().SharedFormulas; }
    // Links every formula that is one tExp token to the shared formula keyed
    // by its tExp cell.
    void FixFormulas();
    // After loading: when much of the rows' memory went unused (rows that
    // grew in turns with others), moves the cells together in the memory
    // they are in, each row in room of its exact size.
    void ShrinkToFit();
    void Clear();
    // The memory of the rows' cells.
    TCellArena& Arena() { return FArena; }
    // Bytes the table holds: its arenas and its table of rows (not the
    // records kept whole, nor the shared formulas).
    size_t MemoryBytes() const;

private:
    // What few formulas have: a text result, an ARRAY record that did not
    // follow the FORMULA directly.
    struct TFormulaExtras {
        bool HasText = false;
        QString Text;
        std::unique_ptr<TArrayRecord> Array;
    };
    // What only sheets with formulas hold, made with the first formula or
    // SHRFMLA record.
    struct TFormulaParts {
        TCellArena Arena; // the formula bodies, which never move
        TShrFmlaRecordList SharedFormulas;
        std::vector<TFormulaExtras> Extras;
    };
    TFormulaParts& Formulas();
    TFormulaExtras& Extras(TFormulaCell& Cell);
    void LeaveTopRow(int aRow);
    QVariant FormulaValue(const TFormulaCell& Cell) const;
    TCellEntry* FindEntry(int Row, int Col);
    // Files the cells of a MULRK or MULBLANK body from its Index-th cell on;
    // returns the number of cells the body holds.
    int AddMultipleFromBytes(quint16 Id, const quint8* Body, int Size, int Index);
    QVariant EntryValue(const TCellEntry& Entry, TRTFRunList* RTFRuns) const;
    void FreeRecords();
    template <typename T> const T& LinkedRecord(int Row, int Col, quint8 TokenId, T* (TFormulaRecord::*Get)() const);

    TWorkbookGlobals* FGlobals;
    TSST* FSST = nullptr;
    TCellArena FArena; // the rows' cells
    TRowPages<TCellRowList> FRows;
    int FTopRow = -1; // the row cells went to last: its block is the arena's last
    std::unique_ptr<TFormulaParts> FFormulas;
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
    // See TCellList::AddFormula.
    TFormulaCell* AddFormula(const quint8* Body, int Size);
    void AddRow(std::unique_ptr<TRowRecord> aRecord);
    // See TRowRecordList::AddBody.
    void AddRowBody(const quint8* Body);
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
