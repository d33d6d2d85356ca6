#pragma once

// BIFF8 records: the base record classes, the record reader that turns the
// workbook stream into record objects (one logical record per call, with its
// CONTINUE chain and the records linked into it) and the two routines that
// read a body running on into its continuations.

#include <QVariant>
#include <QtGlobal>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>
#include <span>

namespace xls {

class TOle2File;

// Record ids the reader knows by name.
namespace xlr {
inline constexpr quint16 FORMULA = 0x0006;
// The id older versions gave FORMULA; some writers still store formula cells
// under it. The reader reads it as FORMULA.
inline constexpr quint16 FORMULA_OLD = 0x0406;
inline constexpr quint16 EOF_ = 0x000A;
inline constexpr quint16 PRECISION = 0x000E;
inline constexpr quint16 REFMODE = 0x000F;
inline constexpr quint16 HEADER = 0x0014;
inline constexpr quint16 FOOTER = 0x0015;
inline constexpr quint16 EXTERNSHEET = 0x0017;
inline constexpr quint16 NAME = 0x0018;
inline constexpr quint16 VERTICALPAGEBREAKS = 0x001A;
inline constexpr quint16 HORIZONTALPAGEBREAKS = 0x001B;
inline constexpr quint16 NOTE = 0x001C;
inline constexpr quint16 DATEMODE = 0x0022;
inline constexpr quint16 EXTERNNAME = 0x0023;
inline constexpr quint16 LEFTMARGIN = 0x0026;
inline constexpr quint16 RIGHTMARGIN = 0x0027;
inline constexpr quint16 TOPMARGIN = 0x0028;
inline constexpr quint16 BOTTOMMARGIN = 0x0029;
inline constexpr quint16 PRINTGRIDLINES = 0x002B;
inline constexpr quint16 FILEPASS = 0x002F;
inline constexpr quint16 FONT = 0x0031;
inline constexpr quint16 CONTINUE = 0x003C;
inline constexpr quint16 WINDOW1 = 0x003D;
inline constexpr quint16 PANE = 0x0041;
inline constexpr quint16 CODEPAGE = 0x0042;
inline constexpr quint16 PLS = 0x004D;
inline constexpr quint16 DEFCOLWIDTH = 0x0055;
inline constexpr quint16 XCT = 0x0059;
inline constexpr quint16 CRN = 0x005A;
inline constexpr quint16 OBJ = 0x005D;
inline constexpr quint16 TEMPLATE = 0x0060;
inline constexpr quint16 COLINFO = 0x007D;
inline constexpr quint16 GUTS = 0x0080;
inline constexpr quint16 WSBOOL = 0x0081;
inline constexpr quint16 HCENTER = 0x0083;
inline constexpr quint16 VCENTER = 0x0084;
inline constexpr quint16 BOUNDSHEET = 0x0085;
inline constexpr quint16 PALETTE = 0x0092;
inline constexpr quint16 STANDARDWIDTH = 0x0099;
inline constexpr quint16 AUTOFILTERINFO = 0x009D;
inline constexpr quint16 SCL = 0x00A0;
inline constexpr quint16 SETUP = 0x00A1;
inline constexpr quint16 MULRK = 0x00BD;
inline constexpr quint16 MULBLANK = 0x00BE;
inline constexpr quint16 OBPROJ = 0x00D3;
inline constexpr quint16 RSTRING = 0x00D6;
inline constexpr quint16 DBCELL = 0x00D7;
inline constexpr quint16 BOOKBOOL = 0x00DA;
inline constexpr quint16 XF = 0x00E0;
inline constexpr quint16 MERGEDCELLS = 0x00E5;
inline constexpr quint16 MSODRAWINGGROUP = 0x00EB;
inline constexpr quint16 MSODRAWING = 0x00EC;
inline constexpr quint16 MSODRAWINGSELECTION = 0x00ED;
inline constexpr quint16 SST = 0x00FC;
inline constexpr quint16 LABELSST = 0x00FD;
inline constexpr quint16 EXTSST = 0x00FF;
inline constexpr quint16 TABID = 0x013D;
inline constexpr quint16 SUPBOOK = 0x01AE;
inline constexpr quint16 CONDFMT = 0x01B0;
inline constexpr quint16 CF = 0x01B1;
inline constexpr quint16 DVAL = 0x01B2;
inline constexpr quint16 TXO = 0x01B6;
inline constexpr quint16 HLINK = 0x01B8;
inline constexpr quint16 CODENAME = 0x01BA;
inline constexpr quint16 RECALCID = 0x01C1;
inline constexpr quint16 DIMENSIONS = 0x0200;
inline constexpr quint16 BLANK = 0x0201;
inline constexpr quint16 NUMBER = 0x0203;
inline constexpr quint16 LABEL = 0x0204;
inline constexpr quint16 BOOLERR = 0x0205;
inline constexpr quint16 STRING = 0x0207;
inline constexpr quint16 ROW = 0x0208;
inline constexpr quint16 INDEX = 0x020B;
inline constexpr quint16 ARRAY = 0x0221;
inline constexpr quint16 EXTERNNAME2 = 0x0223;
inline constexpr quint16 DEFAULTROWHEIGHT = 0x0225;
inline constexpr quint16 TABLE = 0x0236;
inline constexpr quint16 WINDOW2 = 0x023E;
inline constexpr quint16 RK = 0x027E;
inline constexpr quint16 STYLE = 0x0293;
inline constexpr quint16 FORMAT = 0x041E;
inline constexpr quint16 SHRFMLA = 0x04BC;
inline constexpr quint16 HLINKTOOLTIP = 0x0800;
inline constexpr quint16 BOF = 0x0809;
inline constexpr quint16 BEGIN = 0x1033;
inline constexpr quint16 END = 0x1034;
inline constexpr quint16 AI = 0x1051;
inline constexpr quint16 FBI = 0x1060;
} // namespace xlr

// The 4-byte header in front of every record.
struct TRecordHeader {
    quint16 Id = 0;
    quint16 Size = 0;
};

// A record body: owned bytes, none for an empty body.
using TRecordData = std::unique_ptr<quint8[]>;

// A body owning a copy of Size bytes.
TRecordData CopyRecordData(const quint8* Bytes, std::size_t Size);

// A record of type T made from a copy of a body of at most 65535 bytes.
template <typename T> std::unique_ptr<T> MakeRecordFromBytes(quint16 aId, const quint8* Bytes, std::size_t Size)
{
    return std::make_unique<T>(aId, CopyRecordData(Bytes, Size), quint16(Size));
}

class TContinueRecord;

// One BIFF8 record: id, owned body and owned continuation chain. Derived
// classes read their fields in place from the body; a constructor that
// checks the body raises, and the body goes with the failed object.
class TBaseRecord {
public:
    TBaseRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    virtual ~TBaseRecord();
    TBaseRecord(const TBaseRecord&) = delete;
    TBaseRecord& operator=(const TBaseRecord&) = delete;

    quint16 Id() const { return FId; }
    const quint8* Data() const { return FData.get(); }
    quint8* Data() { return FData.get(); }
    quint16 DataSize() const { return FDataSize; }
    std::span<const quint8> Body() const { return {FData.get(), FDataSize}; }

    // First record of the continuation chain, or none.
    TContinueRecord* Continue() const { return FContinue.get(); }
    // Links a continuation to a record that has none yet.
    void AddContinue(std::unique_ptr<TContinueRecord> aContinue);
    // Detaches the whole chain (the caller owns it afterwards).
    std::unique_ptr<TContinueRecord> TakeContinue();

    // Replaces the body (for records rewritten in place, such as formulas
    // that take a shared formula's tokens).
    void ReplaceData(TRecordData aData, quint16 aDataSize);

    // Size as stored: header, body and the chain.
    virtual qint64 TotalSize() const;
    virtual qint64 TotalSizeNoHeaders() const;

protected:
    // Raises "Record with ID 0x%x is invalid" when the body is shorter than
    // the fields the class reads, so no accessor reads past the body.
    void RequireDataSize(int aMinimum) const;

private:
    // The two 16-bit fields side by side keep the record small: a workbook
    // holds one of these per formula and per record it keeps whole.
    quint16 FId;
    quint16 FDataSize;
    TRecordData FData;
    std::unique_ptr<TContinueRecord> FContinue;
};

class TContinueRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

// A record read and dropped: it counts for nothing in a list's size.
class TIgnoreRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    qint64 TotalSize() const override { return 0; }
    qint64 TotalSizeNoHeaders() const override { return 0; }
};

// A record whose body starts with a cell position (row, column).
class TBaseRowColRecord : public TBaseRecord {
public:
    TBaseRowColRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 Row() const;
    quint16 Column() const;
};

// A cell value record: row, column and format index, and a value.
class TCellRecord : public TBaseRowColRecord {
public:
    TCellRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 XF() const;
    // The cell's value; each cell class supplies its own (empty here).
    virtual QVariant GetValue() const { return QVariant(); }
};

// Takes a record of class T out of a generic record pointer (the factory
// made it of that class).
template <typename T> std::unique_ptr<T> TakeAs(std::unique_ptr<TBaseRecord>& Record)
{
    return std::unique_ptr<T>(static_cast<T*>(Record.release()));
}

// ---- Reading the stream ----------------------------------------------------------------

// The reading of whole records (ReadNextRecord, AttachFollowingRecords,
// CreateRecord) needs every record class: they are the record factory's
// (workbook/URecordFactory.h), which the layers below reach through
// TRecordSource (records/URecordSource.h).

// Reads the body of the record whose header RecordHeader holds into Body
// (for records decoded in place, without a record object) and leaves the
// next header in RecordHeader as ReadNextRecord does. CONTINUE records after
// it are read and dropped; a STRING record after it fails with "Error
// reading Excel records. File invalid". MinSize is the body the record
// needs: a shorter one fails with "Record with ID 0x%x is invalid".
void ReadRecordBody(TOle2File& DataStream, TRecordHeader& RecordHeader, int MinSize, std::vector<quint8>& Body);

// Reads the body as ReadRecordBody does and leaves the next header in
// RecordHeader, nothing more: the caller decides what the records after it
// belong to. Returns false at the end of the stream.
bool ReadRecordBodyOnly(TOle2File& DataStream, TRecordHeader& RecordHeader, int MinSize, std::vector<quint8>& Body);

// Reads the run of CONTINUE records whose first header is in RecordHeader
// and links them to Record as a chain.
void LoadContinueRecords(TOle2File& DataStream, TBaseRecord& Record, TRecordHeader& RecordHeader);

// Reads a body of Size bytes (none for 0).
TRecordData ReadRecordData(TOle2File& DataStream, quint16 Size);

// Reads the next header, or sets the end header when three bytes or fewer
// are left. Returns false at the end.
bool AdvanceRecordHeader(TOle2File& DataStream, TRecordHeader& RecordHeader);

// Reads a 4-byte record header from the stream.
void ReadRecordHeader(TOle2File& DataStream, TRecordHeader& RecordHeader);

// Copies Count bytes of a record body that may run on into its
// continuations, from Offset of Record, into Destination (skips them when
// Destination is null). Record and Offset end after the last byte read.
// Fails with "Error reading record" when the bytes are not there.
void ReadAcrossContinue(const TBaseRecord*& Record, int& Offset, qint64 Count, void* Destination);

// The same, into a byte array that grows only as the bytes are found, so an
// untrusted count never sizes an allocation.
QByteArray ReadBytesAcrossContinue(const TBaseRecord*& Record, int& Offset, qint64 Count);

// True when no byte is left at Record/Offset or in the continuations after it.
bool AtEndAcrossContinue(const TBaseRecord* Record, int Offset);

// Walks the characters of a string body. Entering a continuation, its first
// byte is a new option byte whose bit 0 sets the width of the characters
// that follow in it. OnPiece receives each run of characters of one width.
using TStringPieceHandler = std::function<void(bool Wide, const quint8* Chars, int CharCount)>;
void ReadStringAcrossContinue(
    const TBaseRecord*& Record, int& Offset, qint64 CharCount, bool Wide, const TStringPieceHandler& OnPiece);
// The same, gathering the characters into a text.
QString ReadTextAcrossContinue(const TBaseRecord*& Record, int& Offset, qint64 CharCount, bool Wide);

} // namespace xls

// A record class that adds nothing to TBaseRecord but its type.
#define XLS_RECORD_CLASS(Name)                                                                                         \
    class Name : public xls::TBaseRecord {                                                                             \
    public:                                                                                                            \
        using xls::TBaseRecord::TBaseRecord;                                                                           \
    }
