#pragma once

// Little-endian access to record bytes, 8-bit/16-bit text conversion, the
// reader's exception class and every message text the workbook reader raises.

#include "core/Exception.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace xls {

// ---- Record byte accessors ------------------------------------------------
// They are the hottest operations of the reader and do no checks: callers
// keep Pos inside the record (the record classes check their sizes once).

inline quint16 GetWord(const quint8* Data, int Pos)
{
    return quint16(Data[Pos] | (Data[Pos + 1] << 8));
}

inline quint32 GetCardinal(const quint8* Data, int Pos)
{
    return quint32(Data[Pos]) | (quint32(Data[Pos + 1]) << 8) | (quint32(Data[Pos + 2]) << 16)
        | (quint32(Data[Pos + 3]) << 24);
}

inline void SetWord(quint8* Data, int Pos, quint32 Value)
{
    Data[Pos] = quint8(Value);
    Data[Pos + 1] = quint8(Value >> 8);
}

inline void SetCardinal(quint8* Data, int Pos, quint32 Value)
{
    Data[Pos] = quint8(Value);
    Data[Pos + 1] = quint8(Value >> 8);
    Data[Pos + 2] = quint8(Value >> 16);
    Data[Pos + 3] = quint8(Value >> 24);
}

// Adds Delta to the 32-bit value at Pos, wrapping on overflow.
inline void AddToCardinal(quint8* Data, int Pos, qint64 Delta)
{
    SetCardinal(Data, Pos, quint32(GetCardinal(Data, Pos) + quint64(Delta)));
}

// ---- 8-bit text in records ------------------------------------------------

// True when some character needs 16 bits (code above 255).
bool IsWideString(const QString& Text);
// One byte per character: the low byte of each code.
QByteArray WideToCompressed(const QString& Text);
// One character per byte, with the byte's value as code (0xE9 is U+00E9).
QString CompressedToWide(const QByteArray& Bytes);
QString CompressedToWide(const quint8* Bytes, int Count);
// Count characters as a workbook stores them: one byte each (as above) or,
// when Wide, 16-bit little-endian codes.
QString StoredChars(const quint8* Chars, int Count, bool Wide);

// ---- Exceptions -------------------------------------------------------------

// The reader's own exception class; only formula-token failures use it (the
// messages below are raised as platform::Exception).
class EExcelException : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// ---- Message texts, used verbatim ----------------------------------------------

namespace msg {
inline constexpr const char* ErrFileIsInvalid = "The file \"%s\" is invalid";
inline constexpr const char* ErrInvalidOleOperation = "Invalid OLE Stream operation on stream: \"%s\"";
inline constexpr const char* ErrEofReached = "End of stream reached with %d bytes left to read";
inline constexpr const char* ErrExcelInvalid = "Error reading Excel records. File invalid";
inline constexpr const char* ErrReadingRecord = "Error reading record";
inline constexpr const char* ErrTooManyContinue = "Trying to add more than one CONTINUE record to the same record";
inline constexpr const char* ErrPasswordProtected = "File is password protected";
inline constexpr const char* ErrInvalidVersion = "Template file is saved with an invalid Excel version";
inline constexpr const char* ErrInvalidRecord = "Record with ID 0x%x is invalid";
inline constexpr const char* ErrMissingRow = "Missing ROW Record for row %d";
inline constexpr const char* ErrDuplicatedSheetName = "Sheet name already exists: %s";
inline constexpr const char* ErrInvalidStringRecord = "Invalid String record";
inline constexpr const char* ErrStrLenLength = "StrLenLength should be 1 or 2";
inline constexpr const char* ErrInvalidRow = "Invalid Row (%d)";
inline constexpr const char* ErrInvalidColumn = "Invalid Column (%d)";
inline constexpr const char* ErrShrFmlaNotFound = "Can't find Shared Formula";
inline constexpr const char* ErrFormulaNotSupported =
    "Formula at Row %d, column %d is not supported. Token Id: 0x%2x";
inline constexpr const char* ErrTokenNotSupported = "Error reading formula, Token Id: 0x%2x is not supported";
inline constexpr const char* ErrStringStackEmpty = "String Stack is empty";
inline constexpr const char* ErrIndexOutOfRange = "The index \"%d\" of the property \"%s\" is not in the range %d-%d";
inline constexpr const char* ErrInvalidCondFmt = "Invalid conditional format record";
inline constexpr const char* ErrUnsupportedDrawing = "The file has an usupported drawing record";
inline constexpr const char* ErrLoadingEscher = "Error loading Escher record";
inline constexpr const char* ErrBStoreDuplicated = "Error loading Escher record. Duplicated BStore";
inline constexpr const char* ErrDgDuplicated = "Error loading Escher record. Duplicated Dg";
inline constexpr const char* ErrDggDuplicated = "Error loading Escher record. Duplicated Dgg";
inline constexpr const char* ErrSolverDuplicated = "Error loading Escher record. Duplicated Solver container";
inline constexpr const char* ErrProcessingEscher = "Error processing Escher record";
inline constexpr const char* ErrNotImplemented = "This file has a not implemented kind of record: %s";
inline constexpr const char* ErrInternal = "Workbook reader: Logical Error";
inline constexpr const char* ErrInvalidWmf = "Wmf file is invalid";
inline constexpr const char* ErrNoGrid = "There is no grid assigned to this component";
// The platform's own text for an index outside a list.
inline constexpr const char* ErrArgumentOutOfRange = "Argument out of range";
// The platform's own text for an object of another class than expected.
inline constexpr const char* ErrInvalidTypecast = "Invalid class typecast";
// The platform's own text for a stream shorter than a read.
inline constexpr const char* ErrStreamRead = "Stream read error";
} // namespace msg

// printf-style filling of a message text; %s takes UTF-8.
QString XlsFormat(const char* text, ...);

// Raises platform::Exception with a message text (already filled).
[[noreturn]] void XlsRaise(const QString& text);
[[noreturn]] void XlsRaise(const char* text);

} // namespace xls
