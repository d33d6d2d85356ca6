#include "cells/UXlNumberFormatParts.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

// The decimal digits of a number: as General shows them (15 significant
// digits) and in fixed notation with a number of places, rounded in integer
// arithmetic where that is exact, the slow exact conversion only for ties,
// subnormals, infinities and NaN.

namespace xls {

namespace numfmt {

// Whether x lies exactly halfway between two 15-digit decimals. The
// standard conversions used here round such values to even, the general
// conversion away from zero; they go its way, to show what it shows.
bool halfwayAtFifteenDigits(double x)
{
    char buffer[64];
    // 21 significant digits "d.dddd...e+xx": the 16th is digits[16].
    std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 20);
    const char* digits = buffer[0] == '-' ? buffer + 1 : buffer;
    if (digits[16] != '5')
        return false;
    for (int i = 17; i <= 21; ++i)
        if (digits[i] != '0')
            return false;
    return true;
}

// x at a fixed precision in the 'g' or 'e' form, the slow exact way that
// the rounding below declines to: ties go as the general conversion shows
// them. The text ends with a zero; its length is returned.
int exactText(double x, char Form, int Precision, char (&Out)[64])
{
    int n = 0;
    if (!std::isfinite(x) || halfwayAtFifteenDigits(x)) {
        const QByteArray text = QByteArray::number(x, Form, Precision);
        n = int(std::min<qsizetype>(text.size(), qsizetype(sizeof Out) - 1));
        std::memcpy(Out, text.constData(), std::size_t(n));
    } else {
        const auto format = Form == 'g' ? std::chars_format::general : std::chars_format::scientific;
        n = int(std::to_chars(Out, Out + sizeof Out - 1, x, format, Precision).ptr - Out);
    }
    Out[n] = 0;
    return n;
}

// |x| rounded to 15 significant digits: d1.d2d3... times 10^Exponent,
// trailing zeros dropped.
struct TFifteenDigits {
    char Digits[17];
    int Count = 0;
    int Exponent = 0;
};

__extension__ typedef unsigned __int128 TUInt128;

// 10^0 .. 10^22, exact: 10^22 times a 53-bit significand still fits in 128
// bits.
constexpr int MaxScale = 22;
constexpr std::array<TUInt128, MaxScale + 1> PowersOfTen = [] {
    std::array<TUInt128, MaxScale + 1> powers{};
    powers[0] = 1;
    for (int k = 1; k <= MaxScale; ++k)
        powers[size_t(k)] = powers[size_t(k - 1)] * 10;
    return powers;
}();
constexpr std::uint64_t FifteenDigitFloor = 100'000'000'000'000;     // 10^14
constexpr std::uint64_t FifteenDigitCeiling = 1'000'000'000'000'000; // 10^15

// Rounds a positive normal x with 2^-26 (about 1.5e-8) <= x < 1e15 to 15
// significant digits in integer arithmetic, exactly, halfway points away
// from zero. False outside that range. Where x lies within half an ulp of
// a 15-digit halfway point, the shortest text of x may lie on either side
// of that point or be the point itself, which rounds away from zero: then
// Either is set and N is the rounding down, N + 1 the rounding up (which
// stays below 10^15).
//
// x = m * 2^-s with m the 53-bit significand. With e = floor(log10 x) and
// k = 14 - e (0..22), m * 10^k has at most 53 + 74 bits, so
// N = floor(x * 10^k) = (m * 10^k) >> s and the bits shifted out are the
// exact remainder; N has 15 digits, and the remainder against half of 2^s
// decides the rounding. One ulp of x is 10^k in the units of the remainder.
// The shortest text of x reads back as x, so it lies within half an ulp of
// x: away from the halfway point by more than that, x and its shortest
// text lie on the same side of it and round alike.
bool FifteenDigitRounding(double x, std::uint64_t& N, int& Exponent, bool& Either)
{
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int binaryExponent = int(bits >> 52 & 0x7FF) - 1023; // floor(log2 x)
    // floor(binaryExponent * log10(2)): e itself or one below it.
    int e = (binaryExponent * 78913) >> 18;
    if (e < 14 - MaxScale || e > 14)
        return false;
    const std::uint64_t significand = (bits & ((std::uint64_t(1) << 52) - 1)) | std::uint64_t(1) << 52;
    const int shift = 52 - binaryExponent; // 3..79 here
    TUInt128 scaled = TUInt128(significand) * PowersOfTen[size_t(14 - e)];
    std::uint64_t n = std::uint64_t(scaled >> shift);
    if (n >= FifteenDigitCeiling) { // the guess was one below
        if (e == 14)
            return false;
        ++e;
        scaled = TUInt128(significand) * PowersOfTen[size_t(14 - e)];
        n = std::uint64_t(scaled >> shift);
    }
    const TUInt128 remainder = scaled & ((TUInt128(1) << shift) - 1);
    const TUInt128 half = TUInt128(1) << (shift - 1);
    Either = 2 * (remainder > half ? remainder - half : half - remainder) <= PowersOfTen[size_t(14 - e)];
    if (Either) {
        if (n + 1 == FifteenDigitCeiling)
            return false;
    } else if (remainder > half) {
        ++n;
    }
    if (n == FifteenDigitCeiling) { // 9.99...95 and up: one more digit
        n = FifteenDigitFloor;
        ++e;
    }
    N = n;
    Exponent = e;
    return true;
}

bool FifteenDigitInteger(double x, std::uint64_t& N, int& Exponent)
{
    bool either = false;
    return FifteenDigitRounding(x, N, Exponent, either) && !either;
}

// The same as digits, trailing zeros dropped.
bool exactFifteenDigits(double x, TFifteenDigits& out)
{
    std::uint64_t n = 0;
    int e = 0;
    if (!FifteenDigitInteger(x, n, e))
        return false;
    FifteenDigitChars(n, out.Digits);
    int count = 15;
    while (out.Digits[count - 1] == '0')
        --count;
    out.Count = count;
    out.Exponent = e;
    return true;
}

// Rounds x to 15 significant digits as a spreadsheet shows it: its shortest
// round-trip digits s (the text that reads back as x) rounded half away
// from zero, so that -37.73299999999995 shows as -37.733. Made in integer
// arithmetic where x is in range for it and not within half an ulp of a 15-digit
// halfway point (there rounding x and rounding s agree), otherwise from s
// as the standard conversion writes it. False for subnormals (too few bits
// for a shortest text to mean much), infinities and NaN; the caller then
// takes the exact path.
//
// Why the two agree away from a halfway point h: s lies within half an ulp
// of x, so with no h in reach of x, x and s lie between the same two
// halfway points and round to the same 15 digits.
bool fifteenDigits(double x, TFifteenDigits& out)
{
    x = std::fabs(x);
    if (!(x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max()))
        return false;
    if (exactFifteenDigits(x, out))
        return true;
    char buffer[32];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific).ptr;
    // "d.ddde+XX" or "de+XX"
    const char* p = buffer;
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            out.Digits[count++] = *p;
    ++p;
    const bool negative = *p == '-';
    int exponent = 0;
    for (++p; p < end; ++p)
        exponent = exponent * 10 + (*p - '0');
    out.Exponent = negative ? -exponent : exponent;
    if (count > 15) {
        if (out.Digits[15] >= '5') {
            int i = 14;
            while (i >= 0 && out.Digits[i] == '9')
                --i;
            if (i < 0) { // 9.99...9 up to 10
                out.Digits[0] = '1';
                count = 1;
                ++out.Exponent;
            } else {
                ++out.Digits[i];
                count = i + 1;
            }
        } else {
            count = 15;
        }
    }
    while (count > 1 && out.Digits[count - 1] == '0')
        --count;
    out.Count = count;
    return true;
}

// Lays out rounded digits as General does.
TNumberChars layOutGeneral(bool Negative, const TFifteenDigits& d)
{
    TNumberChars out;
    char* p = out.Text;
    if (Negative)
        *p++ = '-';
    const int e = d.Exponent;
    if (e < -4 || e >= 15) {
        *p++ = d.Digits[0];
        if (d.Count > 1) {
            *p++ = '.';
            p = std::copy(d.Digits + 1, d.Digits + d.Count, p);
        }
        *p++ = 'E';
        *p++ = e < 0 ? '-' : '+';
        const int magnitude = std::abs(e);
        if (magnitude >= 100)
            *p++ = char('0' + magnitude / 100);
        *p++ = char('0' + magnitude / 10 % 10);
        *p++ = char('0' + magnitude % 10);
    } else if (e < 0) {
        *p++ = '0';
        *p++ = '.';
        p = std::fill_n(p, -e - 1, '0');
        p = std::copy(d.Digits, d.Digits + d.Count, p);
    } else {
        const int whole = e + 1;
        p = std::copy(d.Digits, d.Digits + std::min(whole, d.Count), p);
        if (d.Count > whole) {
            *p++ = '.';
            p = std::copy(d.Digits + whole, d.Digits + d.Count, p);
        } else {
            p = std::fill_n(p, whole - d.Count, '0');
        }
    }
    out.Size = int(p - out.Text);
    return out;
}

// What General shows for x: 15 significant digits, trailing zeros dropped,
// exponent form ("1.5E+20", "5E-05") below 1E-4 and from 1E+15 on. Made
// without the slow arbitrary-precision path of the general conversion,
// which only ties, subnormals, infinities and NaN still take.
TNumberChars generalChars(double x)
{
    char raw[64];
    int n = 0;
    TFifteenDigits digits;
    if (!std::isfinite(x)) { // as the platform's plain conversion writes them
        const char* special = std::isnan(x) ? "NAN" : x < 0 ? "-INF" : "INF";
        TNumberChars out;
        out.Size = int(std::strlen(special));
        std::memcpy(out.Text, special, std::size_t(out.Size));
        return out;
    }
    if (x == 0) {
        raw[n++] = '0';
    } else if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
        n = int(std::to_chars(raw, raw + sizeof raw, static_cast<long long>(x)).ptr - raw);
    } else if (fifteenDigits(x, digits)) {
        return layOutGeneral(x < 0, digits);
    } else {
        n = exactText(x, 'g', 15, raw);
    }
    TNumberChars out;
    int i = 0;
    for (; i < n && raw[i] != 'e'; ++i)
        out.Text[out.Size++] = raw[i];
    if (i < n) { // the exponent: its sign always, at least two digits
        ++i;
        char sign = '+';
        if (i < n && (raw[i] == '-' || raw[i] == '+'))
            sign = raw[i++];
        out.Text[out.Size++] = 'E';
        out.Text[out.Size++] = sign;
        while (n - i > 2 && raw[i] == '0')
            ++i;
        for (; i < n; ++i)
            out.Text[out.Size++] = raw[i];
    }
    return out;
}

// Text holds decimal digits, the last Decimals of them after the point;
// rounds them at the digit RoundDigit that follows, half away from zero,
// drops leading zeros but keeps one digit before the point, and puts the
// point in.
void roundDigitText(std::string& Text, int Decimals, int RoundDigit)
{
    if (RoundDigit >= 5) {
        std::size_t i = Text.size();
        while (i > 0 && Text[i - 1] == '9')
            Text[--i] = '0';
        if (i > 0)
            ++Text[i - 1];
        else
            Text.insert(Text.begin(), '1');
    }
    const std::size_t intCount = Text.size() - std::size_t(Decimals);
    std::size_t first = 0;
    while (first + 1 < intCount && Text[first] == '0')
        ++first;
    if (Decimals > 0)
        Text.insert(intCount, 1, '.');
    Text.erase(0, first);
}

// |x| in fixed notation with Decimals places, "." as decimal point, rounded
// half away from zero from its 15 significant digits (2.675 gives 2.68, as a
// spreadsheet shows it); the places past the fifteenth significant digit
// show as zeros (310101195608231000, not the double's 310101195608230976).
bool RoundedFixedChars(double x, int Decimals, std::string& Text)
{
    x = std::fabs(x);
    Text.clear();
    if (x == 0) {
        Text += '0';
        if (Decimals > 0)
            Text.append(1, '.').append(std::size_t(Decimals), '0');
        return true;
    }
    if (!std::isfinite(x))
        return false;
    if (x < 1e15 && x == std::trunc(x)) { // an integer of at most 15 digits: as it stands
        char whole[20];
        Text.assign(
            whole, std::size_t(std::to_chars(whole, whole + sizeof whole, static_cast<long long>(x)).ptr - whole));
        if (Decimals > 0)
            Text.append(1, '.').append(std::size_t(Decimals), '0');
        return true;
    }
    char digits[20]; // up to 15 significant digits
    int digitCount = 0;
    int exponent = 0;
    TFifteenDigits rounded;
    if (fifteenDigits(x, rounded)) {
        exponent = rounded.Exponent;
        digitCount = rounded.Count;
        std::copy(rounded.Digits, rounded.Digits + digitCount, digits);
    } else {
        char e[64]; // d.dddddddddddddde+XX
        exactText(x, 'e', 14, e);
        const char* ePos = std::strchr(e, 'e');
        if (!ePos)
            return false;
        exponent = std::atoi(ePos + 1);
        for (const char* c = e; c < ePos && digitCount < 15; ++c)
            if (*c >= '0' && *c <= '9')
                digits[digitCount++] = *c;
    }
    // Digits of the result: from 10^max(exponent, 0) down to 10^-Decimals,
    // zeros where the 15 digits end before them.
    const int top = std::max(exponent, 0);
    const int count = top + 1 + Decimals;
    Text.assign(std::size_t(count), '0');
    int roundDigit = 0;
    for (int k = 0; k < digitCount; ++k) {
        const int index = top - (exponent - k);
        if (index >= 0 && index < count)
            Text[std::size_t(index)] = digits[k];
        else if (index == count)
            roundDigit = digits[k] - '0';
    }
    roundDigitText(Text, Decimals, roundDigit);
    return true;
}

} // namespace numfmt

} // namespace xls
