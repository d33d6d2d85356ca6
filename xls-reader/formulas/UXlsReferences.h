#pragma once

// External references: SUPBOOK records (this workbook, add-in functions,
// other workbooks) with their EXTERNNAME records, the EXTERNSHEET table, and
// the sheet prefixes and names that formula text asks for.

#include "records/UXlsBaseRecords.h"
#include "base/XlsBytes.h"

#include <QString>
#include <memory>
#include <vector>

namespace xls {

class TFormulaBook;

class TExternNameRecord : public TBaseRecord {
public:
    TExternNameRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    QString Name() const;
};

class TExternSheetRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

class TSupBookRecord : public TBaseRecord {
public:
    TSupBookRecord(quint16 aId, TRecordData aData, quint16 aDataSize);

    bool IsLocal() const; // this workbook
    bool IsAddIn() const; // add-in functions (kept for the interface; the reader does not ask)
    quint16 SheetCount() const { return GetWord(Body(), 0); }
    // The decoded path of another workbook; empty for this one and add-ins.
    QString BookName() const;
    // A sheet's name; empty for a position outside the book's sheets.
    QString SheetName(int SheetIndex, const TFormulaBook& Book) const;

    void AddExternName(std::unique_ptr<TExternNameRecord> aName);
    int ExternNameCount() const { return int(FExternNameList.size()); }
    const TExternNameRecord& ExternName(int Index) const { return *FExternNameList[size_t(Index)]; }

    qint64 TotalSize() const override;

private:
    std::vector<std::unique_ptr<TExternNameRecord>> FExternNameList;
};

// One EXTERNSHEET entry.
struct TExternRef {
    quint16 SupBookRecord = 0;
    quint16 FirstSheet = 0;
    quint16 LastSheet = 0;
};

class TReferences {
public:
    void AddSupBook(std::unique_ptr<TSupBookRecord> aRecord);
    // Appends the entries of an EXTERNSHEET record.
    void AddExternRef(const TBaseRecord& aRecord);
    // Files an EXTERNNAME under the last SUPBOOK read.
    void AddExternName(std::unique_ptr<TExternNameRecord> aRecord);

    // "'Sheet1'!" or "'C:\Data\[Book.xls]Sheet1:Sheet3'!"; empty when the
    // reference names no sheet.
    QString GetSheetName(int SheetRef, const TFormulaBook& Book) const;
    // Name NameIndex (from 0) of the book the sheet reference points to;
    // SheetRef -1 means this workbook.
    QString GetName(int SheetRef, int NameIndex, const TFormulaBook& Book) const;

    int SupBookCount() const { return int(FSupBooks.size()); }
    const TSupBookRecord& SupBook(int Index) const { return *FSupBooks[size_t(Index)]; }
    int ExternRefCount() const { return int(FExternRefs.size()); }
    const TExternRef& ExternRef(int Index) const { return FExternRefs[size_t(Index)]; }
    int LocalSupBook = -1;

    void Clear();

private:
    const TExternRef& CheckedExternRef(int SheetRef) const;

    std::vector<std::unique_ptr<TSupBookRecord>> FSupBooks;
    std::vector<TExternRef> FExternRefs;
};

// Decodes a path as another workbook's SUPBOOK stores it.
QString DecodeBookPath(const QString& Stored);

} // namespace xls
