/*
 * Builds the base record objects, each owning a body and a singly linked chain of CONTINUE
 * records, reads record headers and bodies from the OLE2 stream, and walks bodies that run on into
 * their continuations. The stream readers share one RecordHeader by reference: each consumes the
 * body whose header it holds, then reads the next header into it, so calls must follow stream
 * order. The walkers take Record and Offset by reference and leave them after the last byte read,
 * so successive reads pick up where the last one ended.
 */
#include "records/UXlsBaseRecords.h"

#include "storage/UOle2Impl.h"
#include "records/UXlsOtherRecords.h"
#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <array>
#include <cstring>

namespace xls {

// ---- TBaseRecord ----------------------------------------------------------------

TBaseRecord::TBaseRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : FId(aId)
    , FDataSize(aDataSize)
    , FData(std::move(aData))
{
}

TBaseRecord::~TBaseRecord()
{
    // Free the chain one link at a time: a long run of CONTINUE records must
    // not turn into deep recursion.
    std::unique_ptr<TContinueRecord> next = std::move(FContinue);
    while (next) {
        // Detaching the successor before next is overwritten leaves the freed link with an empty
        // chain, so its own destructor loops zero times; for A→B→C, A's destructor frees B, then
        // C, one at a time.
        std::unique_ptr<TContinueRecord> after = std::move(next->FContinue);
        next = std::move(after);
    }
}

void TBaseRecord::AddContinue(std::unique_ptr<TContinueRecord> aContinue)
{
    // LoadContinueRecords always calls this on the current tail, so a chain grows without reaching
    // this raise.
    if (FContinue)
        XlsRaise(msg::ErrTooManyContinue);
    FContinue = std::move(aContinue);
}

// Afterwards TotalSize counts only this record's header and body.
std::unique_ptr<TContinueRecord> TBaseRecord::TakeContinue() { return std::move(FContinue); }

// The continuation chain is kept as it is; only the first body changes.
void TBaseRecord::ReplaceData(TRecordData aData, quint16 aDataSize)
{
    FData = std::move(aData);
    FDataSize = aDataSize;
}

qint64 TBaseRecord::TotalSize() const
{
    // Each header is 4 bytes. For example, a 10-byte body with continuations of 8 and 0 bytes
    // gives 14 + 12 + 4 = 30.
    qint64 total = 4 + FDataSize;
    for (const TBaseRecord* c = FContinue.get(); c; c = c->Continue())
        total += 4 + c->DataSize();
    return total;
}

qint64 TBaseRecord::TotalSizeNoHeaders() const
{
    qint64 total = FDataSize;
    for (const TBaseRecord* c = FContinue.get(); c; c = c->Continue())
        total += c->DataSize();
    return total;
}

void TBaseRecord::RequireDataSize(int aMinimum) const
{
    if (FDataSize < aMinimum)
        XlsRaiseInvalidRecord(FId, aMinimum, FDataSize);
}

TBaseRowColRecord::TBaseRowColRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    // Row and column are words at offsets 0 and 2.
    RequireDataSize(4);
}

quint16 TBaseRowColRecord::Row() const { return GetWord(Body(), 0); }
quint16 TBaseRowColRecord::Column() const { return GetWord(Body(), 2); }

TCellRecord::TCellRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRowColRecord(aId, std::move(aData), aDataSize)
{
    // The base constructor already checked 4 bytes, so this check adds the XF word at offset 4; a
    // 4- or 5-byte body raises here.
    RequireDataSize(6); // row, column and format index
}

quint16 TCellRecord::XF() const { return GetWord(Body(), 4); }

// ---- Reading the stream ------------------------------------------------------------------------

namespace {

// The two helpers of every record read, kept here so that the reading in
// this file inlines them.
TRecordData readBody(TOle2File& DataStream, quint16 size)
{
    // A size of 0 leaves the body null, so Data() is null for an empty record.
    TRecordData data;
    if (size > 0) {
        data.reset(new quint8[size]);
        DataStream.ReadMem(data.get(), size);
    }
    return data;
}

void readHeader(TOle2File& DataStream, TRecordHeader& RecordHeader)
{
    quint8 bytes[4];
    DataStream.ReadMem(bytes, 4);
    const quint16 id = GetWord(bytes, 0);
    // Mapping the old id here means callers only ever see FORMULA.
    RecordHeader.Id = id == xlr::FORMULA_OLD ? xlr::FORMULA : id;
    RecordHeader.Size = GetWord(bytes, 2);
}

bool advanceHeader(TOle2File& DataStream, TRecordHeader& RecordHeader)
{
    if (DataStream.NextEof(3)) {
        // The EOF_ header with size 0 lets loops that test the id stop as well as those that test
        // the return value.
        RecordHeader = TRecordHeader{xlr::EOF_, 0};
        return false;
    }
    readHeader(DataStream, RecordHeader);
    return true;
}

} // namespace

TRecordData ReadRecordData(TOle2File& DataStream, quint16 Size) { return readBody(DataStream, Size); }

bool AdvanceRecordHeader(TOle2File& DataStream, TRecordHeader& RecordHeader)
{
    return advanceHeader(DataStream, RecordHeader);
}

TRecordData CopyRecordData(const quint8* Bytes, std::size_t Size)
{
    TRecordData data(new quint8[Size]);
    // Size 0 still allocates, unlike readBody; the guard keeps memcpy from being given a possibly
    // null source.
    if (Size > 0)
        std::memcpy(data.get(), Bytes, Size);
    return data;
}

void ReadRecordHeader(TOle2File& DataStream, TRecordHeader& RecordHeader) { readHeader(DataStream, RecordHeader); }

bool ReadRecordBodyOnly(TOle2File& DataStream, TRecordHeader& RecordHeader, int MinSize, std::vector<quint8>& Body)
{
    const quint16 id = RecordHeader.Id;
    Body.resize(RecordHeader.Size);
    DataStream.ReadMem(Body.data(), RecordHeader.Size);
    // The check comes after the read, so the stream is already past the short body when it raises.
    if (int(Body.size()) < MinSize)
        XlsRaiseInvalidRecord(id, MinSize, qint64(Body.size()));
    return advanceHeader(DataStream, RecordHeader);
}

void ReadRecordBody(TOle2File& DataStream, TRecordHeader& RecordHeader, int MinSize, std::vector<quint8>& Body)
{
    if (!ReadRecordBodyOnly(DataStream, RecordHeader, MinSize, Body))
        return;
    // Only a STRING directly after the body raises; it is checked before CONTINUE records are
    // skipped.
    if (RecordHeader.Id == xlr::STRING) // a formula's text result after a cell that is no formula
        XlsRaise(msg::ErrExcelInvalid);
    std::vector<quint8> dropped;
    // The scratch buffer is reused for each CONTINUE, only to move the stream past its body.
    while (RecordHeader.Id == xlr::CONTINUE) {
        dropped.resize(RecordHeader.Size);
        DataStream.ReadMem(dropped.data(), RecordHeader.Size);
        if (!advanceHeader(DataStream, RecordHeader))
            return;
    }
}

void LoadContinueRecords(TOle2File& DataStream, TBaseRecord& Record, TRecordHeader& RecordHeader)
{
    TBaseRecord* current = &Record;
    // current is always the tail: for Record followed by C1 and C2 the chain becomes Record→C1→C2,
    // and AddContinue never finds a filled slot.
    while (RecordHeader.Id == xlr::CONTINUE) {
        auto next = std::make_unique<TContinueRecord>(
            xlr::CONTINUE, readBody(DataStream, RecordHeader.Size), RecordHeader.Size);
        TContinueRecord* linked = next.get();
        current->AddContinue(std::move(next));
        current = linked;
        if (!advanceHeader(DataStream, RecordHeader))
            return;
    }
}

// ---- Reading across continuations ----------------------------------------------------------------

namespace {

// Bytes left in the current body after Offset; an offset beyond the body
// fails.
qint64 bytesLeft(const TBaseRecord* Record, int Offset)
{
    // For example, DataSize 10 at Offset 12 gives −2 and raises; Offset 10 gives 0, which is
    // valid.
    const qint64 left = qint64(Record->DataSize()) - Offset;
    if (left < 0)
        XlsRaise(msg::ErrReadingRecord);
    return left;
}

void moveToContinue(const TBaseRecord*& Record, int& Offset)
{
    const TBaseRecord* next = Record->Continue();
    if (!next)
        XlsRaise(msg::ErrReadingRecord);
    Record = next;
    Offset = 0;
}

// Hands Count bytes of a body that may run on into its continuations to
// Sink, one piece per body, and leaves Record and Offset after the last byte.
// Nothing is sized by Count: a count larger than the bytes there fails when
// the chain ends, after the pieces that were found.
template <typename F> void walkAcrossContinue(const TBaseRecord*& Record, int& Offset, qint64 Count, F&& Sink)
{
    // This also checks the starting offset when Count is 0 or less, though nothing is read then.
    qint64 left = bytesLeft(Record, Offset);
    while (Count > 0) {
        // An empty continuation also gives left 0, so the loop moves on past it without a Sink
        // call.
        if (left == 0) {
            moveToContinue(Record, Offset);
            left = Record->DataSize();
            continue;
        }
        // For example, 7 bytes from Offset 6 of a 10-byte body go out as 4 bytes, then 3 from the
        // continuation, leaving Offset 3 in that continuation.
        const qint64 n = std::min(Count, left);
        Sink(Record->Data() + Offset, n);
        Offset += int(n);
        Count -= n;
        left -= n;
    }
}

} // namespace

void ReadAcrossContinue(const TBaseRecord*& Record, int& Offset, qint64 Count, void* Destination)
{
    quint8* out = static_cast<quint8*>(Destination);
    walkAcrossContinue(Record, Offset, Count, [&out](const quint8* Piece, qint64 n) {
        // With a null Destination the bytes are skipped, but Record and Offset still advance.
        if (out) {
            std::memcpy(out, Piece, size_t(n));
            out += n;
        }
    });
}

QByteArray ReadBytesAcrossContinue(const TBaseRecord*& Record, int& Offset, qint64 Count)
{
    QByteArray bytes;
    walkAcrossContinue(Record, Offset, Count,
        [&bytes](const quint8* Piece, qint64 n) { bytes.append(reinterpret_cast<const char*>(Piece), qsizetype(n)); });
    return bytes;
}

bool AtEndAcrossContinue(const TBaseRecord* Record, int Offset)
{
    // A later empty continuation does not count; any non-empty one means bytes remain.
    if (qint64(Record->DataSize()) - Offset > 0)
        return false;
    for (const TBaseRecord* next = Record->Continue(); next; next = next->Continue())
        if (next->DataSize() > 0)
            return false;
    return true;
}

void ReadStringAcrossContinue(
    const TBaseRecord*& Record, int& Offset, qint64 CharCount, bool Wide, const TStringPieceHandler& OnPiece)
{
    // Wide is a copy: each continuation's option byte changes it for the pieces read after that
    // point, and the caller's flag is left as it was.
    while (CharCount > 0) {
        const qint64 left = bytesLeft(Record, Offset);
        if (left == 0) {
            moveToContinue(Record, Offset);
            if (Record->DataSize() == 0)
                continue; // an empty continuation carries no option byte
            Wide = (Record->Data()[0] & 1) != 0;
            Offset = 1;
            continue;
        }
        const int charSize = Wide ? 2 : 1;
        // For example, 5 wide characters with 6 bytes left give a piece of 3; the remaining 2 are
        // read from the next continuation at the width its option byte sets.
        const qint64 n = std::min(CharCount, left / charSize);
        // A single byte left while wide gives n = 0; 3 bytes left while wide yields one character
        // first, then reaches this with 1 byte left.
        if (n == 0) // half a 16-bit character at the end of a body
            XlsRaise(msg::ErrReadingRecord);
        OnPiece(Wide, Record->Data() + Offset, int(n));
        Offset += int(n * charSize);
        CharCount -= n;
    }
}

QString ReadTextAcrossContinue(const TBaseRecord*& Record, int& Offset, qint64 CharCount, bool Wide)
{
    QString text;
    ReadStringAcrossContinue(Record, Offset, CharCount, Wide,
        [&text](bool PieceWide, const quint8* Chars, int n) { text += StoredChars(Chars, n, PieceWide); });
    return text;
}

} // namespace xls
