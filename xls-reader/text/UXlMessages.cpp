/*
 * Text helpers for the reader: column letters from numbers, user and US English format settings
 * built once, AM/PM fallbacks, a strict locale-independent number parse, date formatting that
 * absorbs the 1904 offset and failures, and a plain text form of cell values. VariantToText and
 * the shorter XlsFormatDateTime read the cached user settings.
 */
#include "text/UXlMessages.h"

#include "core/DateTimeFormat.h"
#include "core/Exception.h"

#include <charconv>
#include <optional>
#include <string>

namespace xls {

QString ColumnLetters(int N)
{
    // N must be at least 1. Bijective base 26: 27 gives 26/26 = 1, "A", then 65 + 0, "A", so "AA";
    // 703 gives "AA" then "A".
    if (N <= 26)
        return QString(QChar(char16_t(64 + N)));
    return ColumnLetters((N - 1) / 26) + QChar(char16_t(65 + (N - 1) % 26));
}

const platform::FormatSettings& DefaultFormatSettings()
{
    // Made once: later changes of the user's locale are not seen in this run.
    static const platform::FormatSettings settings = platform::FormatSettings::system();
    return settings;
}

const platform::FormatSettings& EnglishUSFormatSettings()
{
    // Built once on the first call, like the user's settings.
    static const platform::FormatSettings settings = platform::FormatSettings::englishUS();
    return settings;
}

void EnsureAmPmStrings(platform::FormatSettings& Settings)
{
    // Only empty designators are filled; a locale's own strings stay.
    if (Settings.timeAMString.isEmpty())
        Settings.timeAMString = QStringLiteral("AM");
    if (Settings.timePMString.isEmpty())
        Settings.timePMString = QStringLiteral("PM");
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks the strict shape: [+-] digits [. digits] [(e|E) [+-] digits], with at
// least one mantissa digit and at least one exponent digit.
bool hasXlsFloatShape(const std::string& s)
{
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits are counted on both sides of the point, so "5." and ".5" pass the shape check, but
    // "." and "e3" do not.
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Anything after the number, even a space, rejects the text.
    return i == s.size();
}

} // namespace

bool TryStrToXlsFloat(const QString& Text, long double& Value)
{
    // Non-ASCII text is rejected first, so the UTF-8 bytes below are one per character.
    for (QChar c : Text)
        if (c.unicode() > 127)
            return false;
    std::string s = Text.toStdString();
    if (!hasXlsFloatShape(s))
        return false;
    const char* first = s.data();
    // from_chars does not accept a leading plus, so it is skipped; a minus is left for from_chars.
    if (*first == '+')
        ++first;
    long double parsed = 0;
    auto [end, error] = std::from_chars(first, s.data() + s.size(), parsed);
    if (end != s.data() + s.size() || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;
    // Values outside long double's range are rejected; Value is changed only on success.
    if (error == std::errc::result_out_of_range)
        return false;
    Value = parsed;
    return true;
}

QString UpperCaseWide(const QString& Text) { return Text.toUpper(); }

QString XlsFormatDateTime(const QString& Format, bool Is1904, const platform::FormatSettings& Settings, double Value)
{
    if (Is1904)
        Value += 1462;
    // Only platform exceptions turn into "##"; others pass through.
    try {
        return platform::formatDateTime(Format, Value, Settings);
    } catch (const platform::Exception&) {
        return QStringLiteral("##");
    }
}

QString XlsFormatDateTime(const QString& Format, bool Is1904, double Value)
{
    return XlsFormatDateTime(Format, Is1904, DefaultFormatSettings(), Value);
}

QString VariantToText(const QVariant& Value)
{
    switch (Value.typeId()) {
    case QMetaType::UnknownType: return QString();
    case QMetaType::Bool: return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fifteen significant digits in shortest form, so 0.1 stays 0.1 and 1e20 prints as 1e+20;
        // the point then becomes the user's decimal separator.
        QString text = QString::number(Value.toDouble(), 'g', 15);
        const QChar separator = DefaultFormatSettings().decimalSeparator;
        if (separator != u'.')
            text.replace(u'.', separator);
        return text;
    }
    default: return Value.toString();
    }
}

} // namespace xls
