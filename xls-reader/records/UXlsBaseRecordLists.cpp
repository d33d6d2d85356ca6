/*
 * Keeps owned record lists that track a running byte total: a plain list, a row/column list sorted
 * by column only when a lookup needs it, and a row list whose slots are keyed by row number. Row
 * slots store the raw body bytes and build a record object only when GetItems asks for one. Fields
 * and RowHeight read the stored bytes directly.
 */
#include "records/UXlsBaseRecordLists.h"

#include "records/UXlsOtherRecords.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <algorithm>
#include <cstring>

namespace xls {

// ---- TBaseRecordList ----------------------------------------------------------------

int TBaseRecordList::Add(std::unique_ptr<TBaseRecord> aRecord)
{
    // SizeOf is added before the move, while aRecord still holds the pointer.
    FTotalSize += SizeOf(aRecord.get());
    FList.push_back(std::move(aRecord));
    return Count() - 1;
}

void TBaseRecordList::Insert(int Index, std::unique_ptr<TBaseRecord> aRecord)
{
    FTotalSize += SizeOf(aRecord.get());
    FList.insert(FList.begin() + Index, std::move(aRecord));
}

void TBaseRecordList::Delete(int Index)
{
    FTotalSize -= SizeOf(FList[size_t(Index)].get());
    FList.erase(FList.begin() + Index);
}

std::unique_ptr<TBaseRecord> TBaseRecordList::Extract(int Index)
{
    std::unique_ptr<TBaseRecord> record = std::move(FList[size_t(Index)]);
    FList.erase(FList.begin() + Index);
    return record;
}

void TBaseRecordList::Clear()
{
    FList.clear();
    FTotalSize = 0;
}

// ---- TBaseRowColRecordList ----------------------------------------------------------------

TBaseRowColRecord* TBaseRowColRecordList::GetItems(int Index) const
{
    return static_cast<TBaseRowColRecord*>(FList[size_t(Index)].get());
}

int TBaseRowColRecordList::Add(std::unique_ptr<TBaseRowColRecord> aRecord)
{
    // Appending can break column order, so the next Find sorts again.
    Sorted = false;
    return TBaseRecordList::Add(std::move(aRecord));
}

void TBaseRowColRecordList::Sort()
{
    // Null entries compare as smaller than any record; two nulls are equal.
    std::sort(FList.begin(), FList.end(), [](const auto& a, const auto& b) {
        // Empty entries (rows without a ROW record) go first.
        if (!a || !b)
            return !a && b;
        return static_cast<const TBaseRowColRecord*>(a.get())->Column()
            < static_cast<const TBaseRowColRecord*>(b.get())->Column();
    });
    Sorted = true;
}

bool TBaseRowColRecordList::Find(int aItem, int& Index)
{
    if (!Sorted)
        Sort();
    // A negative item is reported as not found at Index 0, without a search.
    if (aItem < 0) {
        Index = 0;
        return false;
    }
    return BinarySearch(Count(), quint32(aItem), Index, [this](int i) {
        const TBaseRowColRecord* record = GetItems(i);
        // A null entry reads as column 0, which agrees with the sort placing nulls first.
        return record ? quint32(record->Column()) : 0u;
    });
}

// ---- Typed lists ----------------------------------------------------------------

TCellRecord* TCellRecordList::GetItems(int Index) const
{
    return static_cast<TCellRecord*>(FList[size_t(Index)].get());
}

int TCellRecordList::Add(std::unique_ptr<TCellRecord> aRecord)
{
    return TBaseRowColRecordList::Add(std::move(aRecord));
}

int TRowRecordList::AddRecord(std::unique_ptr<TRowRecord> aRecord)
{
    const int row = aRecord->Row();
    TRowSlot& slot = FRows.At(row);
    if (!slot.Present) { // a later ROW record for the same row is dropped
        FTotalSize += SizeOf(aRecord.get());
        // The body bytes are copied into the slot, so Fields can read the row without going
        // through the record object.
        std::memcpy(slot.Body.data(), aRecord->Data(), slot.Body.size());
        slot.Present = true;
        slot.Record = std::move(aRecord);
    }
    return row;
}

int TRowRecordList::AddBody(const quint8* Body)
{
    const int row = TRowFields(Body).Row();
    TRowSlot& slot = FRows.At(row);
    if (!slot.Present) {
        // There is no record object to measure here, so the size is counted as the body size plus
        // 4.
        FTotalSize += 4 + TRowFields::Size;
        std::memcpy(slot.Body.data(), Body, slot.Body.size());
        SetWord(slot.Body.data(), 8, 0); // as the record clears it
        slot.Present = true;
    }
    return row;
}

void TRowRecordList::Clear()
{
    FRows.Clear();
    TBaseRecordList::Clear();
}

void TRowRecordList::AddRow(quint16 Index)
{
    // A standard body is added only for a missing row, so an existing row keeps its fields.
    if (!HasRow(Index))
        AddBody(TRowFields::Standard(Index).data());
}

bool TRowRecordList::HasRow(int Index) const
{
    const TRowSlot* slot = FRows.Find(Index);
    return slot && slot->Present;
}

TRowRecordList::TRowSlot& TRowRecordList::Slot(int Index) const
{
    // A missing row raises ErrMissingRow instead of returning null, so the dereference below is
    // never of null.
    if (!HasRow(Index))
        XlsRaise(XlsFormat(msg::ErrMissingRow, Index));
    return *FRows.Find(Index);
}

TRowRecord* TRowRecordList::GetItems(int Index) const
{
    TRowSlot& slot = Slot(Index);
    // The record is built from the stored body the first time it is asked for, then cached in the
    // slot for later calls.
    if (!slot.Record)
        slot.Record = MakeRecordFromBytes<TRowRecord>(xlr::ROW, slot.Body.data(), slot.Body.size());
    return static_cast<TRowRecord*>(slot.Record.get());
}

TRowFields TRowRecordList::Fields(int Index) const { return TRowFields(Slot(Index).Body.data()); }

// A missing row reads as height 0 here instead of raising.
int TRowRecordList::RowHeight(int aRow) const { return HasRow(aRow) ? Fields(aRow).Height() : 0; }

} // namespace xls
