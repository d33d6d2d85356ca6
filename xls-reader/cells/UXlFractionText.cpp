#include "cells/UXlNumberFormatParts.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

// Fractions: "# ?/?", "??/??", "# ?/8". The value is shown as a whole
// number and a fraction, or as one fraction; the fraction is the closest
// one whose denominator has no more digits than the format gives it, or has
// the denominator the format fixes.

namespace xls {

namespace numfmt {

namespace {

__extension__ typedef unsigned __int128 TWide;

// Denominators of a fixed denominator's digits at most, and of the digits
// searched for the closest fraction: a double's fraction holds no more.
constexpr int MaxFixedDigits = 18;
constexpr int MaxSearchDigits = 9;

bool isPlaceholder(QChar c) { return c == u'0' || c == u'#' || c == u'?'; }
bool isDecimalDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The placeholders from Pos (and commas, when AllowComma), moving Pos past
// them.
std::u16string readPlaces(QStringView S, qsizetype& Pos, bool AllowComma)
{
    std::u16string places;
    while (Pos < S.size() && (isPlaceholder(S[Pos]) || (AllowComma && S[Pos] == u','))) {
        places += S[Pos].unicode();
        ++Pos;
    }
    return places;
}

// Literal text between the whole number and the numerator: blanks, quoted
// text and escaped characters.
bool readSeparator(QStringView S, qsizetype& Pos, std::u16string& Text)
{
    const qsizetype start = Pos;
    while (Pos < S.size()) {
        const QChar c = S[Pos];
        if (c == u' ') {
            Text += u' ';
            ++Pos;
        } else if (c == u'\\' && Pos + 1 < S.size()) {
            Text += S[Pos + 1].unicode();
            Pos += 2;
        } else if (c == u'"') {
            const qsizetype close = S.indexOf(u'"', Pos + 1);
            if (close < 0)
                break;
            Text += toU16(S.sliced(Pos + 1, close - Pos - 1));
            Pos = close + 1;
        } else {
            break;
        }
    }
    return Pos > start;
}

// A fixed denominator (digits from 1 to 9 first) or the denominator's
// placeholders.
bool readDenominator(QStringView S, qsizetype& Pos, TFractionRun& Run)
{
    if (Pos < S.size() && S[Pos] >= u'1' && S[Pos] <= u'9') {
        std::uint64_t d = 0;
        int digits = 0;
        for (; Pos < S.size() && isDecimalDigit(S[Pos]); ++Pos) {
            if (++digits > MaxFixedDigits)
                return false;
            d = d * 10 + std::uint64_t(S[Pos].unicode() - u'0');
        }
        Run.FixedDenominator = d;
        return true;
    }
    Run.Denominator = readPlaces(S, Pos, false);
    if (Run.Denominator.empty())
        return false;
    Run.Bound = 1;
    for (std::size_t k = 0; k < std::min<std::size_t>(Run.Denominator.size(), MaxSearchDigits); ++k)
        Run.Bound *= 10;
    Run.Bound -= 1;
    return true;
}

void appendDecimal(TWide Value, std::string& Out)
{
    char digits[40];
    char* p = digits + sizeof digits;
    do {
        *--p = char('0' + int(Value % 10));
        Value /= 10;
    } while (Value != 0);
    Out.append(p, std::size_t(digits + sizeof digits - p));
}

// Values from here on have no fraction to show: their digits past the
// fifteenth significant one show as zeros.
constexpr double NoFractionFrom = 1e15;

// The digits of a whole number held in a double: every one of them below
// NoFractionFrom, 15 significant ones and zeros from there on.
std::string wholeDigits(double Whole)
{
    std::string digits;
    if (Whole < NoFractionFrom)
        appendDecimal(TWide(std::uint64_t(Whole)), digits);
    else
        RoundedFixedChars(Whole, 0, digits);
    return digits;
}

// Decimal digits times Factor.
std::string timesDecimal(const std::string& Digits, std::uint64_t Factor)
{
    std::string out(Digits.size() + 21, '0');
    std::size_t pos = out.size();
    TWide carry = 0;
    for (std::size_t i = Digits.size(); i-- > 0;) {
        const TWide v = TWide(std::uint64_t(Digits[i] - '0')) * Factor + carry;
        out[--pos] = char('0' + int(v % 10));
        carry = v / 10;
    }
    while (carry != 0) {
        out[--pos] = char('0' + int(carry % 10));
        carry /= 10;
    }
    while (pos + 1 < out.size() && out[pos] == '0')
        ++pos;
    return out.substr(pos);
}

// F (0 <= F < 1) as P / Q exactly, Q a power of two; below 2^-11 rounded to
// a multiple of 2^-64, far closer than any two fractions of the
// denominators searched lie to each other.
void exactRatio(double F, TWide& P, TWide& Q)
{
    P = 0;
    Q = 1;
    if (F <= 0)
        return;
    int e = 0;
    const double m = std::frexp(F, &e); // F = m * 2^e, 0.5 <= m < 1, e <= 0
    const auto mantissa = TWide(std::uint64_t(std::ldexp(m, 53)));
    const int k = 53 - e; // F = mantissa / 2^k
    if (k <= 64) {
        P = mantissa;
        Q = TWide(1) << k;
    } else if (k - 64 < 64) {
        const int shift = k - 64;
        P = (mantissa + (TWide(1) << (shift - 1))) >> shift;
        Q = TWide(1) << 64;
    }
}

// |P * K - H * Q|: how far H / K lies from P / Q, times Q * K.
TWide distance(TWide P, TWide Q, TWide H, TWide K)
{
    const TWide a = P * K, b = H * Q;
    return a > b ? a - b : b - a;
}

// The fraction closest to P / Q (below 1) with a denominator of at most
// Bound, the smaller denominator on a tie: the last convergent of its
// continued fraction within the bound, or the semiconvergent after it.
void closestFraction(TWide P, TWide Q, TWide Bound, TWide& Numerator, TWide& Denominator)
{
    TWide h2 = 0, h1 = 1, k2 = 1, k1 = 0;
    TWide p = P, q = Q;
    while (q != 0) {
        const TWide a = p / q;
        const TWide h = a * h1 + h2;
        const TWide k = a * k1 + k2;
        if (k > Bound) {
            const TWide t = (Bound - k2) / k1;
            const TWide hs = h2 + t * h1, ks = k2 + t * k1;
            if (distance(P, Q, hs, ks) * k1 < distance(P, Q, h1, k1) * ks) {
                Numerator = hs;
                Denominator = ks;
                return;
            }
            break;
        }
        h2 = h1;
        h1 = h;
        k2 = k1;
        k1 = k;
        const TWide r = p - a * q;
        p = q;
        q = r;
    }
    Numerator = h1;
    Denominator = k1;
}

struct TPlaces {
    std::size_t Zeros = 0, Blanks = 0;
};

TPlaces placesOf(const std::u16string& Places)
{
    TPlaces n;
    for (char16_t c : Places) {
        if (c == u'0')
            ++n.Zeros;
        else if (c == u'?')
            ++n.Blanks;
    }
    return n;
}

void appendLatin1(const std::string& Text, std::u16string& Out) { Out.append(Text.begin(), Text.end()); }

} // namespace

bool ReadFractionRun(QStringView Section, qsizetype& Pos, TFractionRun& Run)
{
    if (Pos >= Section.size() || !isPlaceholder(Section[Pos]))
        return false;
    qsizetype i = Pos;
    TFractionRun run;
    const std::u16string first = readPlaces(Section, i, true);
    const bool grouped = first.find(u',') != std::u16string::npos;
    if (!grouped && i < Section.size() && Section[i] == u'/') {
        run.Numerator = first; // no whole number: the value as one fraction
    } else {
        if (!readSeparator(Section, i, run.Separator))
            return false;
        run.Numerator = readPlaces(Section, i, false);
        if (run.Numerator.empty() || i >= Section.size() || Section[i] != u'/')
            return false;
        run.HasWhole = true;
        run.WholeZeros = int(placesOf(first).Zeros);
        run.WholeGrouping = grouped;
    }
    ++i; // the "/"
    if (!readDenominator(Section, i, run))
        return false;
    Run = std::move(run);
    Pos = i;
    return true;
}

void FractionChars(
    const TFractionRun& Run, double Value, bool DropSign, const platform::FormatSettings& Settings, std::u16string& Out)
{
    const double x = std::fabs(Value);
    double whole = std::floor(x);
    TWide p = 0, q = 1;
    if (x < NoFractionFrom)
        exactRatio(x - whole, p, q);
    else
        whole = x;
    TWide numerator = 0, denominator = 1;
    if (Run.FixedDenominator != 0) {
        denominator = Run.FixedDenominator;
        numerator = (2 * p * denominator + q) / (2 * q); // rounded half up
    } else {
        closestFraction(p, q, Run.Bound, numerator, denominator);
    }
    if (numerator != 0 && numerator == denominator) { // rounded up to a whole
        whole += 1;
        numerator = 0;
        if (Run.FixedDenominator == 0)
            denominator = 1;
    }
    if (Value < 0 && !DropSign && (whole != 0 || numerator != 0))
        Out += u'-';

    const std::string denominatorDigits = [&] {
        std::string digits;
        appendDecimal(denominator, digits);
        return digits;
    }();
    const TPlaces denominatorPlaces = placesOf(Run.Denominator);
    const std::size_t denominatorWidth
        = Run.FixedDenominator != 0 ? denominatorDigits.size() : denominatorPlaces.Zeros + denominatorPlaces.Blanks;
    const TPlaces numeratorPlaces = placesOf(Run.Numerator);

    std::string numeratorDigits;
    if (Run.HasWhole) {
        std::string digits = whole == 0 ? std::string() : wholeDigits(whole);
        if (digits.size() < std::size_t(Run.WholeZeros))
            digits.insert(0, std::size_t(Run.WholeZeros) - digits.size(), '0');
        if (digits.empty() && numerator == 0)
            digits = "0"; // not nothing at all
        const char16_t thousands = Settings.thousandSeparator.unicode();
        for (std::size_t k = 0; k < digits.size(); ++k) {
            if (Run.WholeGrouping && k > 0 && (digits.size() - k) % 3 == 0)
                Out += thousands;
            Out += char16_t(digits[k]);
        }
        Out += Run.Separator;
        if (numerator == 0) { // a whole number: blanks where the fraction would stand
            Out.append(numeratorPlaces.Zeros + numeratorPlaces.Blanks + 1 + denominatorWidth, u' ');
            return;
        }
        appendDecimal(numerator, numeratorDigits);
    } else if (whole < NoFractionFrom) {
        appendDecimal(TWide(std::uint64_t(whole)) * denominator + numerator, numeratorDigits);
    } else { // no fraction
        numeratorDigits = timesDecimal(wholeDigits(whole), std::uint64_t(denominator));
    }

    // The numerator to the right of its placeholders, the denominator to
    // the left of its own: zeros first, then blanks.
    const auto pad = [](std::string& Digits, const TPlaces& Places) {
        const std::size_t zeros = Places.Zeros > Digits.size() ? Places.Zeros - Digits.size() : 0;
        Digits.insert(0, zeros, '0');
        return Places.Zeros + Places.Blanks > Digits.size() ? Places.Zeros + Places.Blanks - Digits.size() : 0;
    };
    const std::size_t numeratorBlanks = pad(numeratorDigits, numeratorPlaces);
    Out.append(numeratorBlanks, u' ');
    appendLatin1(numeratorDigits, Out);
    Out += u'/';
    if (Run.FixedDenominator != 0) {
        appendLatin1(denominatorDigits, Out);
        return;
    }
    std::string shown = denominatorDigits;
    const std::size_t denominatorBlanks = pad(shown, denominatorPlaces);
    appendLatin1(shown, Out);
    Out.append(denominatorBlanks, u' ');
}

bool AppendFractionRun(const QString& Section, qsizetype& Pos, double Value, bool DropSign,
    const platform::FormatSettings& Settings, QString& Text)
{
    TFractionRun run;
    if (!ReadFractionRun(Section, Pos, run))
        return false;
    std::u16string out;
    FractionChars(run, Value, DropSign, Settings, out);
    Text += QString::fromStdU16String(out);
    return true;
}

} // namespace numfmt

} // namespace xls
