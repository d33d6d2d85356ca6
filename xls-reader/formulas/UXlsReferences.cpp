/*
 * Keeps the records through which formulas name other workbooks, sheets and external names, and
 * turns their indexes into text. TReferences collects SUPBOOK records, a table of sheet-reference
 * triples, and EXTERNNAME records. Each EXTERNNAME is attached to the SUPBOOK added last, so names
 * must follow their SUPBOOK. GetSheetName resolves a sheet reference through its SUPBOOK to a
 * quoted prefix such as "'[book]first:last'!". GetName picks either a workbook name or an external
 * name of that SUPBOOK. A SUPBOOK with a four-byte body carries a marker word telling the current
 * workbook from add-ins.
 */
#include "formulas/UXlsReferences.h"

#include "formulas/UXlsFormula.h"
#include "text/UXlsStrings.h"
#include "formulas/UFormulaContext.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <algorithm>

namespace xls {

namespace {

constexpr quint16 LocalMarker = 0x0401;
constexpr quint16 AddInMarker = 0x3A01;

QString indexMessage(int Index, const char* Property, int Count)
{
    // Message for an index outside 0 to Count - 1.
    return XlsFormat(msg::ErrIndexOutOfRange, Index, Property, 0, Count - 1);
}

} // namespace

// ---- EXTERNNAME ----------------------------------------------------------------

TExternNameRecord::TExternNameRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(8); // options, reserved, length and width flags
}

QString TExternNameRecord::Name() const
{
    const TBaseRecord* record = this;
    int ofs = 8;
    // The text starts at offset 8; the byte at 6 is passed as its length and bit 0 of the byte at
    // 7 as its flag.
    return ReadTextAcrossContinue(record, ofs, Data()[6], (Data()[7] & 1) != 0);
}

// ---- SUPBOOK ----------------------------------------------------------------

TSupBookRecord::TSupBookRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(4);
}

// Only a four-byte body can be local or add-in; the word at offset 2 tells which.
bool TSupBookRecord::IsLocal() const { return DataSize() == 4 && GetWord(Body(), 2) == LocalMarker; }
bool TSupBookRecord::IsAddIn() const { return DataSize() == 4 && GetWord(Body(), 2) == AddInMarker; }

QString TSupBookRecord::BookName() const
{
    // A four-byte body holds no book name.
    if (DataSize() == 4)
        return QString();
    return DecodeBookPath(ReadStringAt(2, *this, 2));
}

QString TSupBookRecord::SheetName(int SheetIndex, const TFormulaBook& Book) const
{
    if (SheetIndex < 0 || SheetIndex >= SheetCount())
        return QString();
    if (DataSize() == 4) {
        if (GetWord(Body(), 2) == LocalMarker)
            return SheetIndex < Book.SheetCount() ? Book.GetSheetName(SheetIndex) : QString();
        return QString(); // add-ins hold no sheet names
    }
    const TBaseRecord* record = this;
    int ofs = 2;
    // The path string comes first, then one string per sheet; the loop reads and discards the
    // strings before SheetIndex.
    TExcelString path(2, record, ofs);
    for (int i = 0; i < SheetIndex; ++i)
        TExcelString(2, record, ofs);
    return TExcelString(2, record, ofs).GetValue();
}

void TSupBookRecord::AddExternName(std::unique_ptr<TExternNameRecord> aName)
{
    FExternNameList.push_back(std::move(aName));
}

qint64 TSupBookRecord::TotalSize() const
{
    // The size includes the EXTERNNAME records attached to this book.
    qint64 total = TBaseRecord::TotalSize();
    for (const auto& name : FExternNameList)
        total += name->TotalSize();
    return total;
}

QString DecodeBookPath(const QString& Stored)
{
    if (Stored.isEmpty())
        return Stored;
    const char16_t first = Stored[0].unicode();
    // A first character of 0 or 2 gives an empty path; any value other than 1 leaves the text as
    // stored.
    if (first == 0 || first == 2)
        return QString(); // the workbook itself
    if (first != 1)
        return Stored;
    QString path;
    for (qsizetype i = 1; i < Stored.size(); ++i) {
        const char16_t c = Stored[i].unicode();
        switch (c) {
        // After 1 the next character names the volume: "C" gives "C:\", and 0x40 gives "\\".
        // Example: 1, 1, 'C', "docs", 3, "a.xls" decodes to "C:\docs\a.xls".
        case 1:
            if (i + 1 < Stored.size()) {
                const QChar volume = Stored[++i];
                if (volume.unicode() == 0x40)
                    path += QStringLiteral("\\\\"); // a network share follows
                else
                    path += volume + QStringLiteral(":\\");
            }
            break;
        case 2:
        case 3: path += u'\\'; break;
        case 4: path += QStringLiteral("..\\"); break;
        default: path += QChar(c); break;
        }
    }
    return path;
}

// ---- TReferences ----------------------------------------------------------------

void TReferences::Clear()
{
    FSupBooks.clear();
    FExternRefs.clear();
    // -1 means no local SUPBOOK is known.
    LocalSupBook = -1;
}

void TReferences::AddSupBook(std::unique_ptr<TSupBookRecord> aRecord)
{
    // LocalSupBook becomes the index of the latest local SUPBOOK added.
    if (aRecord->IsLocal())
        LocalSupBook = int(FSupBooks.size());
    FSupBooks.push_back(std::move(aRecord));
}

void TReferences::AddExternRef(const TBaseRecord& aRecord)
{
    const TBaseRecord* record = &aRecord;
    int ofs = 0;
    quint8 bytes[6];
    ReadAcrossContinue(record, ofs, 2, bytes);
    // A count word, then count entries of three words each: SUPBOOK index, first sheet and last
    // sheet.
    const int count = GetWord(bytes, 0);
    for (int i = 0; i < count; ++i) {
        ReadAcrossContinue(record, ofs, 6, bytes);
        FExternRefs.push_back(TExternRef{GetWord(bytes, 0), GetWord(bytes, 2), GetWord(bytes, 4)});
    }
}

void TReferences::AddExternName(std::unique_ptr<TExternNameRecord> aRecord)
{
    // A name before any SUPBOOK raises ErrExcelInvalid.
    if (FSupBooks.empty())
        XlsRaise(msg::ErrExcelInvalid);
    FSupBooks.back()->AddExternName(std::move(aRecord));
}

const TExternRef& TReferences::CheckedExternRef(int SheetRef) const
{
    if (SheetRef < 0 || SheetRef >= ExternRefCount())
        XlsRaise(indexMessage(SheetRef, "Sheet Reference", ExternRefCount()), TXlsErrorKind::OutOfRange);
    return FExternRefs[size_t(SheetRef)];
}

QString TReferences::GetSheetName(int SheetRef, const TFormulaBook& Book) const
{
    const TExternRef& ref = CheckedExternRef(quint16(SheetRef));
    if (ref.SupBookRecord >= FSupBooks.size())
        XlsRaise(msg::ErrArgumentOutOfRange, TXlsErrorKind::OutOfRange);
    const TSupBookRecord& book = *FSupBooks[ref.SupBookRecord];

    QString sheets = book.SheetName(ref.FirstSheet, Book);
    // Example: sheets "S1" to "S3" give "S1:S3".
    if (ref.FirstSheet != ref.LastSheet)
        sheets += ':' + book.SheetName(ref.LastSheet, Book);

    QString bookText;
    if (!book.IsLocal()) {
        bookText = book.BookName();
        if (!sheets.isEmpty()) {
            // The "[" goes after the last "\" or ":" of the path, so "C:\docs\a.xls" with sheet
            // "S1" becomes "'C:\docs\[a.xls]S1'!"; a path with neither gets "[" at its start.
            const qsizetype slash = std::max(bookText.lastIndexOf(u'\\'), bookText.lastIndexOf(u':'));
            bookText.insert(slash + 1, u'[');
            bookText += u']';
        }
    }
    QString text = bookText + sheets;
    // With no book and no sheet text there is no prefix at all.
    if (text.isEmpty())
        return QString();
    // Inside the quotes an apostrophe is written twice, as formulas read it.
    text.replace(u'\'', QStringLiteral("''"));
    return "'" + text + "'!";
}

QString TReferences::GetName(int SheetRef, int NameIndex, const TFormulaBook& Book) const
{
    const TSupBookRecord* book = nullptr;
    // A negative SheetRef skips the sheet table and looks up a workbook name.
    if (SheetRef >= 0) {
        const TExternRef& ref = CheckedExternRef(SheetRef);
        if (ref.SupBookRecord >= FSupBooks.size())
            XlsRaise(indexMessage(ref.SupBookRecord, "idx", SupBookCount()), TXlsErrorKind::OutOfRange);
        book = FSupBooks[ref.SupBookRecord].get();
    }
    if (!book || book->IsLocal()) {
        const int count = Book.NameCount();
        if (NameIndex < 0 || NameIndex >= count)
            XlsRaise(indexMessage(NameIndex, "Name Index", count), TXlsErrorKind::OutOfRange);
        return Book.NameText(NameIndex);
    }
    // For an external or add-in SUPBOOK the name comes from the EXTERNNAME records attached to it.
    if (NameIndex < 0 || NameIndex >= book->ExternNameCount())
        XlsRaise(indexMessage(NameIndex, "Name Index", book->ExternNameCount()), TXlsErrorKind::OutOfRange);
    return book->ExternName(NameIndex).Name();
}

} // namespace xls
