// External references: sheet prefixes, book paths and names.
#include "ExpectMessage.h"
#include "workbook/UExcelRecords.h"
#include "formulas/UXlsReferences.h"
#include "WorkbookFixtures.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_fixture;

namespace {

// Wraps an opened book. Each helper reaches the references through the book's globals.
struct Book {
    std::unique_ptr<TXLSFile> file;
    TWorkbookGlobals& globals() { return file->Workbook()->Globals(); }
    const TReferences& refs() { return globals().References(); }
    // Ref is an index into the EXTERNSHEET list.
    QString prefix(int ref) { return refs().GetSheetName(ref, globals()); }
    QString name(int ref, int index) { return refs().GetName(ref, index, globals()); }
};

// One empty sheet is written per name, so the sheet numbers in EXTERNSHEET triples point at real
// sheets.
Book book(const QByteArray& extra, const QStringList& sheets = {"Sheet1", "Sheet2", "Sheet3"})
{
    QByteArray stream = globals(sheets, {}, extra);
    for (int i = 0; i < sheets.size(); ++i)
        stream += sheet({});
    return Book{openStream(stream)};
}

} // namespace

TEST(References, SheetPrefixes)
{
    // Stored paths use control characters: 1,1 followed by a letter gives a drive, and 3 separates
    // folders, as the expected prefixes show.
    const QString prices = QString(QChar(1)) + QChar(1) + "C" + "Files" + QChar(3) + "Prices.xls";
    const QString share
        = QString(QChar(1)) + QChar(1) + QChar(0x40) + "server" + QChar(3) + "share" + QChar(3) + "Book.xls";
    // Triples are (book, first sheet, last sheet). {1,5,5} names a sheet beyond Data and More.
    // {9,0,0} names a book that does not exist.
    Book b = book(localSupBook(3) + externalSupBook(prices, {"Data", "More"}) + externalSupBook(share, {"Sheet1"})
        + externalSupBook("Book1.xls", {"Sheet1"}) + addInSupBook()
        + externSheet(
            {{0, 1, 1}, {0, 0, 2}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0xFFFE, 0xFFFE}, {1, 5, 5}, {9, 0, 0}}));
    // The local SUPBOOK comes first, so it is book 0.
    EXPECT_EQ(b.refs().LocalSupBook, 0);
    EXPECT_EQ(b.prefix(0), "'Sheet2'!");
    EXPECT_EQ(b.prefix(1), "'Sheet1:Sheet3'!");
    EXPECT_EQ(b.prefix(2), "'C:\\Files\\[Prices.xls]Data'!");
    EXPECT_EQ(b.prefix(3), "'\\\\server\\share\\[Book.xls]Sheet1'!");
    EXPECT_EQ(b.prefix(4), "'[Book1.xls]Sheet1'!");
    EXPECT_EQ(b.prefix(5), "");                         // an add-in: no prefix
    // A sheet number past the book's sheet list drops the brackets and the sheet.
    EXPECT_EQ(b.prefix(6), "'C:\\Files\\Prices.xls'!"); // no such sheet: the book alone
    EXPECT_XLS_MESSAGE(b.prefix(7), "Argument out of range");
    EXPECT_XLS_MESSAGE(b.prefix(8), "The index \"8\" of the property \"Sheet Reference\" is not in the range 0-7");
    // The reference is taken as a 16-bit index, so -1 is reported as 65535.
    EXPECT_XLS_MESSAGE(b.prefix(-1), "The index \"65535\" of the property \"Sheet Reference\" is not in the range 0-7");
}

TEST(References, ApostrophesInSheetAndBookNamesAreDoubled)
{
    const QString path = QString(QChar(1)) + QChar(1) + "C" + "Ann's" + QChar(3) + "O'Neil.xls";
    Book b = book(localSupBook(2) + externalSupBook(path, {"Q'1"}) + externSheet({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}),
        {"Bob's", "x''y"});
    EXPECT_EQ(b.prefix(0), "'Bob''s'!");
    // x''y has two apostrophes, so it becomes x''''y.
    EXPECT_EQ(b.prefix(1), "'Bob''s:x''''y'!");
    EXPECT_EQ(b.prefix(2), "'C:\\Ann''s\\[O''Neil.xls]Q''1'!");
}

TEST(References, BookPaths)
{
    const std::pair<QString, QString> cases[] = {
        {QString(QChar(1)) + QChar(1) + "D" + "a" + QChar(2) + "b" + QChar(4) + "c.xls", "D:\\a\\b..\\c.xls"},
        {QString(QChar(1)) + "x" + QChar(5) + "y", "x" + QString(QChar(5)) + "y"},
        {QString(QChar(0)), ""},
        {QString(QChar(2)) + "self", ""},
        {"plain.xls", "plain.xls"},
    };
    for (const auto& [stored, decoded] : cases)
        EXPECT_EQ(DecodeBookPath(stored), decoded);
}

TEST(References, Names)
{
    Book b = book(nameRecord("Alpha") + nameRecord("Beta") + localSupBook(3) + addInSupBook() + externName("ATP.SUM")
        + externName("ATP.AVG") + externName("ATP.MAX") + externSheet({{0, 0, 0}, {1, 0xFFFE, 0xFFFE}, {7, 0, 0}}));
    // Ref -1 reads the book's own names directly.
    EXPECT_EQ(b.name(-1, 1), "Beta");
    EXPECT_EQ(b.name(0, 0), "Alpha"); // the local book's names
    // Reference 1 is the add-in SUPBOOK, so index 2 is its third EXTERNNAME.
    EXPECT_EQ(b.name(1, 2), "ATP.MAX");
    EXPECT_XLS_MESSAGE(b.name(1, 5), "The index \"5\" of the property \"Name Index\" is not in the range 0-2");
    EXPECT_XLS_MESSAGE(b.name(-1, 2), "The index \"2\" of the property \"Name Index\" is not in the range 0-1");
    // Reference 2 points at book 7, but only books 0 and 1 exist.
    EXPECT_XLS_MESSAGE(b.name(2, 0), "The index \"7\" of the property \"idx\" is not in the range 0-1");
    EXPECT_XLS_MESSAGE(b.name(3, 0), "The index \"3\" of the property \"Sheet Reference\" is not in the range 0-2");
    // Through the cell list, as formula text asks.
    auto& cells = b.file->Workbook()->GetWorkSheets(0)->Cells().CellList();
    EXPECT_EQ(cells.GetName(-1, 0), "Alpha");
    // The cell list answers through the same references, so reference 0 gives Sheet1 here.
    EXPECT_EQ(cells.GetSheetName(0), "'Sheet1'!");

    // Names without any SUPBOOK; an EXTERNNAME without one fails the load.
    Book plain = book(nameRecord("Only"));
    EXPECT_EQ(plain.name(-1, 0), "Only");
    // An EXTERNNAME needs a SUPBOOK before it to belong to, so loading fails.
    EXPECT_XLS_MESSAGE(book(externName("X")), "Error reading Excel records. File invalid");
}

TEST(References, ExternSheetAcrossContinue)
{
    // The EXTERNSHEET record counts two triples but holds one. The second, (0,1,1), is read from
    // the CONTINUE record that follows.
    Book b = book(
        localSupBook(3) + record(0x0017, u16(2) + u16(0) + u16(2)) + record(0x003C, u16(2) + u16(0) + u16(1) + u16(1)));
    ASSERT_EQ(b.refs().ExternRefCount(), 2);
    EXPECT_EQ(b.prefix(0), "'Sheet3'!");
    EXPECT_EQ(b.prefix(1), "'Sheet2'!");
}
