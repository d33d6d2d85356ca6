/*
 * Checks how strings are read from record data and the shared string table is loaded and used.
 * TExcelString reads a string that may cross into CONTINUE records, moves the record pointer and
 * offset past it, and can be built from text and copied back out. ReadBiffString and
 * BiffStringSize work on flat buffers. TSST is loaded from an SST record and its CONTINUE records,
 * and LABELSST cells attach to its entries, which must be loaded before any cell attaches.
 */
#include "records/UXlsOtherRecords.h"
#include "text/UXlsSST.h"
#include "text/UXlsStrings.h"
#include "base/XlsBytes.h"

#include "BiffWriter.h"
#include "ExpectMessage.h"
#include "WorkbookStream.h"

#include <gtest/gtest.h>

using namespace xls;
using namespace xls_test;

namespace {

// These are the exact messages the reader raises for a bad string-table index and for data running
// past a record.
const QString kExcelInvalid = QStringLiteral("Error reading Excel records. File invalid");
const QString kReadingRecord = QStringLiteral("Error reading record");

// Reads one string (count width 2) from the first record of a stream.
TExcelString readString(WorkbookStream& s, std::unique_ptr<TBaseRecord>& keep, int offset = 0)
{
    // The record is handed back through keep, so the caller owns it while the string and the
    // record pointer refer to it.
    keep = s.next();
    const TBaseRecord* at = keep.get();
    return TExcelString(2, at, offset);
}

} // namespace

TEST(ExcelString, WidthSwitchesInContinueRecords)
{
    struct Case {
        const char* name;
        QByteArray stream;
        QString text;
        bool wide;
    };
    const QString eAcute = QString::fromUtf16(u"\u00e9");
    // Each CONTINUE that resumes the characters starts with its own option byte, and that byte
    // sets 8- or 16-bit width for the rest. An empty CONTINUE holds no characters and is passed
    // over.
    const Case cases[] = {
        {"8-bit then 16-bit",
            record(0x0042, u16(5) + u8(0) + "ab")
                + record(xlr::CONTINUE, u8(1) + chars(QString::fromUtf16(u"c\u0416e"), true)),
            QString::fromUtf16(u"abc\u0416e"), true},
        {"16-bit then 8-bit",
            record(0x0042, u16(4) + u8(1) + chars("ab", true)) + record(xlr::CONTINUE, u8(0) + "c\xE9"), "abc" + eAcute,
            true},
        {"option byte last in record",
            record(0x0042, u16(3) + u8(0)) + record(xlr::CONTINUE, u8(1) + chars("xyz", true)), "xyz", true},
        {"8-bit byte 0xE9",
            record(0x0042,
                u16(2) + u8(0)
                    + "\xE9"
                      "a"),
            eAcute + "a", false},
        {"8-bit in three pieces",
            record(0x0042, u16(3) + u8(0) + "a") + record(xlr::CONTINUE, u8(0) + "b") + record(xlr::CONTINUE, {})
                + record(xlr::CONTINUE, u8(0) + "c"),
            "abc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkbookStream s(c.stream + eof());
        std::unique_ptr<TBaseRecord> keep;
        TExcelString str = readString(s, keep);
        EXPECT_EQ(str.GetValue(), c.text);
        EXPECT_EQ(str.GetCharSize(), c.wide ? 2 : 1);
        EXPECT_EQ(str.TotalSize(), 3 + c.text.size() * (c.wide ? 2 : 1));
    }
}

TEST(ExcelString, RunsAndFarEastDataStartingInAContinueRecord)
{
    // 2 runs and 3 far-east bytes; the characters end the first record.
    const QByteArray first = u16(2) + u8(0x0C) + u16(2) + u32(3) + "hi";
    const QByteArray second = u16(0) + u16(5) + u16(1) + u16(6) + "FEX";
    WorkbookStream s(record(0x0042, first) + record(xlr::CONTINUE, second) + record(0x0043, {}) + eof());
    std::unique_ptr<TBaseRecord> keep;
    const TBaseRecord* at = nullptr;
    keep = s.next();
    at = keep.get();
    int offset = 0;
    // The constructor moves at and offset past the string, including runs and far-east bytes in
    // the next record.
    TExcelString str(2, at, offset);
    EXPECT_EQ(str.GetValue(), "hi");
    EXPECT_EQ(str.Runs(), (TRTFRunList{{0, 5}, {1, 6}}));
    EXPECT_EQ(str.FarEastData, "FEX");
    EXPECT_EQ(at, keep->Continue());
    // Two runs of 4 bytes plus the 3 far-east bytes end at offset 8 + 3 = 11 inside the CONTINUE.
    EXPECT_EQ(offset, 11);
    // Count 2, options 1, run count 2, far-east size 4, characters 2, runs 8 and far-east bytes 3,
    // which gives 22.
    EXPECT_EQ(str.TotalSize(), 2 + 1 + 2 + 4 + 2 + 8 + 3);
}

TEST(ExcelString, StringRunningPastItsRecordFails)
{
    // The bodies fail in turn because 5 characters are claimed but 2 given, 2 wide characters need
    // 4 bytes but 3 are given, and a far-east size runs past the record.
    for (const QByteArray& body :
        {u16(5) + u8(0) + "ab", u16(2) + u8(1) + "abc", u16(1) + u8(4) + u32(0xFFFFFFF0) + "a"}) {
        WorkbookStream s(record(0x0042, body) + eof());
        std::unique_ptr<TBaseRecord> keep;
        EXPECT_XLS_MESSAGE(readString(s, keep), kReadingRecord);
    }
}

TEST(ExcelString, MadeFromTextAndWrittenBack)
{
    // With a 1-byte count the text is limited to 255 characters, so 256 is refused and 255 is
    // accepted.
    EXPECT_XLS_MESSAGE(TExcelString(1, QString(256, 'x'), false), "Invalid String record");
    TExcelString(1, QString(255, 'x'), false);

    const QString texts[] = {"plain", QString::fromUtf16(u"caf\u00e9"), QString::fromUtf16(u"\u0416\u0418")};
    for (const QString& text : texts) {
        for (bool force : {false, true}) {
            // Forcing width makes even Latin-1 text 16-bit, and otherwise only text that
            // IsWideString finds wide is stored 16-bit.
            TExcelString str(2, text, force);
            EXPECT_EQ(str.GetCharSize(), force || IsWideString(text) ? 2 : 1);
            // Three spare leading bytes check that CopyToPtr writes at the given offset and that
            // the size read back excludes them.
            QByteArray bytes(int(str.TotalSize()) + 3, '\0');
            str.CopyToPtr(reinterpret_cast<quint8*>(bytes.data()), 3);
            QString back;
            qint64 size = 0;
            ReadBiffString(
                true, reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), 3, false, 0, back, size);
            EXPECT_EQ(back, text);
            EXPECT_EQ(size, str.TotalSize());
        }
    }
    TExcelString bad(2, "x", false);
    // Only count widths 1 and 2 can be written, so a width of 3 makes CopyToPtr raise an error.
    bad.StrLenLength = 3;
    quint8 buffer[8];
    EXPECT_XLS_MESSAGE(bad.CopyToPtr(buffer, 0), "StrLenLength should be 1 or 2");
}

TEST(ExcelString, FlatBufferStrings)
{
    // 1-byte count, rich and far-east parts skipped in the size.
    const QByteArray bytes = "?" + u8(3) + u8(0x0C) + u16(1) + u32(2) + "abc" + u32(0) + "FE" + "tail";
    // Layout: a guard byte, count 3, options 0x0C, 1 run, far-east size 2, "abc", one 4-byte run,
    // then 2 far-east bytes that the size covers and "tail", which it leaves out.
    const auto* data = reinterpret_cast<const quint8*>(bytes.constData());
    QString text;
    qint64 size = 0;
    ReadBiffString(false, data, bytes.size(), 1, false, 0, text, size);
    EXPECT_EQ(text, "abc");
    // Count 1, options 1, run count 2, far-east size 4, text 3, run 4 and far-east 2, which gives
    // 17.
    EXPECT_EQ(size, 1 + 1 + 2 + 4 + 3 + 4 + 2);
    EXPECT_EQ(BiffStringSize(false, data, bytes.size(), 1, false, 0), size);
    // Count given by the caller: the position is the option byte.
    ReadBiffString(false, data, bytes.size(), 2, true, 3, text, size);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(size, 1 + 2 + 4 + 3 + 4 + 2);
    // A buffer of 10 bytes ends inside the characters, so sizing the string raises an error.
    EXPECT_XLS_MESSAGE(BiffStringSize(false, data, 10, 1, false, 0), kReadingRecord);
    // Starting at the last byte leaves no room for the count at all.
    EXPECT_XLS_MESSAGE(BiffStringSize(true, data, bytes.size(), bytes.size() - 1, false, 0), kReadingRecord);
}

// ---- Shared string table ----------------------------------------------------------------

namespace {

QByteArray sstRecord(quint32 stated, const QByteArray& strings)
{
    // The stated count is written into both 32-bit header words.
    return record(xlr::SST, u32(stated) + u32(stated) + strings);
}

// Builds a stream from the records, reads the first one as the SST and loads the table; the stream
// stays alive with the table.
struct LoadedSST {
    explicit LoadedSST(const QByteArray& records)
        : stream(records + eof())
    {
        auto table = stream.nextAs<TSSTRecord>();
        sst.Load(*table);
    }
    std::unique_ptr<TLabelSSTRecord> cell(quint32 index, quint16 col = 0)
    {
        // Attaching raises the invalid-file error when the index is not below the table's count.
        auto c = makeRecordAs<TLabelSSTRecord>(xlr::LABELSST, labelSstBody(0, col, 15, index));
        c->AttachToSST(&sst);
        return c;
    }
    WorkbookStream stream;
    TSST sst;
};

} // namespace

TEST(SharedStrings, IndexMustBeBelowTheCount)
{
    // With 2 strings, index 1 is the last valid one and index 2 is refused.
    LoadedSST t(sstRecord(2, biffString("one") + biffString("two")));
    ASSERT_EQ(t.sst.Count(), 2);
    EXPECT_EQ(t.cell(1)->GetValue().toString(), "two");
    EXPECT_XLS_MESSAGE(t.cell(2), kExcelInvalid);

    LoadedSST empty(sstRecord(0, {}));
    EXPECT_EQ(empty.sst.Count(), 0);
    EXPECT_XLS_MESSAGE(empty.cell(0), kExcelInvalid);

    auto unbound = makeRecordAs<TLabelSSTRecord>(xlr::LABELSST, labelSstBody(0, 0, 15, 0));
    // Attaching with no table at all is refused with the same message as an out-of-range index.
    EXPECT_XLS_MESSAGE(unbound->AttachToSST(nullptr), kExcelInvalid); // no SST before the sheet
    EXPECT_XLS_MESSAGE(makeRecord(xlr::LABELSST, QByteArray(3, '\0')), "Record with ID 0xfd is invalid");
}

// Excel sometimes states more strings than the table holds: the table ends
// with its records, and a cell naming an absent string is refused.
TEST(SharedStrings, StatedCountAboveWhatTheTableHolds)
{
    // The stated 5 is more than the 3 strings present, so loading ends with the records and
    // Count() gives 3.
    LoadedSST t(sstRecord(5, biffString("a") + biffString("b")) + record(xlr::CONTINUE, biffString("c"))
        + record(xlr::CONTINUE, {}));
    EXPECT_EQ(t.sst.Count(), 3);
    EXPECT_XLS_MESSAGE(t.cell(3), kExcelInvalid);

    // A string cut in the middle is still an error.
    WorkbookStream cut(sstRecord(2, biffString("a") + u16(5) + u8(0) + "xy") + eof());
    // The second string claims 5 characters and only 2 follow, so loading fails and is not cut
    // short.
    auto table = cut.nextAs<TSSTRecord>();
    TSST sst;
    EXPECT_XLS_MESSAGE(sst.Load(*table), kReadingRecord);

    // More strings than stated: the extra ones are not read.
    LoadedSST extra(sstRecord(1, biffString("a") + biffString("b")));
    // Loading stops after the stated count, so "b" is never read.
    EXPECT_EQ(extra.sst.Count(), 1);
}

TEST(SharedStrings, CellsShareEntriesAndSurviveSorting)
{
    LoadedSST t(sstRecord(3, biffString("longest") + biffString("bb") + biffString("a")));
    auto first = t.cell(0, 0);
    auto second = t.cell(0, 1);
    auto third = t.cell(2, 2);
    // Cells with the same index point at the same entry, not at copies.
    EXPECT_EQ(first->pSSTEntry, second->pSSTEntry);
    EXPECT_EQ(second->AsString(), "longest");

    t.sst.Sort();
    EXPECT_EQ(t.sst.EntryText(t.sst.Items(0)), "a");
    EXPECT_EQ(t.sst.EntryText(t.sst.Items(2)), "longest");
    // Cells hold their entries, not indexes, so after Sort reorders Items each cell still gives
    // its own text.
    EXPECT_EQ(first->AsString(), "longest");
    EXPECT_EQ(third->AsString(), "a");
}

// Texts are kept for repeated reads in a bounded table: far more strings
// than it holds, read in orders that push texts out and bring them back,
// and a table cleared and loaded again at the same offsets.
TEST(SharedStrings, EveryReadGivesTheEntrysOwnText)
{
    // Every seventh string holds a Cyrillic letter and is written 16-bit, and the rest vary in
    // length, so both widths and many sizes appear.
    const auto textOf = [](int i, char tag) {
        return i % 7 == 0 ? QString::fromUtf16(u"\u0416") + QString::number(i) + QLatin1Char(tag)
                          : QStringLiteral("s%1%2").arg(i).arg(QString(i % 5, QLatin1Char(tag)));
    };
    const auto tableOf = [&](int count, char tag) { // the SST record, then CONTINUE records
        QByteArray records;
        QByteArray piece;
        for (int i = 0; i < count; ++i) {
            piece += biffString(textOf(i, tag), 2, i % 7 == 0);
            // A piece is flushed once it passes 7000 bytes, so strings never split across records
            // here and the table spans many CONTINUE records.
            if (piece.size() > 7000 || i + 1 == count) {
                records += records.isEmpty() ? sstRecord(quint32(count), piece) : record(xlr::CONTINUE, piece);
                piece.clear();
            }
        }
        return records;
    };
    constexpr int count = 20000;
    LoadedSST t(tableOf(count, 'a'));
    ASSERT_EQ(t.sst.Count(), count);
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back(i);
    // After a forward pass, a backward pass by threes and then 40 rounds over the first 600
    // entries in stride-37 order, texts are read out of load order and read again.
    for (int i = count - 1; i >= 0; i -= 3)
        order.push_back(i);
    for (int round = 0; round < 40; ++round)
        for (int i = 0; i < 300; ++i)
            order.push_back((i * 37 + round) % 600);
    for (const int i : order)
        ASSERT_EQ(t.sst.EntryText(t.sst.Items(i)), textOf(i, 'a')) << i;

    // Reloading texts with tag 'b' at the same offsets shows that no text from the first table
    // ('a') comes back after Clear.
    t.sst.Clear();
    WorkbookStream again(tableOf(count, 'b') + eof());
    t.sst.Load(*again.nextAs<TSSTRecord>());
    for (const int i : order)
        ASSERT_EQ(t.sst.EntryText(t.sst.Items(i)), textOf(i, 'b')) << i;
}

TEST(SharedStrings, RichAndFarEastEntries)
{
    // "Rich" with two runs and far-east data; a 16-bit string.
    const QByteArray rich = u16(4) + u8(0x0C) + u16(2) + u32(3) + "Rich" + u16(0) + u16(1) + u16(2) + u16(7) + "FEX";
    // The rich entry has runs (0, 1) and (2, 7) and 3 far-east bytes, and the next entry starts
    // right after them.
    LoadedSST t(sstRecord(2, rich + biffString(QString::fromUtf16(u"\u0416x"), 2, true)));
    auto cell = t.cell(0);
    EXPECT_EQ(cell->GetValue().toString(), "Rich");
    const TRichString value = cell->AsRichString();
    EXPECT_EQ(value.Value, "Rich");
    EXPECT_EQ(value.RTFRuns, (TRTFRunList{{0, 1}, {2, 7}}));
    EXPECT_EQ(t.cell(1)->AsString(), QString::fromUtf16(u"\u0416x"));
}

TEST(SharedStrings, TableLargerThanOneBufferStep)
{
    // About 9 MB of strings in SST and CONTINUE records: the buffer grows.
    const QString text(8000, 'q');
    // Each entry is 8000 one-byte characters in its own record, 1200 of them, which is about 9.6
    // MB.
    const QByteArray one = biffString(text);
    QByteArray records = sstRecord(1200, one);
    for (int i = 1; i < 1200; ++i)
        records += record(xlr::CONTINUE, one);
    LoadedSST t(records);
    ASSERT_EQ(t.sst.Count(), 1200);
    // The buffer must have grown past a single growth step to hold them all.
    EXPECT_GT(t.sst.MemSST.BufferSize, TSST::MemSSTDeltaSize);
    EXPECT_EQ(t.cell(1199)->AsString(), text);
}

TEST(TextCells, LabelAndRString)
{
    auto label = makeRecordAs<TLabelRecord>(xlr::LABEL, u16(1) + u16(2) + u16(15) + biffString("label"));
    EXPECT_EQ(label->GetValue().toString(), "label");
    // After the text comes a 16-bit run count, then pairs of character position and font index.
    auto rstring = makeRecordAs<TRStringRecord>(
        xlr::RSTRING, u16(1) + u16(2) + u16(15) + biffString("rich") + u16(2) + u16(0) + u16(3) + u16(2) + u16(4));
    const TRichString value = rstring->AsRichString();
    EXPECT_EQ(value.Value, "rich");
    EXPECT_EQ(value.RTFRuns, (TRTFRunList{{0, 3}, {2, 4}}));
    EXPECT_EQ(rstring->GetValue().toString(), "rich");
    // The runs are read only when asked for, so a body claiming 2 runs with only one word after
    // the text is accepted here and fails in AsRichString.
    auto shortRuns
        = makeRecordAs<TRStringRecord>(xlr::RSTRING, u16(1) + u16(2) + u16(15) + biffString("r") + u16(2) + u16(0));
    EXPECT_XLS_MESSAGE(shortRuns->AsRichString(), kReadingRecord);
}
