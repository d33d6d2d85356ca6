#pragma once

// BIFF8 unicode strings: a character count, an option byte, 8-bit or 16-bit
// characters, optional rich-text runs and far-east data. TExcelString reads
// one from a record (across CONTINUE records, with the width switches they
// may bring); ReadBiffString and BiffStringSize read one inside a flat buffer.
// LABEL and RSTRING cells hold their string inside the record.

#include "text/UXlMessages.h"
#include "records/UXlsBaseRecords.h"

#include <QByteArray>
#include <QString>

namespace xls {

inline constexpr quint8 STR_WIDE = 0x01;     // 16-bit characters
inline constexpr quint8 STR_FAR_EAST = 0x04; // far-east data present
inline constexpr quint8 STR_RICH = 0x08;     // rich-text runs present

class TExcelString {
public:
    // Reads the string at Ofs of aRecord; on return aRecord and Ofs stand
    // after it (aRecord may then be one of the continuations).
    TExcelString(int aStrLenLength, const TBaseRecord*& aRecord, int& Ofs);
    // A plain string made from text: 16-bit when ForceWide or when some
    // character needs it.
    TExcelString(int aStrLenLength, const QString& s, bool ForceWide);

    QString GetValue() const;
    int GetCharSize() const { return (OptionFlags & STR_WIDE) ? 2 : 1; }
    bool HasRichText() const { return (OptionFlags & STR_RICH) != 0; }
    bool HasFarInfo() const { return (OptionFlags & STR_FAR_EAST) != 0; }
    TRTFRunList Runs() const;

    // Stored size with the character width the string has now.
    qint64 TotalSize() const;
    // Writes the stored form, count included, at aPos of Ptr (TotalSize bytes).
    void CopyToPtr(quint8* Ptr, qint64 aPos) const;

    int StrLenLength;
    quint16 StrLen = 0;
    quint8 OptionFlags = 0;
    QString WideData;     // the characters when 16-bit
    QByteArray ShortData; // the characters when 8-bit
    quint16 NumberRichTextFormats = 0;
    QByteArray RichTextFormats; // 4 bytes per run, as stored
    quint32 FarEastDataSize = 0;
    QByteArray FarEastData;
};

// The text of the string stored at Offset of Record's body (it may run on
// into the continuations), with a count of StrLenLength bytes.
QString ReadStringAt(int StrLenLength, const TBaseRecord& Record, int Offset);

// A string inside one buffer (formula tokens). With CountGiven the count is
// GivenCount and Pos points at the option byte. StoredSize is counted from
// Pos and includes the runs and far-east bytes, which are skipped. Fails with
// "Error reading record" when the string runs past DataSize.
void ReadBiffString(bool TwoByteCount, const quint8* Data, qint64 DataSize, qint64 Pos, bool CountGiven,
    quint16 GivenCount, QString& Text, qint64& StoredSize);
qint64 BiffStringSize(
    bool TwoByteCount, const quint8* Data, qint64 DataSize, qint64 Pos, bool CountGiven, quint16 GivenCount);

// LABEL: a cell whose text is stored in the record (count width 2).
class TLabelRecord : public TCellRecord {
public:
    using TCellRecord::TCellRecord;
    QVariant GetValue() const override;
    QString AsString() const;
};

// RSTRING: a cell with its text and, after it, its rich-text runs.
class TRStringRecord : public TCellRecord {
public:
    using TCellRecord::TCellRecord;
    QVariant GetValue() const override;
    QString AsString() const;
    TRichString AsRichString() const;
};

} // namespace xls
