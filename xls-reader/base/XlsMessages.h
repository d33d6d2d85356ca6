#pragma once

// The workbook reader's error type and every message text it raises.
//
// A failure carries the message text the user sees, a kind, and where it
// happened (record, offset in the stream, the sizes expected and found, the
// file) for a log or a test: details() gives all of it.

#include "core/Exception.h"

#include <QString>
#include <QtGlobal>

#include <concepts>
#include <QStringList>
#include <initializer_list>
#include <type_traits>

namespace xls {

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
inline constexpr const char* ErrFormulaNotSupported = "Formula at Row %d, column %d is not supported. Token Id: 0x%2x";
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
inline constexpr const char* ErrNoSheets = "The workbook \"%s\" has no sheets";
// The platform's own text for an index outside a list.
inline constexpr const char* ErrArgumentOutOfRange = "Argument out of range";
// The platform's own text for an object of another class than expected.
inline constexpr const char* ErrInvalidTypecast = "Invalid class typecast";
// The platform's own text for a stream shorter than a read.
inline constexpr const char* ErrStreamRead = "Stream read error";
} // namespace msg

// ---- The error type -------------------------------------------------------------

enum class TXlsErrorKind {
    Invalid,     // the bytes are not a workbook the reader can read
    Unsupported, // a valid workbook using something the reader does not handle
    Protected,   // a password-protected workbook
    OutOfRange,  // an index outside a list or a property's range
    Internal,    // the reader used out of order, or a broken invariant
};

// Where a failure happened; -1 and empty mean not known.
struct TXlsErrorContext {
    int RecordId = -1;
    qint64 Offset = -1;   // of the record (or the read) in its stream
    qint64 Expected = -1; // bytes the read needed
    qint64 Found = -1;    // bytes that were there
    QString File{};
};

// The reader's exception class. message() is the text shown to the user;
// details() adds the kind and the context.
class EExcelException : public platform::Exception {
public:
    explicit EExcelException(
        const QString& Message, TXlsErrorKind Kind = TXlsErrorKind::Invalid, TXlsErrorContext Context = {});

    TXlsErrorKind kind() const { return FKind; }
    const TXlsErrorContext& context() const { return FContext; }
    QString details() const;

    // Fill in what an outer level knows and the raiser did not.
    void SetRecordIfUnknown(int RecordId, qint64 Offset);
    void SetFileIfUnknown(const QString& File);

private:
    TXlsErrorKind FKind;
    TXlsErrorContext FContext;
};

// ---- Filling message texts -----------------------------------------------------
// XlsFormat fills the %d, %x, %2x and %s of a message text. The text and the
// arguments are checked against each other while compiling: a number goes to
// %d or %x, a QString or a C string to %s, and their count must match.

namespace detail {

template <typename T>
inline constexpr bool IsFormatNumber
    = std::is_integral_v<std::remove_cvref_t<
          T>> && !std::is_same_v<std::remove_cvref_t<T>, bool> && !std::is_same_v<std::remove_cvref_t<T>, char>;
template <typename T>
inline constexpr bool IsFormatText
    = std::is_convertible_v<const T&, QString> || std::is_convertible_v<const T&, const char*>;

void FormatMismatch(); // not constexpr: reaching it in a constant evaluation fails the build

template <typename... A> struct TCheckedText {
    template <typename S>
    requires std::convertible_to<const S&, const char*>
    consteval TCheckedText(const S& Source)
        : Text(Source)
    {
        constexpr bool numbers[] = {IsFormatNumber<A>..., false};
        int used = 0;
        for (const char* c = this->Text; *c; ++c) {
            if (*c != '%')
                continue;
            ++c;
            if (*c == '%')
                continue;
            while (*c >= '0' && *c <= '9')
                ++c;
            if (used >= int(sizeof...(A)))
                FormatMismatch(); // more fields than arguments
            const bool number = *c == 'd' || *c == 'x';
            if (!number && *c != 's')
                FormatMismatch(); // a field the reader does not use
            if (number != numbers[used])
                FormatMismatch(); // a number where text is wanted, or text for a number
            ++used;
        }
        if (used != int(sizeof...(A)))
            FormatMismatch(); // arguments left over
    }
    const char* Text;
};

// One argument: a number or a text.
struct TFormatArg {
    template <typename T>
    requires IsFormatNumber<T> TFormatArg(T Value)
        : IsNumber(true)
        , Number(qint64(Value))
    {
    }
    TFormatArg(const QString& Value)
        : Text(Value)
    {
    }
    TFormatArg(const char* Value)
        : Text(QString::fromUtf8(Value))
    {
    }

    bool IsNumber = false;
    qint64 Number = 0;
    QString Text;
};

QString FormatArgs(const char* Text, std::initializer_list<TFormatArg> Args);

} // namespace detail

template <typename... A>
requires((detail::IsFormatNumber<A> || detail::IsFormatText<A>)&&...) QString
    XlsFormat(detail::TCheckedText<std::type_identity_t<A>...> Text, const A&... Args)
{
    return detail::FormatArgs(Text.Text, {detail::TFormatArg(Args)...});
}

// Raises "Record with ID 0x%x is invalid" for the record, with the body size
// it needed and the size it had when the size was the fault.
[[noreturn]] void XlsRaiseInvalidRecord(int RecordId, qint64 Expected = -1, qint64 Found = -1);

// Raises EExcelException with a message text (already filled).
[[noreturn]] void XlsRaise(
    const QString& Text, TXlsErrorKind Kind = TXlsErrorKind::Invalid, TXlsErrorContext Context = {});
[[noreturn]] void XlsRaise(
    const char* Text, TXlsErrorKind Kind = TXlsErrorKind::Invalid, TXlsErrorContext Context = {});

} // namespace xls
