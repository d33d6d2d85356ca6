/*
 * Implements the simple record classes of the globals and sheet sections. Each constructor hands
 * id, data and size to the base class, then calls RequireDataSize with the largest offset any
 * accessor or setter of that class touches, so later fixed-offset reads and writes stay inside the
 * body. Getters read words or cardinals from Body(), and setters write through Data().
 */
#include "records/UXlsOtherRecords.h"

#include "base/XlsBytes.h"
#include "base/XlsMessages.h"

#include <cmath>
#include <cstring>

namespace xls {

TBOFRecord::TBOFRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    // The four bytes cover the version word at 0 and the type word at 2.
    RequireDataSize(4);
    // Any version other than 0x0600 raises an Unsupported error, so a stream opens only when its
    // BOF says BIFF8.
    if (Version() != BIFF8_VERSION)
        XlsRaise(msg::ErrInvalidVersion, TXlsErrorKind::Unsupported);
}

quint16 TBOFRecord::Version() const { return GetWord(Body(), 0); }
quint16 TBOFRecord::BOFType() const { return GetWord(Body(), 2); }

// ---- ROW ----------------------------------------------------------------

TRowRecord::TRowRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRowColRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(TRowFields::Size);
    // Clears the word at offset 8 in the record's own data every time a ROW record is constructed;
    // the 16-byte check above guarantees that offset exists.
    SetWord(Data(), 8, 0);
}

std::array<quint8, TRowFields::Size> TRowFields::Standard(quint16 aRow)
{
    std::array<quint8, Size> body{};
    SetWord(body.data(), 0, aRow);
    SetWord(body.data(), 6, StandardHeight);
    // The options word sits at offset 12, so setting its high byte gives 0x0100; bits 0x20 and
    // 0x80 stay clear, and XF() therefore reports 15 without reading offset 14.
    body[13] = 1; // options 0x0100
    SetWord(body.data(), 14, StandardXF);
    return body;
}

std::unique_ptr<TRowRecord> TRowRecord::CreateStandard(quint16 aRow)
{
    const std::array<quint8, TRowFields::Size> body = TRowFields::Standard(aRow);
    // The array's 16 bytes pass the constructor's size check.
    return MakeRecordFromBytes<TRowRecord>(xlr::ROW, body.data(), body.size());
}

// ---- Window, zoom, widths ----------------------------------------------------------------

TWindow1Record::TWindow1Record(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(16);
}

quint16 TWindow1Record::ActiveSheet() const { return GetWord(Body(), 10); }

// Sixteen bytes cover offsets 10 to 15; changing the active sheet also resets the first visible
// tab and the selected-tab count.
void TWindow1Record::SetActiveSheet(quint16 aSheet)
{
    SetWord(Data(), 10, aSheet);
    SetWord(Data(), 12, 0); // first visible tab
    SetWord(Data(), 14, 1); // number of selected tabs
}

TWindow2Record::TWindow2Record(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(2);
}

// Either bit of 0x0600 counts as selected; SetSelected sets or clears both together.
bool TWindow2Record::Selected() const { return (GetWord(Body(), 0) & 0x0600) != 0; }

void TWindow2Record::SetSelected(bool aValue)
{
    const quint16 options = GetWord(Body(), 0);
    SetWord(Data(), 0, aValue ? (options | 0x0600) : (options & ~0x0600));
}

TSCLRecord::TSCLRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(4);
}

int TSCLRecord::Zoom() const
{
    const quint16 numerator = GetWord(Body(), 0);
    const quint16 denominator = GetWord(Body(), 2);
    // A zero denominator would divide by zero, so it stands for 100 percent.
    if (denominator == 0)
        return 100;
    // For example, 3/2 gives 150, and 1/8 gives 12.5, which rounds to 12.
    return int(std::nearbyint(double(numerator) * 100.0 / double(denominator))); // halves to even
}

TDefColWidthRecord::TDefColWidthRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(2);
}

quint16 TDefColWidthRecord::Width() const { return GetWord(Body(), 0); }

TStandardWidthRecord::TStandardWidthRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(2);
}

quint16 TStandardWidthRecord::Width() const { return GetWord(Body(), 0); }

TDefRowHeightRecord::TDefRowHeightRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(4);
}

// The height is at offset 2; the word at offset 0 is not read, but four bytes are still required.
quint16 TDefRowHeightRecord::Height() const { return GetWord(Body(), 2); }

TDimensionsRecord::TDimensionsRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(DimSize);
}

TDimensionsRec TDimensionsRecord::Dim() const
{
    const TByteSpan d = Body();
    // The bytes are two cardinals at 0 and 4, then three words at 8, 10 and 12; DimSize 14 covers
    // them.
    return TDimensionsRec{GetCardinal(d, 0), GetCardinal(d, 4), GetWord(d, 8), GetWord(d, 10), GetWord(d, 12)};
}

TSetupRecord::TSetupRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(12);
}

quint16 TSetupRecord::PrintOptions() const { return GetWord(Body(), 10); }

T1904Record::T1904Record(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(2);
}

// Only the value 1 counts; 0, 2 or any other value gives false.
bool T1904Record::Is1904() const { return GetWord(Body(), 0) == 1; }

// ---- Names ----------------------------------------------------------------

// ---- SST, OBJ, sub-list ----------------------------------------------------------------

TSSTRecord::TSSTRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(8);
    // The cardinal at offset 4 is stored; the one at offset 0 is not read.
    FCount = GetCardinal(Body(), 4);
}

TObjRecord::TObjRecord(quint16 aId, TRecordData aData, quint16 aDataSize)
    : TBaseRecord(aId, std::move(aData), aDataSize)
{
    RequireDataSize(2);
    ObjId = GetWord(Body(), 0);
    // CmoId lies at offset 4, so six bytes are required only for common object data; other objects
    // keep CmoId 0.
    if (ObjId == ftCmo) {
        RequireDataSize(6);
        CmoId = GetWord(Body(), 4);
    }
}

// The record has id 0 and no data, and its size overrides return 0, so it adds nothing to any
// total.
TSubListRecord::TSubListRecord(TBaseRecordList* aSubList)
    : TBaseRecord(0, nullptr, 0)
    , FSubList(aSubList)
{
}

} // namespace xls
