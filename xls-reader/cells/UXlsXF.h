#pragma once

// Cell formats: the XF, FONT, FORMAT and STYLE records, their lists, the
// format record callers receive (TXlFormat) and the built-in number formats.

#include "records/UXlsBaseRecordLists.h"
#include "records/UXlsBaseRecords.h"
#include "core/FormatSettings.h"

#include <QString>
#include <memory>

namespace xls {

enum class TXlBorderStyle : quint8 {
    fbs_None,
    fbs_Thin,
    fbs_Medium,
    fbs_Dashed,
    fbs_Dotted,
    fbs_Thick,
    fbs_Double,
    fbs_Hair,
    fbs_Medium_dashed,
    fbs_Dash_dot,
    fbs_Medium_dash_dot,
    fbs_Dash_dot_dot,
    fbs_Medium_dash_dot_dot,
    fbs_Slanted_dash_dot
};

enum class TXlDiagonalBorder : quint8 { fdb_None, fdb_DiagDown, fdb_DiagUp, fdb_Both };

struct TXlOneBorder {
    TXlBorderStyle Style = TXlBorderStyle::fbs_None;
    int ColorIndex = 0;
};

struct TXlBorders {
    TXlOneBorder Left, Right, Top, Bottom, Diagonal;
    TXlDiagonalBorder DiagonalStyle = TXlDiagonalBorder::fdb_None;
};

struct TXlFillPattern {
    int Pattern = 0; // 1 no fill, 2 solid, ...
    int FgColorIndex = 0;
    int BgColorIndex = 0;
};

enum class THXlAlignment : quint8 {
    fha_general,
    fha_left,
    fha_center,
    fha_right,
    fha_fill,
    fha_justify,
    fha_center_across_selection
};

enum class TVXlAlignment : quint8 { fva_top, fva_center, fva_bottom, fva_justify, fva_distributed };

enum class TXlFontStyle : quint8 { flsBold, flsItalic, flsStrikeOut, flsSuperscript, flsSubscript };

// A set of font styles.
class TXlFontStyles {
public:
    bool Contains(TXlFontStyle s) const { return (FBits & Bit(s)) != 0; }
    void Include(TXlFontStyle s) { FBits = quint8(FBits | Bit(s)); }
    bool IsEmpty() const { return FBits == 0; }
    friend bool operator==(const TXlFontStyles&, const TXlFontStyles&) = default;

private:
    static quint8 Bit(TXlFontStyle s) { return quint8(1u << unsigned(s)); }
    quint8 FBits = 0;
};

enum class TXlUnderline : quint8 { fu_None, fu_Single, fu_Double, fu_SingleAccounting, fu_DoubleAccounting };

struct TXlFont {
    QString Name;
    quint16 Size20 = 0; // twips
    int ColorIndex = 0; // palette position, 1-based; outside 1..56 is automatic
    TXlFontStyles Style;
    TXlUnderline Underline = TXlUnderline::fu_None;
    quint8 Family = 0;
    quint8 CharSet = 0;
};

// The format of a cell, row or column as the reader returns it.
struct TXlFormat {
    TXlFont Font;
    TXlBorders Borders;
    QString Format;
    TXlFillPattern FillPattern;
    THXlAlignment HAlignment = THXlAlignment::fha_general;
    TVXlAlignment VAlignment = TVXlAlignment::fva_bottom;
    bool Locked = false;
    bool Hidden = false;
    int Parent = 0; // stored parent field: the parent index shifted left by 4
    bool WrapText = false;
    bool ShrinkToFit = false;
    quint8 Rotation = 0;
    quint8 Indent = 0;
};

class TFontRecordList;
class TFormatRecordList;

enum class TXlBorderSide { Left, Right, Top, Bottom, Diagonal };

// The miscellaneous cell options of an XF record.
struct TXlFillMisc {
    bool Locked = false;
    bool Hidden = false;
    quint8 Indent = 0;
    quint8 Rotation = 0;
    bool ShrinkToFit = false;
    bool WrapText = false;
    int Parent = 0;
};

class TXFRecord : public TBaseRecord {
public:
    TXFRecord(quint16 aId, TRecordData aData, quint16 aDataSize);

    TXlFormat XlFormat(const TFontRecordList& FontList, TFormatRecordList& FormatList) const;
    // The same with the locale settings that built-in formats 14 and 22 follow.
    TXlFormat XlFormat(
        const TFontRecordList& FontList, TFormatRecordList& FormatList, const platform::FormatSettings& Settings) const;

    quint16 FontIndex() const;
    quint16 FormatIndex() const;
    THXlAlignment HAlign() const;
    TVXlAlignment VAlign() const;
    int CellPattern() const;      // as stored, 0..63
    int CellFgColorIndex() const; // BIFF colour index, as stored
    int CellBgColorIndex() const; // BIFF colour index, as stored
    TXlBorderStyle GetBorderStyle(TXlBorderSide Side) const;
    int GetBorderColorIndex(TXlBorderSide Side) const; // BIFF colour index, as stored
    TXlDiagonalBorder DiagonalStyle() const;
    TXlFillMisc FillMisc() const;
};

class TFontRecord : public TBaseRecord {
public:
    TFontRecord(quint16 aId, TRecordData aData, quint16 aDataSize);

    TXlFont XlFont() const;
    QString Name() const;
    quint16 Height() const;
    quint16 ColorIndex() const; // BIFF colour index, as stored
    TXlFontStyles Style() const;
    TXlUnderline Underline() const;
    quint8 Family() const;
    quint8 Charset() const;
};

class TFormatRecord : public TBaseRecord {
public:
    TFormatRecord(quint16 aId, TRecordData aData, quint16 aDataSize);
    quint16 FormatId() const;
    QString Value() const;
};

// Kept as read.
class TStyleRecord : public TBaseRecord {
public:
    using TBaseRecord::TBaseRecord;
};

class TXFRecordList : public TBaseRecordList {
public:
    TXFRecord* GetItems(int Index) const { return static_cast<TXFRecord*>((*this)[Index]); }
};

class TFontRecordList : public TBaseRecordList {
public:
    TFontRecord* GetItems(int Index) const { return static_cast<TFontRecord*>((*this)[Index]); }
};

class TFormatRecordList : public TBaseRecordList {
public:
    TFormatRecord* GetItems(int Index) const { return static_cast<TFormatRecord*>((*this)[Index]); }
    int Add(std::unique_ptr<TFormatRecord> aRecord);
    // The number format string of an id: a FORMAT record's, else the
    // built-in one for ids 0..49, else empty (General).
    QString GetFormat(int FormatId);
    QString GetFormat(int FormatId, const platform::FormatSettings& Settings);
    // Binary search by format id (sorting first when needed).
    bool Find(int FormatId, int& Index);

private:
    void Sort();
    bool FSorted = true;
};

// The format string of a built-in number format id 0..49 (ids 14 and 22
// follow the user's short date format); empty for any other id.
QString BuiltInFormat(int Id);
QString BuiltInFormat(int Id, const platform::FormatSettings& Settings);

} // namespace xls
