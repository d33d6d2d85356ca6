#pragma once

// Owning lists of records that keep the total stored size of what they hold:
// deleting an entry, clearing the list or destroying it frees the records.
// Entries may be empty (the row list has none for rows without a ROW record).

#include "base/URowPages.h"
#include "records/UXlsBaseRecords.h"
#include "records/UXlsOtherRecords.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace xls {

class TRowRecord;

// Binary search over Count entries sorted by KeyOf(i): true with the entry's
// position when one has the key Item, else false with the insertion position.
template <typename Key, typename KeyOf> bool BinarySearch(int Count, Key Item, int& Index, KeyOf&& keyOf)
{
    int low = 0;
    int high = Count - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const Key key = keyOf(mid);
        if (key < Item)
            low = mid + 1;
        else if (Item < key)
            high = mid - 1;
        else {
            Index = mid;
            return true;
        }
    }
    Index = low;
    return false;
}

class TBaseRecordList {
public:
    TBaseRecordList() = default;
    virtual ~TBaseRecordList() = default;
    TBaseRecordList(const TBaseRecordList&) = delete;
    TBaseRecordList& operator=(const TBaseRecordList&) = delete;

    int Count() const { return int(FList.size()); }
    TBaseRecord* operator[](int Index) const { return FList[size_t(Index)].get(); }

    // Appends and returns the index.
    int Add(std::unique_ptr<TBaseRecord> aRecord);
    void Insert(int Index, std::unique_ptr<TBaseRecord> aRecord);
    // Frees the entry's record.
    void Delete(int Index);
    // Takes an entry out without freeing it; the total stays as it was.
    std::unique_ptr<TBaseRecord> Extract(int Index);
    void Clear();

    // Sum of the stored sizes of the records held.
    qint64 TotalSize() const { return GetTotalSize(); }
    virtual qint64 GetTotalSize() const { return FTotalSize; }
    // For a record whose body changed size in place.
    void AdaptSize(qint64 Delta) { FTotalSize += Delta; }

protected:
    static qint64 SizeOf(const TBaseRecord* aRecord) { return aRecord ? aRecord->TotalSize() : 0; }

    std::vector<std::unique_ptr<TBaseRecord>> FList;
    qint64 FTotalSize = 0;
};

// Records that carry a row and column; sorted and searched by column.
class TBaseRowColRecordList : public TBaseRecordList {
public:
    TBaseRowColRecord* GetItems(int Index) const;
    // Appends and clears Sorted.
    int Add(std::unique_ptr<TBaseRowColRecord> aRecord);
    void Sort();
    // Binary search by column (sorting first when needed). True with the
    // record's position when found, else false with the insertion position.
    bool Find(int aItem, int& Index);
    bool Sorted = false;
};

// The cell records of one row.
class TCellRecordList : public TBaseRowColRecordList {
public:
    TCellRecord* GetItems(int Index) const;
    int Add(std::unique_ptr<TCellRecord> aRecord);
};

// ROW records of a sheet: entry i for row i, empty for rows without one.
// Only the pages of rows in use are kept. A row read in place is kept as its
// 16 bytes alone; its record object is made when GetItems asks for it.
class TRowRecordList : public TBaseRowColRecordList {
public:
    // 1 + the highest row that has a ROW record.
    int Count() const { return FRows.Count(); }
    void Clear();
    // Stores the record at its row. A second ROW record for a row that has
    // one is not stored (the first stays) and is freed here. Returns the row.
    int AddRecord(std::unique_ptr<TRowRecord> aRecord);
    // Stores a ROW body of TRowFields::Size bytes read in place, as AddRecord
    // stores the record made from it. Returns the row.
    int AddBody(const quint8* Body);
    int Add(std::unique_ptr<TBaseRowColRecord>) = delete; // rows go in by AddRecord
    // Adds a standard ROW record for a row that has none.
    void AddRow(quint16 Index);
    bool HasRow(int Index) const;
    // Fails with "Missing ROW Record for row %d" for a row without one.
    TRowRecord* GetItems(int Index) const;
    // The row's fields without its record object (same failure).
    TRowFields Fields(int Index) const;
    // Height of the row's ROW record, 0 without one.
    int RowHeight(int aRow) const;
    // Bytes of the table of rows (records made from it not counted).
    size_t MemoryBytes() const { return FRows.MemoryBytes(); }

private:
    struct TRowSlot {
        std::unique_ptr<TBaseRecord> Record; // made by GetItems, or kept as read with its continuations
        std::array<quint8, TRowFields::Size> Body{};
        bool Present = false;
    };
    TRowSlot& Slot(int Index) const;

    // GetItems makes records in a const list.
    mutable TRowPages<TRowSlot> FRows;
};

} // namespace xls
