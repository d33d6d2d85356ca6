#pragma once

// Formula records: FORMULA cells with their cached results and the ARRAY and
// TABLE records that belong to them, shared formulas (SHRFMLA) and their
// expansion into each cell, and defined names (NAME). The record reader links
// an ARRAY or TABLE that directly follows a FORMULA to it.

#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"
#include "base/XlsBytes.h"
#include "formulas/UXlsFormulaParser.h"
#include "formulas/UXlsTokenArray.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <memory>
#include <vector>

namespace xls {

class TArrayRecord : public TBaseRecord {
public:
    TArrayRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
};

class TTableRecord : public TBaseRecord {
public:
    TTableRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
};

class TShrFmlaRecord : public TBaseRecord {
public:
    TShrFmlaRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    ~TShrFmlaRecord() override;
    // Column * 65536 + row of the FORMULA the shared formula belongs to.
    quint32 Key = 0;

    // Whether the formula expands for a cell (ExpandSharedFormula, into
    // Scratch, for the FORMULA body Body): the same for every cell, so
    // found out once.
    bool Expands(const quint8* Body, std::vector<quint8>& Scratch) const;
    // The formula's text for its cell at (Row, Col), from 0. A formula of
    // many tokens is written once for all of its cells, on the first call,
    // and kept (a failure to write it too, raised again on every call); a
    // short one is written for each cell, at the cost of its few tokens.
    QString Text(TFormulaContext& Context, int Row, int Col) const;

private:
    mutable qint8 FExpands = -1; // not known yet
    mutable std::unique_ptr<TSharedFormulaText> FText;
    mutable std::exception_ptr FTextFailure;
};

// Readers of a FORMULA body (at least 22 bytes: cell, cached result,
// options, token length), shared by the record class and the compact
// formula cells of the cell table.
// The cached result: a number, text (empty: a STRING record gives it),
// Boolean, error text or empty.
QVariant FormulaResult(const quint8* Body);
// True when the formula is exactly one tExp token; Key is then the tExp's
// column * 65536 + row.
bool FormulaIsExp(const quint8* Body, int Size, quint32& Key);
// The cell's first 20 bytes and the shared formula's tokens (its body PData
// of aDataSize bytes) made absolute for the cell; false when a token cannot
// be stepped over. Raises for a shared formula too short or too long.
bool ExpandSharedFormula(const quint8* Body, const quint8* PData, int aDataSize, std::vector<quint8>& Out);

class TFormulaRecord : public TCellRecord {
public:
    static constexpr int TokensOffset = 22;

    TFormulaRecord(quint16 aId, TRecordData aData, quint16 aDataSize);

    // The cached result: a number, text, Boolean, error text or empty.
    QVariant GetValue() const override;
    // Replaces the cached result (the text of the STRING record that follows).
    void SetFormulaValue(const QVariant& v);
    // True when the cached result is of the text kind.
    bool HasTextResult() const;

    TArrayRecord* ArrayRecord() const { return FExtras ? FExtras->ArrayRecord.get() : nullptr; }
    TTableRecord* TableRecord() const { return FExtras ? FExtras->TableRecord.get() : nullptr; }
    // Setting either replaces and frees the one held before.
    void SetArrayRecord(std::unique_ptr<TArrayRecord> aRecord) { Extras().ArrayRecord = std::move(aRecord); }
    void SetTableRecord(std::unique_ptr<TTableRecord> aRecord) { Extras().TableRecord = std::move(aRecord); }

    quint16 TokenLength() const { return GetWord(Body(), 20); }

    // True when the formula is exactly one tExp token; Key is then the tExp's
    // column * 65536 + row.
    bool IsExp(quint32& Key) const;
    // Takes the tokens of a shared formula (its body PData of aDataSize
    // bytes) and makes them absolute for this cell.
    void MixShared(const quint8* PData, int aDataSize);
    // Links the cell to its shared formula, which must outlive it: the
    // expansion is checked now (as MixShared would, in Scratch) but made
    // again whenever the tokens are asked for, so that many cells sharing one
    // long formula do not each hold a copy of it. A shared formula whose
    // tokens cannot be stepped over is not linked: the cell keeps its tExp.
    void LinkShared(const TShrFmlaRecord* Shared, std::vector<quint8>& Scratch);
    const TShrFmlaRecord* SharedFormula() const { return FShared; }
    // The body as the cell's formula reads: with the shared formula's
    // tokens made absolute for this cell when linked, else as stored.
    std::vector<quint8> FormulaData() const;

    qint64 TotalSize() const override;

private:
    // What few formulas have, kept apart so that a sheet of formulas stays small.
    struct TExtras {
        std::unique_ptr<TArrayRecord> ArrayRecord;
        std::unique_ptr<TTableRecord> TableRecord;
        bool HasValue = false; // set by SetFormulaValue; else the value is decoded from the body
        QVariant Value;
    };
    TExtras& Extras();
    std::unique_ptr<TExtras> FExtras;
    const TShrFmlaRecord* FShared = nullptr;
};

class TNameRecord : public TBaseRecord {
public:
    TNameRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    // The name's text (a built-in name is its one-character code).
    QString Name() const;
    // The sheet of a sheet-level name (from 0); -1 for a workbook name.
    int RangeSheet() const;
};

// The NAME records of the workbook globals.
class TNameRecordList : public TBaseRecordList {
public:
    TNameRecord* GetItems(int Index) const;
    int Add(std::unique_ptr<TNameRecord> aRecord);
};

// SHRFMLA records of the sheet being loaded, searched by Key.
class TShrFmlaRecordList : public TBaseRecordList {
public:
    TShrFmlaRecord* GetItems(int Index) const;
    int Add(std::unique_ptr<TShrFmlaRecord> aRecord);
    void Sort();
    bool Find(quint32 aItem, int& Index);
    bool Sorted = false;
};

} // namespace xls
