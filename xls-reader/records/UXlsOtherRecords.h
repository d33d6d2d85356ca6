#pragma once

// The simple record classes that the globals and sheet sections keep. Each
// reads its fields in place from the body; a constructor checks that the body
// holds every field the class reads or writes, and refuses a shorter one
// with "Record with ID 0x%x is invalid".

#include "records/UXlsBaseRecords.h"

#include "base/XlsBytes.h"

#include <QString>
#include <array>
#include <memory>

namespace xls {

class TBaseRecordList;

inline constexpr quint16 BIFF8_VERSION = 0x0600;

class TBOFRecord : public TBaseRecord {
public:
    TBOFRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 Version() const;
    // Substream type: 0x0005 globals, 0x0010 worksheet, 0x0020 chart, ...
    quint16 BOFType() const;
};

class TEOFRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

// The fields of a ROW body, read in place: for the record class and for the
// row list, which keeps most rows as their bytes alone.
class TRowFields {
public:
    static constexpr int Size = 16;
    static constexpr quint16 StandardHeight = 0x00FF;
    static constexpr quint16 StandardXF = 15;

    explicit TRowFields(const quint8* aBody)
        : FBody(aBody)
    {
    }
    quint16 Row() const { return GetWord(FBody, 0); }
    quint16 MinCol() const { return GetWord(FBody, 2); }
    quint16 MaxCol() const { return GetWord(FBody, 4); }
    quint16 Height() const { return GetWord(FBody, 6); }
    quint16 Options() const { return GetWord(FBody, 12); }
    bool IsHidden() const { return (Options() & 0x20) != 0; }
    bool IsFormatted() const { return (Options() & 0x80) != 0; }
    // The row's format: the low 12 bits of the XF field when the row is
    // formatted, else the standard 15.
    quint16 XF() const { return IsFormatted() ? quint16(GetWord(FBody, 14) & 0x0FFF) : StandardXF; }

    // The body of a standard row: height 255, options 0x0100, format 15.
    static std::array<quint8, Size> Standard(quint16 aRow);

private:
    const quint8* FBody;
};

class TRowRecord : public TBaseRowColRecord {
public:
    static constexpr quint16 StandardHeight = TRowFields::StandardHeight;
    static constexpr quint16 StandardXF = TRowFields::StandardXF;

    TRowRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    // A ROW record for a row that has none.
    static std::unique_ptr<TRowRecord> CreateStandard(quint16 aRow);

    TRowFields Fields() const { return TRowFields(Data()); }
    quint16 MinCol() const { return Fields().MinCol(); }
    quint16 MaxCol() const { return Fields().MaxCol(); }
    quint16 Height() const { return Fields().Height(); }
    quint16 Options() const { return Fields().Options(); }
    bool IsHidden() const { return Fields().IsHidden(); }
    bool IsFormatted() const { return Fields().IsFormatted(); }
    quint16 XF() const { return Fields().XF(); }
};

class TWindow1Record : public TBaseRecord {
public:
    TWindow1Record(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 ActiveSheet() const;
    void SetActiveSheet(quint16 aSheet);
};

class TWindow2Record : public TBaseRecord {
public:
    TWindow2Record(quint16 aId, TRecordData aData, quint16 aDataSize);
    bool Selected() const;
    void SetSelected(bool aValue);
};

class TSCLRecord : public TBaseRecord {
public:
    TSCLRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    // Numerator * 100 / denominator, halves to even; 100 when the denominator is 0.
    int Zoom() const;
};

class TDefColWidthRecord : public TBaseRecord {
public:
    TDefColWidthRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 Width() const; // in characters
};

class TStandardWidthRecord : public TBaseRecord {
public:
    TStandardWidthRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 Width() const; // in 1/256 of a character
};

class TDefRowHeightRecord : public TBaseRecord {
public:
    TDefRowHeightRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 Height() const; // in twips
};

struct TDimensionsRec {
    quint32 FirstRow = 0;
    quint32 LastRow = 0; // last used row + 1
    quint16 FirstCol = 0;
    quint16 LastCol = 0; // last used column + 1
    quint16 Extra = 0;
};

class TDimensionsRecord : public TBaseRecord {
public:
    static constexpr int DimSize = 14;
    TDimensionsRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    TDimensionsRec Dim() const;
};

class TSetupRecord : public TBaseRecord {
public:
    TSetupRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 PrintOptions() const;
};

class T1904Record : public TBaseRecord {
public:
    T1904Record(quint16 aId, TRecordData aData, quint16 aDataSize);
    bool Is1904() const;
};

class TSSTRecord : public TBaseRecord {
public:
    TSSTRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    // Number of unique strings the record states.
    quint32 Count() const { return FCount; }

private:
    quint32 FCount;
};

class TObjRecord : public TBaseRecord {
public:
    static constexpr quint16 ftCmo = 0x15;
    TObjRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 ObjId = 0; // type of the first sub-record
    quint16 CmoId = 0; // object type, when the first sub-record is common object data
};

class TTXORecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

class TGutsRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
    bool RecalcNeeded = false;
};

// Stands for a whole list inside another list, keeping the order of a
// substream; the list is not owned.
class TSubListRecord : public TBaseRecord {
public:
    explicit TSubListRecord(TBaseRecordList* aSubList);
    TBaseRecordList* FSubList;
    qint64 TotalSize() const override { return 0; }
    qint64 TotalSizeNoHeaders() const override { return 0; }
};

class TPageHeaderFooterRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};
class TPageHeaderRecord : public TPageHeaderFooterRecord {
public:
    using TPageHeaderFooterRecord::TPageHeaderFooterRecord;
};
class TPageFooterRecord : public TPageHeaderFooterRecord {
public:
    using TPageHeaderFooterRecord::TPageHeaderFooterRecord;
};

XLS_RECORD_CLASS(TPrintGridLinesRecord);
XLS_RECORD_CLASS(TMarginRecord);
XLS_RECORD_CLASS(TWsBoolRecord);
XLS_RECORD_CLASS(TRefModeRecord);
XLS_RECORD_CLASS(TPrecisionRecord);
XLS_RECORD_CLASS(TBookBoolRecord);
XLS_RECORD_CLASS(TPlsRecord);
XLS_RECORD_CLASS(TAutoFilterInfoRecord);
XLS_RECORD_CLASS(TPrintCenteredRecord);
XLS_RECORD_CLASS(TPaneRecord);
XLS_RECORD_CLASS(TTemplateRecord); // its presence marks a template
XLS_RECORD_CLASS(TObProjRecord);   // its presence marks a workbook with macros
XLS_RECORD_CLASS(TRangeRecord);    // base of the records that carry lists of cell ranges

class TCellMergingRecord : public TRangeRecord {
public:
    using TRangeRecord::TRangeRecord;
};

class TDValRecord : public TRangeRecord {
public:
    using TRangeRecord::TRangeRecord;
};

} // namespace xls
