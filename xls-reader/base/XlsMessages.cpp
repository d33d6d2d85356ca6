/*
 * Defines the reader's exception: its detail text, the later filling of a record, offset or file
 * that an outer level knows, and the raise helpers that throw it. XlsFormat has already checked
 * each message text against its arguments while compiling, so FormatArgs takes one argument per
 * field and does not check again.
 */
#include "base/XlsMessages.h"

namespace xls {

namespace {

const char* kindName(TXlsErrorKind Kind)
{
    switch (Kind) {
    case TXlsErrorKind::Invalid: return "invalid";
    case TXlsErrorKind::Unsupported: return "unsupported";
    case TXlsErrorKind::Protected: return "protected";
    case TXlsErrorKind::OutOfRange: return "out of range";
    case TXlsErrorKind::Internal: return "internal";
    }
    return "invalid";
}

} // namespace

EExcelException::EExcelException(const QString& Message, TXlsErrorKind Kind, TXlsErrorContext Context)
    : platform::Exception(Message)
    , FKind(Kind)
    , FContext(std::move(Context))
{
}

void EExcelException::SetRecordIfUnknown(int RecordId, qint64 Offset)
{
    // Only fields still at -1 are filled, so a value the raiser already set is never overwritten.
    if (FContext.RecordId < 0)
        FContext.RecordId = RecordId;
    if (FContext.Offset < 0)
        FContext.Offset = Offset;
}

void EExcelException::SetFileIfUnknown(const QString& File)
{
    if (FContext.File.isEmpty())
        FContext.File = File;
}

QString EExcelException::details() const
{
    QStringList where;
    if (FContext.RecordId >= 0)
        where << QStringLiteral("record 0x%1").arg(FContext.RecordId, 4, 16, QLatin1Char('0'));
    if (FContext.Offset >= 0)
        where << QStringLiteral("offset %1").arg(FContext.Offset);
    if (FContext.Expected >= 0)
        where << QStringLiteral("expected %1 bytes").arg(FContext.Expected);
    if (FContext.Found >= 0)
        where << QStringLiteral("found %1").arg(FContext.Found);
    if (!FContext.File.isEmpty())
        where << QStringLiteral("file %1").arg(FContext.File);
    // For example, "Error reading record" of kind Invalid with record 515 and offset 100 gives
    // "Error reading record (invalid; record 0x0203, offset 100)".
    QString text = message() + QStringLiteral(" (") + QLatin1String(kindName(FKind));
    if (!where.isEmpty())
        text += QStringLiteral("; ") + where.join(QStringLiteral(", "));
    return text + QLatin1Char(')');
}

namespace detail {

QString FormatArgs(const char* Text, std::initializer_list<TFormatArg> Args)
{
    QString out;
    auto arg = Args.begin();
    for (const char* c = Text; *c; ++c) {
        if (*c != '%') {
            const char* run = c;
            // A run of plain characters is appended at once; c stops on the run's last character,
            // so the loop's ++c lands on the next '%' or on the terminator.
            while (c[1] && c[1] != '%')
                ++c;
            out += QString::fromUtf8(run, c - run + 1);
            continue;
        }
        ++c;
        if (*c == '%') {
            out += QLatin1Char('%');
            continue;
        }
        // Digits after '%' set a minimum width, padded on the left with spaces: "0x%2x" of 5 gives
        // "0x 5".
        int width = 0;
        while (*c >= '0' && *c <= '9')
            width = width * 10 + (*c++ - '0');
        // The checked text guarantees a field for every argument.
        const TFormatArg& value = *arg++;
        QString field;
        if (*c == 'x')
            field = QString::number(quint32(value.Number), 16);
        else if (*c == 'd')
            field = QString::number(value.Number);
        else
            field = value.Text;
        if (field.size() < width)
            field.prepend(QString(width - field.size(), QLatin1Char(' ')));
        out += field;
    }
    return out;
}

} // namespace detail

void XlsRaise(const QString& Text, TXlsErrorKind Kind, TXlsErrorContext Context)
{
    throw EExcelException(Text, Kind, std::move(Context));
}

void XlsRaise(const char* Text, TXlsErrorKind Kind, TXlsErrorContext Context)
{
    throw EExcelException(QString::fromUtf8(Text), Kind, std::move(Context));
}

void XlsRaiseInvalidRecord(int RecordId, qint64 Expected, qint64 Found)
{
    XlsRaise(XlsFormat(msg::ErrInvalidRecord, unsigned(RecordId)), TXlsErrorKind::Invalid,
        {.RecordId = RecordId, .Expected = Expected, .Found = Found});
}

} // namespace xls
