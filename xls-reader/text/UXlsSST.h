#pragma once

// The shared string table: every string of the SST record in its stored form
// in one contiguous buffer, and the LABELSST cell that refers to one of them.
// Cells refer to an entry by its byte offset in the buffer, so reordering the
// list (Sort) never changes a cell's text.

#include "text/UXlMessages.h"
#include "records/UXlsBaseRecords.h"

#include <memory>
#include <vector>

namespace xls {

class TSSTRecord;

struct TMemSST {
    std::unique_ptr<quint8[]> Buffer;
    qint64 BufferSize = 0;
    qint64 UsedSize = 0;
};

class TSST {
public:
    // The buffer grows in steps of this size. Each entry is the string as
    // stored, with a 2-byte count.
    static constexpr qint64 MemSSTDeltaSize = 8290304;

    TSST();

    // Reads the strings of an SST record and its continuations. The table
    // ends where those records end, even when the record states more
    // strings than it holds.
    void Load(const TSSTRecord& aSSTRecord);
    // Orders the list by entry size, then by the stored bytes.
    void Sort();
    void Clear();

    int Count() const { return int(FList.size()); }
    // Offset of the n-th string's entry in the list's order.
    quint32 Items(int n) const { return FList[size_t(n)]; }
    // Offset of the entry of string n as the file numbers it, sorted or not
    // (a cell read after the sort still finds its string).
    quint32 FileItem(int n) const { return FSorted ? FileOrder()[size_t(n)] : FList[size_t(n)]; }
    const quint8* GetEntry(quint32 aEntry) const { return MemSST.Buffer.get() + aEntry; }

    // Text and runs of an entry; far-east data is skipped.
    TRichString EntryRichString(quint32 aEntry) const;
    QString EntryText(quint32 aEntry) const;
    // Entry size: the stored string, count included.
    qint64 EntrySize(quint32 aEntry) const;

    TMemSST MemSST;

private:
    void Append(const class TExcelString& s);

    const std::vector<quint32>& FileOrder() const;

    std::vector<quint32> FList;
    bool FSorted = false;
    // The offsets in file order once the list is sorted: made on the first
    // FileItem after the sort (the entries lie in the buffer in file order).
    mutable std::vector<quint32> FFileOrder;

    // The texts made last, by entry: a sheet that repeats its strings (most
    // do) makes each text once rather than once per cell, and a table of
    // unique strings keeps no more than 2 x TextCacheSets texts. Each entry
    // has a set of two slots; a new text takes the one used less recently.
    static constexpr quint32 TextCacheSets = 4096;
    struct TTextSlot {
        quint32 Entry = 0;
        QString Text; // null: the slot is free
    };
    struct TTextSet {
        TTextSlot Slots[2];
        quint8 Older = 0; // the slot a new text takes
    };
    mutable std::vector<TTextSet> FTextCache;
};

// LABELSST: a cell whose text is the n-th string of the shared table.
class TLabelSSTRecord : public TCellRecord {
public:
    TLabelSSTRecord(quint16 aId, TRecordData aData, quint16 aDataSize);

    // Binds the cell to its string; an index beyond the table fails with
    // "Error reading Excel records. File invalid".
    void AttachToSST(TSST* aSST);
    quint32 SSTIndex() const;

    QVariant GetValue() const override;
    QString AsString() const;
    TRichString AsRichString() const;

    quint32 pSSTEntry = 0;
    TSST* SST = nullptr; // not owned; the table outlives the sheets' cells
};

} // namespace xls
