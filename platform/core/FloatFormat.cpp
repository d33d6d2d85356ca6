/*
 * Formats long double values in fixed and scientific notation and parses them back, using the
 * FormatSettings decimal separator. toDecimal turns a value into at most 18 significant decimal
 * digits and an exponent. roundDigits rounds that digit string half away from zero, and the two
 * formatters lay the digits out. floatToStrFixed falls back to floatToStrExponent when the integer
 * part has more digits than the precision. tryStrToFloat checks the text by hand while building an
 * ASCII copy, then converts that copy with std::from_chars.
 */
#include "core/FloatFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace platform {

namespace {

constexpr int kMaxDigits = 18;

// The value as up to 18 significant decimal digits and a decimal exponent:
// value = 0.d1d2d3... x 10^exponent.
struct DecimalDigits {
    bool negative = false;
    std::string digits; // no leading zeros; empty for zero
    int exponent = 0;
};

DecimalDigits toDecimal(long double value)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    long double magnitude = std::fabs(value);
    if (magnitude == 0)
        return d;
    char buffer[64];
    // "%.17Le" gives one leading digit and 17 decimals; for example, 1234.5 becomes
    // "1.23450000000000000e+03".
    std::snprintf(buffer, sizeof buffer, "%.*Le", kMaxDigits - 1, magnitude);
    std::string text(buffer);
    auto e = text.find('e');
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    // The +1 moves the point before the first digit, so the example yields digits "12345" and
    // exponent 4.
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Rounds the digit string to `count` digits, half away from zero.
void roundDigits(DecimalDigits& d, int count)
{
    // A negative count means the value lies below half of the last kept place, so it rounds to
    // zero. For example, 0.0004 with two decimals has exponent -3 and count -1.
    if (count < 0) {
        d.digits.clear();
        return;
    }
    if (int(d.digits.size()) <= count)
        return;
    // Example: "9996" with exponent 1, rounded to 3 digits, looks at the 6, keeps "999" and
    // carries.
    bool up = d.digits[std::size_t(count)] >= '5';
    d.digits.resize(std::size_t(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits[std::size_t(i)] == '9') {
            d.digits[std::size_t(i)] = '0';
            --i;
        }
        if (i < 0) {
            // every digit carried: the value became the next power of ten
            d.digits.assign(1, '1');
            // Continuing the example, 9.996 becomes digits "1" with exponent 2, which is 10.
            d.exponent += 1;
        } else {
            d.digits[std::size_t(i)] += 1;
        }
    }
    // Carries can leave zeros at the end: "1196" rounded to 3 digits becomes "120" and is trimmed
    // to "12".
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

QString specialValue(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

} // namespace

QString floatToStrExponent(long double value, int precision, int exponentDigits, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return specialValue(value);
    precision = std::clamp(precision, 1, kMaxDigits);
    DecimalDigits d = toDecimal(value);
    roundDigits(d, precision);
    QString out;
    // Here only a zero value, including -0.0, has empty digits, so it prints no minus sign.
    if (d.negative && !d.digits.empty())
        out += u'-';
    std::string digits = d.digits.empty() ? std::string("0") : d.digits;
    // Pads or keeps exactly precision digits: 1234.5 with precision 3 gives "123", which prints as
    // "1.23".
    digits.resize(std::size_t(precision), '0');
    out += QChar(digits[0]);
    if (precision > 1) {
        out += settings.decimalSeparator;
        out += QString::fromLatin1(digits.data() + 1, qsizetype(digits.size() - 1));
    }
    // Scientific notation puts one digit before the separator, one place fewer than the 0.d form's
    // exponent. Zero prints exponent 0.
    int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    // exponentDigits is a minimum width: exponent 3 prints "E+3" with width 0 and "E+03" with
    // width 2.
    out += QString::number(std::abs(exponent)).rightJustified(exponentDigits, u'0');
    return out;
}

QString floatToStrFixed(long double value, int precision, int decimals, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return specialValue(value);
    precision = std::clamp(precision, 1, kMaxDigits);
    decimals = std::clamp(decimals, 0, kMaxDigits);
    DecimalDigits d = toDecimal(value);
    // Example: 1234.5 with precision 3 has exponent 4 and comes out as "1.23E+3". Zero never takes
    // this path.
    if (!d.digits.empty() && d.exponent > precision)
        return floatToStrExponent(value, precision, 0, settings);
    // Rounds at the last requested decimal. For example, 0.006 with two decimals has exponent -2,
    // so count 0 carries to digits "1" with exponent -1, which prints 0.01.
    roundDigits(d, d.exponent + decimals);

    QString out;
    if (d.negative && !d.digits.empty())
        out += u'-';
    // integer part
    if (d.digits.empty() || d.exponent <= 0) {
        out += u'0';
    } else {
        // Integer positions past the stored digits are zeros; for example, digits "1" with
        // exponent 2 give "10".
        for (int i = 0; i < d.exponent; ++i)
            out += i < int(d.digits.size()) ? QChar(d.digits[std::size_t(i)]) : QChar(u'0');
    }
    if (decimals > 0) {
        out += settings.decimalSeparator;
        for (int i = 0; i < decimals; ++i) {
            // Negative indexes are the leading zeros of a value below 0.1. For example, 0.006 with
            // three decimals has exponent -2: positions -2 and -1 print 0 and position 0 prints 6.
            int index = d.exponent + i; // digit position of the i-th decimal
            bool present = !d.digits.empty() && index >= 0 && index < int(d.digits.size());
            out += present ? QChar(d.digits[std::size_t(index)]) : QChar(u'0');
        }
    }
    return out;
}

QString formatFixedWidth(long double value, int width, int decimals, const FormatSettings& settings)
{
    // Uses the full 18-digit precision. width only pads on the left and never cuts a longer
    // result.
    return floatToStrFixed(value, kMaxDigits, decimals, settings).rightJustified(width, u' ');
}

bool tryStrToFloat(QStringView text, long double& value, const FormatSettings& settings)
{
    qsizetype begin = 0, end = text.size();
    // Only spaces are trimmed; a tab or any other blank is left in place and makes the text fail.
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;

    std::string ascii;
    ascii.reserve(size_t(end - begin));
    qsizetype i = begin;
    auto take = [&](QChar c) {
        ascii += char(c.unicode());
        ++i;
    };
    // A plus sign is accepted and dropped; a minus is kept for from_chars.
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    // Only ASCII digits count, so any other Unicode digit ends the mantissa and then fails the
    // final end check.
    while (i < end && text[i].isDigit() && text[i].unicode() < 128) {
        take(text[i]);
        ++mantissaDigits;
    }
    // The locale's separator is rewritten to '.', the form from_chars reads. ".5" and "5." are
    // accepted, but "." alone is not.
    if (i < end && text[i] == settings.decimalSeparator) {
        ascii += '.';
        ++i;
        while (i < end && text[i].isDigit() && text[i].unicode() < 128) {
            take(text[i]);
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-'))
            take(text[i]);
        int exponentDigits = 0;
        while (i < end && text[i].isDigit() && text[i].unicode() < 128) {
            take(text[i]);
            ++exponentDigits;
        }
        // "1e" and "1e+" fail here.
        if (exponentDigits == 0)
            return false;
    }
    if (i != end)
        return false;

    long double parsed = 0;
    auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
    if (result.ec == std::errc::result_out_of_range) {
        // overflow gives infinity of the sign, underflow gives zero
        bool exponentNegative = ascii.find("e-") != std::string::npos;
        parsed = exponentNegative ? 0.0L : HUGE_VALL;
        if (ascii.front() == '-')
            parsed = -parsed;
        return !std::isinf(parsed) && (value = parsed, true);
    }
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return false;
    value = parsed;
    return true;
}

bool tryStrToFloat(QStringView text, double& value, const FormatSettings& settings)
{
    long double wide = 0;
    // The literal is the largest finite double, so a value that fits long double but not double
    // fails rather than becoming infinity.
    if (!tryStrToFloat(text, wide, settings) || std::fabs(wide) > 1.7976931348623157e308L)
        return false;
    value = double(wide);
    return true;
}

} // namespace platform
