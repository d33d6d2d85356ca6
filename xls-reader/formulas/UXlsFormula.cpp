/*
 * Implements the formula records. Constructors refuse bodies too short for their fixed fields, and
 * FORMULA results are decoded from the body unless a STRING value was set. Shared formulas are
 * expanded into a cell once, by MixShared, or on each FormulaData call after LinkShared, which
 * keeps only a pointer. FormulaIsExp builds its Key in the same column * 65536 + row form as
 * TShrFmlaRecord::Key, which TShrFmlaRecordList::Find searches after a lazy sort.
 */
#include "formulas/UXlsFormula.h"

#include "cells/UXlsCellRecords.h"
#include "text/UXlsStrings.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <algorithm>
#include <cstring>

namespace xls {

TArrayRecord::TArrayRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(14); // range, options and the token length
}

TTableRecord::TTableRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(16); // range, options and the two input cells
}

TShrFmlaRecord::TShrFmlaRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(10); // range, use count and the token length
}

TShrFmlaRecord::~TShrFmlaRecord() = default;

bool TShrFmlaRecord::Expands(const quint8* Body, std::vector<quint8>& Scratch) const
{
    // Checked with the first cell's body and kept; if ExpandSharedFormula raises, FExpands stays
    // -1 and the next call tries again.
    if (FExpands < 0)
        FExpands = ExpandSharedFormula(Body, Data(), DataSize(), Scratch) ? 1 : 0;
    return FExpands > 0;
}

QString TShrFmlaRecord::Text(TFormulaContext& Context, int Row, int Col) const
{
    // Token bytes from which the written text is kept.
    constexpr int KeptFrom = 256;
    if (FTextFailure)
        std::rethrow_exception(FTextFailure);
    if (FText)
        return FText->Text(Row, Col);
    // Under 256 token bytes (DataSize below 266), the text is written per call and nothing is
    // kept.
    if (DataSize() < 10 + KeptFrom)
        return SharedFormulaCellText(Data(), DataSize(), Row, Col, Context);
    try {
        FText = std::make_unique<TSharedFormulaText>(Data(), DataSize(), Context);
    } catch (const platform::Exception&) {
        // Only platform::Exception is kept for later calls; any other exception passes through
        // uncached.
        FTextFailure = std::current_exception();
        throw;
    }
    return FText->Text(Row, Col);
}

// ---- FORMULA ----------------------------------------------------------------

TFormulaRecord::TFormulaRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TCellRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(22); // cached result, options and the token length
}

// Result word 0xFFFF with type byte 0 marks a text result.
bool TFormulaRecord::HasTextResult() const { return GetWord(Body(), 12) == 0xFFFF && Data()[6] == 0; }

TFormulaRecord::TExtras& TFormulaRecord::Extras()
{
    if (!FExtras)
        FExtras = std::make_unique<TExtras>();
    return *FExtras;
}

QVariant FormulaResult(const quint8* d)
{
    // Any other value at 12 means bytes 6 to 13 hold an IEEE double.
    if (GetWord(d, 12) != 0xFFFF) {
        return GetDouble(d, 6);
    }
    switch (d[6]) {
    case 0: return QString(); // the STRING record that follows gives the text
    case 1: return d[8] == 1;
    case 2: {
        QString text;
        // An error code that ErrorCodeText does not know gives an empty result.
        if (ErrorCodeText(d[8], text))
            return text;
        return QVariant();
    }
    default: return QVariant(); // 3: an empty result
    }
}

QVariant TFormulaRecord::GetValue() const
{
    // A value given by SetFormulaValue overrides the one decoded from the body.
    if (FExtras && FExtras->HasValue)
        return FExtras->Value;
    return FormulaResult(Data());
}

void TFormulaRecord::SetFormulaValue(const QVariant& v)
{
    Extras().HasValue = true;
    Extras().Value = v;
}

bool FormulaIsExp(const quint8* Body, int Size, quint32& Key)
{
    // 27 bytes means a 22-byte header plus five token bytes: tExp (0x01), then the row word at 23
    // and the column word at 25. Example: row 3, column 2 gives a Key of 2 * 65536 + 3 = 131075.
    if (Size != 27 || GetWord(Body, 20) != 5 || Body[TFormulaRecord::TokensOffset] != 0x01)
        return false;
    Key = quint32(GetWord(Body, 25)) * 65536u + GetWord(Body, 23);
    return true;
}

bool TFormulaRecord::IsExp(quint32& Key) const { return FormulaIsExp(Data(), DataSize(), Key); }

bool ExpandSharedFormula(const quint8* Body, const quint8* PData, int aDataSize, std::vector<quint8>& Out)
{
    // The cell's first 20 bytes, then the shared formula from its token length on.
    constexpr int TokensOffset = TFormulaRecord::TokensOffset;
    // The shared body drops its first 8 bytes, so its token length lands at 20. Example: a 30-byte
    // SHRFMLA gives a 42-byte body.
    const int newSize = aDataSize + 12;
    // Below 10 bytes there is no token length, and above 0xFFFF the result cannot fit a record's
    // 16-bit size.
    if (aDataSize < 10 || newSize > 0xFFFF)
        XlsRaiseInvalidRecord(xlr::SHRFMLA);
    Out.resize(size_t(newSize));
    std::memcpy(Out.data(), Body, 20);
    std::memcpy(Out.data() + 20, PData + 8, size_t(aDataSize - 8));
    const int tokenLength = GetWord(Out.data(), 20);
    if (TokensOffset + tokenLength > newSize)
        XlsRaise(msg::ErrReadingRecord);
    try {
        // The tokens are made absolute for the cell's row and column, read from body words 0 and
        // 2.
        ArrangeSharedTokens(Out.data() + TokensOffset, tokenLength, GetWord(Body, 0), GetWord(Body, 2));
    } catch (const ETokenException&) {
        // A token the walk cannot step over: the cell keeps its tExp token,
        // so it shows its cached result and the workbook still opens.
        return false;
    }
    return true;
}

void TFormulaRecord::MixShared(const quint8* PData, int aDataSize)
{
    std::vector<quint8> expanded;
    if (!ExpandSharedFormula(Data(), PData, aDataSize, expanded))
        return;
    // FShared is cleared because the body now holds the tokens, so neither FormulaData nor
    // TotalSize expands them again.
    ReplaceData(CopyRecordData(expanded.data(), expanded.size()), quint16(expanded.size()));
    FShared = nullptr;
}

void TFormulaRecord::LinkShared(const TShrFmlaRecord* Shared, std::vector<quint8>& Scratch)
{
    // Checked once per shared formula through Expands; a formula that cannot expand leaves the
    // cell unlinked.
    FShared = Shared->Expands(Data(), Scratch) ? Shared : nullptr;
}

std::vector<quint8> TFormulaRecord::FormulaData() const
{
    std::vector<quint8> data;
    // If the expansion fails here, the stored bytes are returned instead.
    if (FShared && ExpandSharedFormula(Data(), FShared->Data(), FShared->DataSize(), data))
        return data;
    return std::vector<quint8>(Data(), Data() + DataSize());
}

qint64 TFormulaRecord::TotalSize() const
{
    qint64 total = TBaseRecord::TotalSize();
    // A linked cell is written expanded, so its size is the shared body plus 12 rather than its
    // own.
    if (FShared)
        total += FShared->DataSize() + 12 - DataSize();
    if (ArrayRecord())
        total += ArrayRecord()->TotalSize();
    if (TableRecord())
        total += TableRecord()->TotalSize();
    const QVariant value = GetValue();
    if (HasTextResult() && value.isValid()) {
        // The STRING record that carries the text, with the CONTINUE records
        // that a long text needs (each repeats the option byte).
        const qint64 s = TExcelString(2, value.toString(), false).TotalSize();
        // The first piece holds up to 8219 bytes, and each CONTINUE holds up to 8218 plus a
        // repeated option byte. Example: s = 20000 gives 8223 + 8223 + 3568 = 20014.
        if (s < 8220) {
            total += 4 + s;
        } else {
            total += 4 + 8219;
            qint64 rest = s - 8219;
            while (rest > 0) {
                const qint64 part = rest < 8219 ? rest : 8218;
                total += 4 + part + 1;
                rest -= part;
            }
        }
    }
    return total;
}

// ---- NAME ----------------------------------------------------------------

TNameRecord::TNameRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(15); // the fields before the name's characters
}

QString TNameRecord::Name() const
{
    const TBaseRecord* record = this;
    // The name's characters start at 15, with their count in byte 3 and the wide-character flag in
    // bit 0 of byte 14.
    int ofs = 15;
    return ReadTextAcrossContinue(record, ofs, Data()[3], (Data()[14] & 1) != 0);
}

// The word is 1-based, with 0 for a workbook name, hence the -1.
int TNameRecord::RangeSheet() const { return int(GetWord(Body(), 8)) - 1; }

TNameRecord* TNameRecordList::GetItems(int Index) const
{
    return static_cast<TNameRecord*>(FList[size_t(Index)].get());
}

int TNameRecordList::Add(std::unique_ptr<TNameRecord> aRecord) { return TBaseRecordList::Add(std::move(aRecord)); }

TShrFmlaRecord* TShrFmlaRecordList::GetItems(int Index) const
{
    return static_cast<TShrFmlaRecord*>(FList[size_t(Index)].get());
}

int TShrFmlaRecordList::Add(std::unique_ptr<TShrFmlaRecord> aRecord)
{
    // Any Add may break the order, so the next Find sorts again.
    Sorted = false;
    return TBaseRecordList::Add(std::move(aRecord));
}

void TShrFmlaRecordList::Sort()
{
    std::sort(FList.begin(), FList.end(), [](const auto& a, const auto& b) {
        return static_cast<const TShrFmlaRecord*>(a.get())->Key < static_cast<const TShrFmlaRecord*>(b.get())->Key;
    });
    Sorted = true;
}

bool TShrFmlaRecordList::Find(quint32 aItem, int& Index)
{
    if (!Sorted)
        Sort();
    // Sorting only when unsorted means a run of Adds followed by many Finds costs one sort.
    return BinarySearch(Count(), aItem, Index, [this](int i) { return GetItems(i)->Key; });
}

} // namespace xls
