/*
 * Tests reading BIFF records from a workbook stream and the record factory. WorkbookStream wraps
 * bytes built with the BiffWriter helpers; each next() returns one record, and header then already
 * holds the header of the record after it. Some records take the records that follow them (ARRAY,
 * TABLE, CONTINUE, HLINKTOOLTIP) as linked parts, and a stray follower is either returned alone or
 * refused. ReadAcrossContinue walks a record and its CONTINUE chain by offset. Errors are checked
 * by their exact message text through EXPECT_XLS_MESSAGE.
 */
#include "workbook/URecordFactory.h"
#include "text/UXlsStringRecords.h"
#include "records/UXlsBaseRecords.h"
#include "base/XlsBytes.h"
#include "formulas/UXlsFormula.h"
#include "records/UXlsHyperLink.h"
#include "records/UXlsOtherRecords.h"
#include "cells/UXlsCellRecords.h"
#include "text/UXlsSST.h"
#include "text/UXlsStrings.h"
#include "formulas/UXlsReferences.h"

#include "BiffWriter.h"
#include "ExpectMessage.h"
#include "WorkbookStream.h"

#include <gtest/gtest.h>
#include <set>

using namespace xls;
using namespace xls_test;

namespace {
// Raised for a record that may not stand where it is, as a STRING after a NUMBER.
const QString kExcelInvalid = QStringLiteral("Error reading Excel records. File invalid");
// Raised by ReadAcrossContinue when the start offset or the requested length goes past the end of
// the chain.
const QString kReadingRecord = QStringLiteral("Error reading record");
} // namespace

TEST(RecordReader, EmptyBodyAndUnknownIds)
{
    // 0x0042 has no factory entry, so it stays a plain TBaseRecord; 0x00E1 has an empty body, so
    // Data() is null.
    WorkbookStream s(record(0x00E1, {}) + record(0x0042, u16(1252)) + eof());
    auto empty = s.next();
    EXPECT_EQ(empty->Id(), 0x00E1);
    EXPECT_EQ(empty->DataSize(), 0);
    EXPECT_EQ(empty->Data(), nullptr);
    auto codePage = s.next();
    const TBaseRecord& codePageRecord = *codePage;
    EXPECT_EQ(typeid(codePageRecord), typeid(TBaseRecord));
    EXPECT_EQ(codePage->Id(), 0x0042);
    EXPECT_EQ(GetWord(codePage->Data(), 0), 1252);
    // Two next() calls have consumed both records, yet header already shows EOF: the reader reads
    // one header ahead.
    EXPECT_EQ(s.header.Id, xlr::EOF_);
}

TEST(RecordReader, EndHeaderWhenThreeBytesOrFewerAreLeft)
{
    {
        // The first record takes 4 header bytes plus a 2-byte body, ending at 6; the three bytes
        // left are too few for a 4-byte header, so they count as the end of the stream.
        WorkbookStream s(record(0x0042, u16(1)) + QByteArray("\x09\x08\x00", 3));
        s.next();
        EXPECT_EQ(s.header.Id, xlr::EOF_);
        EXPECT_EQ(s.header.Size, 0);
        EXPECT_EQ(s.file->Position(), 6); // the three bytes are never read
    }
    {
        // Four bytes are enough for a whole header, so a zero-size record at the end is a real
        // record.
        WorkbookStream s(record(0x0042, u16(1)) + record(0x0043, {}));
        s.next();
        EXPECT_EQ(s.header.Id, 0x0043);
        EXPECT_EQ(s.header.Size, 0);
    }
}

TEST(RecordReader, BodyLongerThanTheStream)
{
    // The header promises 10 bytes but only 2 follow, so 10 - 2 = 8 are missing.
    WorkbookStream s(recordWithSize(0x0042, 10, u16(1)));
    EXPECT_XLS_MESSAGE(s.next(), "End of stream reached with 8 bytes left to read");
}

TEST(RecordReader, EncryptedWorkbookIsRefused)
{
    // The first next() returns BOF; FILEPASS is refused when it is reached, and it is the one
    // factory entry without a constructor.
    WorkbookStream s(bof() + record(xlr::FILEPASS, u16(0) + u16(0x1234) + u16(0x5678)) + eof());
    s.next();
    EXPECT_XLS_MESSAGE(s.next(), "File is password protected");
}

TEST(RecordReader, FormulaTakesArrayAndTableThatFollowIt)
{
    // Contrast with the test below where the same STRING after a NUMBER is refused.
    const QByteArray formula = record(xlr::FORMULA, formulaTextResultBody(0, 0));
    const QByteArray array = record(xlr::ARRAY, QByteArray(14, '\1'));
    const QByteArray table = record(xlr::TABLE, QByteArray(16, '\2'));
    const QByteArray string = record(xlr::STRING, biffString("abc"));
    {
        WorkbookStream s(formula + array + string + eof());
        auto f = s.nextAs<TFormulaRecord>();
        ASSERT_TRUE(f);
        ASSERT_TRUE(f->ArrayRecord());
        EXPECT_EQ(f->ArrayRecord()->DataSize(), 14);
        EXPECT_EQ(s.header.Id, xlr::STRING); // accepted after the linked ARRAY
        auto text = s.nextAs<TStringRecord>();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->GetValue(), "abc");
    }
    {
        WorkbookStream s(formula + table + string + eof());
        auto f = s.nextAs<TFormulaRecord>();
        ASSERT_TRUE(f && f->TableRecord());
        EXPECT_EQ(s.header.Id, xlr::STRING);
    }
    {
        // CONTINUE after the formula: linked, and what follows is not checked.
        WorkbookStream s(record(xlr::NUMBER, numberBody(0, 0, 0, 1)) + record(xlr::CONTINUE, "x") + string + eof());
        auto n = s.next();
        ASSERT_TRUE(n->Continue());
        EXPECT_EQ(s.header.Id, xlr::STRING);
    }
}

TEST(RecordReader, RecordsThatBelongToAnotherRecordComeAloneElsewhere)
{
    const QByteArray number = record(xlr::NUMBER, numberBody(1, 2, 15, 2.5));
    {
        // After a NUMBER, ARRAY is not linked and comes back as its own record.
        WorkbookStream s(number + record(xlr::ARRAY, QByteArray(14, '\0')) + eof());
        EXPECT_TRUE(s.nextAs<TNumberRecord>());
        EXPECT_TRUE(s.nextAs<TArrayRecord>());
    }
    {
        // HLINKTOOLTIP links only to an HLINK; here it is a record of its own.
        WorkbookStream s(number + record(xlr::HLINKTOOLTIP, QByteArray(10, '\0')) + eof());
        s.next();
        EXPECT_TRUE(s.nextAs<TScreenTipRecord>());
    }
    {
        WorkbookStream s(
            record(xlr::HLINK, QByteArray(32, '\0')) + record(xlr::HLINKTOOLTIP, QByteArray(10, '\0')) + eof());
        auto link = s.nextAs<THLinkRecord>();
        ASSERT_TRUE(link);
        EXPECT_TRUE(link->ToolTip());
        // The tooltip was taken into the HLINK, so EOF is next.
        EXPECT_EQ(s.header.Id, xlr::EOF_);
    }
    {
        WorkbookStream s(number + record(xlr::STRING, biffString("abc")) + eof());
        // STRING after a NUMBER is refused rather than returned alone.
        EXPECT_XLS_MESSAGE(s.next(), kExcelInvalid);
    }
    {
        // SHRFMLA may be followed by STRING.
        WorkbookStream s(record(xlr::SHRFMLA, QByteArray(10, '\0')) + record(xlr::STRING, biffString("abc")) + eof());
        EXPECT_TRUE(s.nextAs<TShrFmlaRecord>());
        EXPECT_TRUE(s.nextAs<TStringRecord>());
    }
}

TEST(RecordReader, ContinueRecordsFormAChainInStreamOrder)
{
    // Bodies of 1, 2 and 3 bytes let the order of the chain be read back from the sizes.
    WorkbookStream s(record(xlr::TXO, QByteArray(18, '\0')) + record(xlr::CONTINUE, "a") + record(xlr::CONTINUE, "bb")
        + record(xlr::CONTINUE, "ccc") + eof());
    auto txo = s.next();
    std::vector<int> sizes;
    for (const TBaseRecord* c = txo->Continue(); c; c = c->Continue())
        sizes.push_back(c->DataSize());
    EXPECT_EQ(sizes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(s.header.Id, xlr::EOF_);
    // TotalSize adds each record's 4-byte header to its body: 22 for TXO, then 5, 6 and 7, giving
    // 40.
    EXPECT_EQ(txo->TotalSize(), 4 + 18 + 5 + 6 + 7);
}

TEST(RecordReader, LongContinueChainIsFreedWithoutDeepRecursion)
{
    // The test passes only if destroying txo at the end of scope copes with 200000 links; the size
    // is 22 plus 4 per empty CONTINUE, 800022.
    QByteArray stream = record(xlr::TXO, QByteArray(18, '\0'));
    const QByteArray empty = record(xlr::CONTINUE, {});
    for (int i = 0; i < 200000; ++i)
        stream += empty;
    WorkbookStream s(stream + eof());
    auto txo = s.next();
    EXPECT_EQ(txo->TotalSize(), 22 + 200000 * 4);
}

TEST(RecordReader, ReadAcrossContinue)
{
    auto rec = makeRecord(0x0042, QByteArray("ABCDEFGHIJKL"));
    rec->AddContinue(std::make_unique<TContinueRecord>(xlr::CONTINUE, nullptr, 0)); // empty: passed over
    QByteArray second("abcdefghijklmnopqrst");
    TRecordData data(new quint8[20]);
    std::copy(second.begin(), second.end(), data.get());
    rec->Continue()->AddContinue(std::make_unique<TContinueRecord>(xlr::CONTINUE, std::move(data), 20));

    const TBaseRecord* at = rec.get();
    // From offset 6, "GHIJKL" takes the last 6 bytes of the first body, the empty CONTINUE gives
    // nothing, and "abcd" comes from the 20-byte one, leaving at on it with offset 4.
    int offset = 6;
    char out[10];
    ReadAcrossContinue(at, offset, 10, out);
    EXPECT_EQ(QByteArray(out, 10), "GHIJKLabcd");
    EXPECT_EQ(at, rec->Continue()->Continue());
    EXPECT_EQ(offset, 4);

    ReadAcrossContinue(at, offset, 0, nullptr); // reads nothing, never moves
    EXPECT_EQ(offset, 4);
    // A null target skips the bytes but still moves the offset, 4 + 6 = 10.
    ReadAcrossContinue(at, offset, 6, nullptr); // skips
    EXPECT_EQ(offset, 10);
    // Only 10 bytes are left after offset 10 and no CONTINUE follows, so 11 fails.
    EXPECT_XLS_MESSAGE(ReadAcrossContinue(at, offset, 11, out), kReadingRecord);

    const TBaseRecord* start = rec.get();
    // 13 is past the 12-byte body, which fails even for a zero-length read.
    int past = 13;
    EXPECT_XLS_MESSAGE(ReadAcrossContinue(start, past, 0, nullptr), kReadingRecord);

    EXPECT_XLS_MESSAGE(rec->AddContinue(std::make_unique<TContinueRecord>(xlr::CONTINUE, nullptr, 0)),
        "Trying to add more than one CONTINUE record to the same record");
}

// Every id of the factory creates its class; ids outside stay plain records.
TEST(RecordFactory, CreatesTheClassOfEachId)
{
    // An id seen twice makes insert return false, so duplicate entries fail here.
    std::set<quint16> ids;
    for (const TRecordFactoryEntry& entry : RecordFactoryTable())
        EXPECT_TRUE(ids.insert(entry.Id).second) << std::hex << entry.Id;

    // A body long enough for every constructor's check, with a BIFF8 BOF version.
    QByteArray body = u16(0x0600) + QByteArray(60, '\0');
    // Each entry with a constructor must build a subclass, never a plain TBaseRecord.
    for (const TRecordFactoryEntry& entry : RecordFactoryTable()) {
        if (!entry.Create) {
            EXPECT_EQ(entry.Id, xlr::FILEPASS);
            continue;
        }
        auto record = makeRecord(entry.Id, body);
        EXPECT_EQ(record->Id(), entry.Id);
        const TBaseRecord& made = *record;
        EXPECT_NE(typeid(made), typeid(TBaseRecord)) << std::hex << entry.Id;
    }
    struct Expect {
        quint16 id;
        bool (*is)(const TBaseRecord*);
    };
    // Some ids map to a class shared by several ids, such as TCellRecord for NUMBER or
    // TIgnoreRecord for DBCELL, so these are checked with dynamic_cast instead of typeid.
    const Expect expected[] = {
        {xlr::FORMULA, [](const TBaseRecord* r) { return dynamic_cast<const TFormulaRecord*>(r) != nullptr; }},
        {xlr::LABELSST, [](const TBaseRecord* r) { return dynamic_cast<const TLabelSSTRecord*>(r) != nullptr; }},
        {xlr::LABEL, [](const TBaseRecord* r) { return dynamic_cast<const TLabelRecord*>(r) != nullptr; }},
        {xlr::RSTRING, [](const TBaseRecord* r) { return dynamic_cast<const TRStringRecord*>(r) != nullptr; }},
        {xlr::ROW, [](const TBaseRecord* r) { return dynamic_cast<const TRowRecord*>(r) != nullptr; }},
        {xlr::BOF, [](const TBaseRecord* r) { return dynamic_cast<const TBOFRecord*>(r) != nullptr; }},
        {xlr::SST, [](const TBaseRecord* r) { return dynamic_cast<const TSSTRecord*>(r) != nullptr; }},
        {xlr::DBCELL, [](const TBaseRecord* r) { return dynamic_cast<const TIgnoreRecord*>(r) != nullptr; }},
        {xlr::BOTTOMMARGIN, [](const TBaseRecord* r) { return dynamic_cast<const TMarginRecord*>(r) != nullptr; }},
        {xlr::EXTERNNAME2, [](const TBaseRecord* r) { return dynamic_cast<const TExternNameRecord*>(r) != nullptr; }},
        {xlr::NUMBER, [](const TBaseRecord* r) { return dynamic_cast<const TCellRecord*>(r) != nullptr; }},
        {xlr::MERGEDCELLS, [](const TBaseRecord* r) { return dynamic_cast<const TRangeRecord*>(r) != nullptr; }},
    };
    for (const Expect& e : expected)
        EXPECT_TRUE(e.is(makeRecord(e.id, body).get())) << std::hex << e.id;
}
