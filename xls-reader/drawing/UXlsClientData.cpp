/*
 * Reads the BIFF records that follow a client atom of a sheet drawing. TMsObj takes the OBJ
 * record; for a chart object it also reads the BOF and the chart substream through the record
 * source, and for a picture object it keeps an IMDATA record that comes right after. TTXO takes
 * the TXO record, reads its text from the first CONTINUE part and its runs from the next one. Each
 * one then takes the CONTINUE chain after its own bytes as RemainingData, which the drawing loads
 * next; Clear runs first in every load so that nothing of an earlier load is kept.
 */
#include "drawing/UXlsClientData.h"

#include "records/UXlsOtherRecords.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

namespace xls {

namespace {

constexpr quint16 kImData = 0x007F;
constexpr quint16 kCmoChart = 5;
constexpr quint16 kCmoPicture = 8;

// Every part of a chain is owned by the record the walk started from; the
// walk's const view of a part is the part itself.
TBaseRecord* owned(const TBaseRecord* Part) { return const_cast<TBaseRecord*>(Part); }

} // namespace

TBaseClientData::~TBaseClientData() = default;

void TBaseClientData::Clear() { RemainingData.reset(); }

// ---- TMsObj ----------------------------------------------------------------

TMsObj::TMsObj() = default;
TMsObj::~TMsObj() = default;

quint16 TMsObj::Id() const
{
    // The object id is the word at offset 6 of the OBJ body, so a body of fewer than 8 bytes gives
    // 0.
    if (!FObjRecord || FObjRecord->DataSize() < 8)
        return 0;
    return GetWord(FObjRecord->Data(), 6);
}

void TMsObj::Clear()
{
    TBaseClientData::Clear();
    FObjRecord.reset();
    FChart.reset();
    FImData.reset();
}

void TMsObj::LoadFromStream(TOle2File& DataStream, TRecordHeader& RecordHeader, std::unique_ptr<TBaseRecord> First,
    TSST* SST, const TDrawingRecordSource& Records)
{
    // Drops any earlier chart, IMDATA record and remaining data, so a second load starts empty.
    Clear();
    // First must be an OBJ record, because the cast does not check its class.
    std::unique_ptr<TObjRecord> obj(static_cast<TObjRecord*>(First.release()));
    if (obj->ObjId == TObjRecord::ftCmo && obj->CmoId == kCmoChart) {
        // RecordHeader holds the header of the next unread record, so a chart object must be
        // followed directly by its BOF.
        if (RecordHeader.Id != xlr::BOF)
            XlsRaise(msg::ErrExcelInvalid);
        std::unique_ptr<TBaseRecord> bof = Records.ReadNextRecord(DataStream, RecordHeader);
        std::unique_ptr<TEmbeddedChart> chart = Records.MakeEmbeddedChart();
        chart->LoadFromStream(DataStream, RecordHeader, TakeAs<TBOFRecord>(bof), SST);
        FChart = std::move(chart);
    } else if (obj->ObjId == TObjRecord::ftCmo && obj->CmoId == kCmoPicture && RecordHeader.Id == kImData) {
        // IMDATA is read only when its header is the next one; any other record is left for the
        // caller.
        FImData = Records.ReadNextRecord(DataStream, RecordHeader);
    }
    // Runs before the chart's remaining data is looked at, so CONTINUE parts found after the OBJ's
    // own sub-records take precedence.
    ScanSubRecords(*obj);
    if (FChart && !RemainingData)
        RemainingData = FChart->TakeRemainingData();
    // Stored last, after ScanSubRecords has taken the CONTINUE parts out of the record.
    FObjRecord = std::move(obj);
}

void TMsObj::ScanSubRecords(TBaseRecord& First)
{
    const TBaseRecord* part = &First;
    int pos = 0;
    for (;;) {
        quint8 head[4];
        // Each sub-record begins with a type word and a length word, and the 4 header bytes may
        // span two parts; part then moves on to the later one.
        ReadAcrossContinue(part, pos, 4, head);
        const quint16 type = GetWord(head, 0);
        const int length = GetWord(head, 2);
        // For example, in a 20-byte part with pos at 16 after the header, a length of 8 reaches
        // 24, which is past the part. The rest of the chain is then taken as drawing bytes.
        if (pos + length > part->DataSize()) {
            // The sub-record runs past its part: what follows is drawing data.
            RemainingData = owned(part)->TakeContinue();
            return;
        }
        pos += length;
        // Type 0 ends the sub-record list, and the parts after the current one are the drawing's.
        if (type == 0) {
            RemainingData = owned(part)->TakeContinue();
            return;
        }
    }
}

// ---- TTXO ----------------------------------------------------------------

TTXO::TTXO() = default;
TTXO::~TTXO() = default;

void TTXO::Clear()
{
    TBaseClientData::Clear();
    FTXO.reset();
}

void TTXO::LoadFromStream(
    TOle2File&, TRecordHeader&, std::unique_ptr<TBaseRecord> First, TSST*, const TDrawingRecordSource&)
{
    Clear();
    FTXO.reset(static_cast<TTXORecord*>(First.release()));
    QString text;
    TRTFRunList runs;
    // Called only so that RemainingData gets set; the text and runs are thrown away here.
    GetTextAndRuns(text, runs);
}

QString TTXO::Value()
{
    QString text;
    TRTFRunList runs;
    GetTextAndRuns(text, runs);
    return text;
}

void TTXO::GetTextAndRuns(QString& Text, TRTFRunList& Runs)
{
    Text.clear();
    Runs.clear();
    // Without CONTINUE parts there is no text, and RemainingData is left as it is.
    if (!FTXO || !FTXO->Continue())
        return;
    // The two words read next sit at offsets 10 and 12, so the body needs 14 bytes.
    if (FTXO->DataSize() < 14)
        XlsRaiseInvalidRecord(FTXO->Id(), 14, FTXO->DataSize());
    const int textLength = GetWord(FTXO->Data(), 10);
    // Each run takes 8 bytes, so a byte count of 24 gives 3 runs.
    const int runCount = GetWord(FTXO->Data(), 12) / 8;
    // With no text, every CONTINUE part after the TXO carries drawing bytes.
    if (textLength == 0) {
        RemainingData = FTXO->TakeContinue();
        return;
    }

    // The text: each part starts with its own width flag.
    const TBaseRecord* part = FTXO->Continue();
    if (part->DataSize() < 1)
        XlsRaise(msg::ErrReadingRecord);
    // The characters start after the flag byte, and bit 0 of that byte is passed on as the width
    // flag.
    int pos = 1;
    Text = ReadTextAcrossContinue(part, pos, textLength, (part->Data()[0] & 1) != 0);

    // The runs start in the part after the text; without that part there
    // are none.
    const TBaseRecord* runsPart = part->Continue();
    if (!runsPart)
        return;
    if (runCount == 0) {
        // With no runs, only the part after the text is used by the TXO, and the parts that follow
        // it are drawing bytes.
        RemainingData = owned(runsPart)->TakeContinue();
        return;
    }
    const TBaseRecord* end = runsPart;
    int runPos = 0;
    Runs.reserve(size_t(runCount));
    for (int i = 0; i < runCount; ++i) {
        quint8 run[8];
        // end may move into later parts while the runs are read, so the remaining data is whatever
        // follows the part where the last run ends.
        ReadAcrossContinue(end, runPos, 8, run);
        Runs.push_back({GetWord(run, 0), GetWord(run, 2)});
    }
    RemainingData = owned(end)->TakeContinue();
}

} // namespace xls
