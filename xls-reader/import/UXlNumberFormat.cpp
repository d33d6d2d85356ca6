#include "import/UXlNumberFormat.h"
#include "import/UXlNumberFormatParts.h"

#include "core/DateTimeFormat.h"
#include "text/UXlMessages.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>

namespace xls {

namespace numfmt {

const QString NoSectionText = QString(19, u'#');

struct ColorName {
    const char16_t* Name;
    quint32 Color; // 0x00BBGGRR
};
constexpr std::array<ColorName, 8> ColorNames{{
    {u"Black", 0x000000},
    {u"Cyan", 0xFFFF00},
    {u"Blue", 0xFF0000},
    {u"Green", 0x008000},
    {u"Magenta", 0xFF00FF},
    {u"Red", 0x0000FF},
    {u"White", 0xFFFFFF},
    {u"Yellow", 0x00FFFF},
}};

// The value being rendered, with what the rendering found out.
struct TRenderState {
    const platform::FormatSettings& Settings;
    bool Dates1904 = false;
    bool HasDate = false;
    bool HasTime = false;
    bool MinutesNext = false; // after an elapsed-hours block
    bool TwelveHour = false;  // the section holds an AM/PM designator
};

bool isNumberType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong: return true;
    default: return false;
    }
}

bool isDateType(const QVariant& v)
{
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
}

double dateSerial(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return platform::dateTimeToSerial(QDateTime(v.toDate(), QTime(0, 0)));
    return platform::dateTimeToSerial(v.toDateTime());
}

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
constexpr std::uint64_t FifteenDigitFloor = 100'000'000'000'000;   // 10^14
constexpr std::uint64_t FifteenDigitCeiling = 1'000'000'000'000'000; // 10^15

constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// The Count lowest decimal digits of Value, leading zeros included.
void writeDigits(std::uint32_t Value, char* Digits, int Count)
{
    for (; Count >= 2; Count -= 2) {
        std::memcpy(Digits + Count - 2, &DigitPairs[size_t(2 * (Value % 100))], 2);
        Value /= 100;
    }
    if (Count == 1)
        Digits[0] = char('0' + Value);
}

// Rounds a positive normal x with 2^-26 (about 1.5e-8) <= x < 1e15 to 15
// significant digits in integer arithmetic, exactly, halfway points away
// from zero. False outside that range, and when x lies within one ulp of a
// 15-digit halfway point: there the shortest text of x may be that point
// itself, which rounds away from zero whichever side of it x lies.
//
// x = m * 2^-s with m the 53-bit significand. With e = floor(log10 x) and
// k = 14 - e (0..22), m * 10^k has at most 53 + 74 bits, so
// N = floor(x * 10^k) = (m * 10^k) >> s and the bits shifted out are the
// exact remainder; N has 15 digits, and the remainder against half of 2^s
// decides the rounding. One ulp of x is 10^k in the units of the remainder;
// away from the halfway point by more than that, x and its shortest text
// round alike.
bool FifteenDigitInteger(double x, std::uint64_t& N, int& Exponent)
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
    if ((remainder > half ? remainder - half : half - remainder) <= PowersOfTen[size_t(14 - e)])
        return false;
    if (remainder > half)
        ++n;
    if (n == FifteenDigitCeiling) { // 9.99...95 and up: one more digit
        n = FifteenDigitFloor;
        ++e;
    }
    N = n;
    Exponent = e;
    return true;
}

// The same as digits, trailing zeros dropped.
bool exactFifteenDigits(double x, TFifteenDigits& out)
{
    std::uint64_t n = 0;
    int e = 0;
    if (!FifteenDigitInteger(x, n, e))
        return false;
    // The 15 digits two at a time, in two 32-bit halves.
    writeDigits(std::uint32_t(n / 100'000'000), out.Digits, 7);
    writeDigits(std::uint32_t(n % 100'000'000), out.Digits + 7, 8);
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
// arithmetic where x is in range for it and not within an ulp of a 15-digit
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

QString plainNumber(double x, const platform::FormatSettings& Settings)
{
    const TNumberChars chars = generalChars(x);
    QString text = QString::fromLatin1(chars.Text, chars.Size);
    if (Settings.decimalSeparator != u'.')
        text.replace(u'.', Settings.decimalSeparator);
    return text;
}

QString plainText(const QVariant& Value, const platform::FormatSettings& Settings)
{
    if (Value.typeId() == QMetaType::Bool)
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isNumberType(Value))
        return plainNumber(Value.toDouble(), Settings);
    if (isDateType(Value))
        return platform::formatDateTime(u"c", dateSerial(Value), Settings);
    return Value.toString();
}

bool startsWithNoCase(QStringView Text, qsizetype Pos, QStringView Prefix)
{
    return Pos + Prefix.size() <= Text.size()
        && Text.sliced(Pos, Prefix.size()).compare(Prefix, Qt::CaseInsensitive) == 0;
}

// ---- sections --------------------------------------------------------------

// Reads "<op><number>" (the text between the brackets); false when it is
// no condition.
bool ParseCondition(QStringView Text, int& Op, double& Bound)
{
    static const std::array<QStringView, 6> operators{u"<=", u"<>", u">=", u"<", u">", u"="};
    int op = -1;
    for (int i = 0; i < int(operators.size()); ++i)
        if (Text.startsWith(operators[size_t(i)])) {
            op = i;
            break;
        }
    if (op < 0)
        return false;
    long double bound = 0;
    if (!TryStrToXlsFloat(Text.sliced(operators[size_t(op)].size()).toString(), bound))
        return false;
    Op = op;
    Bound = double(bound);
    return true;
}

// What a parsed condition says about x.
TSectionCondition EvaluateCondition(int Op, double b, double x)
{
    bool satisfied = false;
    TSectionCondition Condition;
    Condition.HasCondition = true;
    switch (Op) {
    case 0: satisfied = x <= b; Condition.DropSign = b <= 0; Condition.DropSecondSign = true; break;
    case 1: satisfied = x != b; Condition.DropSecondSign = true; break;
    case 2: satisfied = x >= b; Condition.DropSecondSign = b <= 0; break;
    case 3: satisfied = x < b; Condition.DropSign = b <= 0; Condition.DropSecondSign = true; break;
    case 4: satisfied = x > b; Condition.DropSecondSign = b <= 0; break;
    default: satisfied = x == b; Condition.DropSign = true; break;
    }
    Condition.NotSatisfied = !satisfied;
    return Condition;
}

// True when the section shows an AM/PM or A/P designator outside quotes.
bool sectionHasDesignator(const QString& Section)
{
    bool quotedText = false;
    for (qsizetype i = 0; i < Section.size(); ++i) {
        const QChar c = Section[i];
        if (c == u'"')
            quotedText = !quotedText;
        else if (quotedText)
            continue;
        else if (c == u'\\')
            ++i;
        else if (startsWithNoCase(Section, i, u"AM/PM") || startsWithNoCase(Section, i, u"A/P"))
            return true;
    }
    return false;
}

// The format split at its section separators, with the conditions in the
// order they stand; the same for every value.
TParsedSections ParseSections(const QString& Format)
{
    TParsedSections result;
    qsizetype start = 0;
    qsizetype i = 0;
    bool quoted = false;
    const qsizetype n = Format.size();
    auto finish = [&result] {
        for (const QString& text : std::as_const(result.Texts)) {
            const QString upper = text.toUpper();
            result.LongDate.push_back(upper.contains(u"[$-F800]"));
            result.LongTime.push_back(upper.contains(u"[$-F400]"));
            result.TwelveHour.push_back(sectionHasDesignator(text));
        }
        return result;
    };
    while (i < n) {
        const QChar c = Format[i];
        if (c == u'"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (quoted) {
            ++i;
            continue;
        }
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == u'[' && i + 2 < n) {
            qsizetype close = Format.indexOf(u']', i + 1);
            if (close < 0)
                close = n;
            TParsedCondition condition;
            condition.Section = int(result.Texts.size());
            if (ParseCondition(QStringView(Format).sliced(i + 1, close - i - 1), condition.Op, condition.Bound))
                result.Conditions.push_back(condition);
            i = close + 1;
            continue;
        }
        if (c == u';') {
            result.Texts.append(Format.mid(start, i - start));
            start = i + 1;
            ++i;
            if (result.Texts.size() == 4)
                return finish();
            continue;
        }
        ++i;
    }
    result.Texts.append(Format.mid(start));
    return finish();
}

// The conditions of the sections for x.
TSections EvaluateSections(const TParsedSections& Parsed, double x)
{
    TSections result;
    result.Count = int(Parsed.Texts.size());
    for (const TParsedCondition& c : Parsed.Conditions) {
        const TSectionCondition condition = EvaluateCondition(c.Op, c.Bound, x);
        result.Conditions[size_t(c.Section)] = condition;
        if (!condition.NotSatisfied && result.ChosenByCondition == 0)
            result.ChosenByCondition = c.Section + 1;
    }
    return result;
}

// The section to use (1-based; 0 for none) and whether to drop the sign.
int ChooseSection(const TSections& Sections, double x, bool IsNumber, bool& DropSign)
{
    const int n = Sections.Count;
    const auto& cond = Sections.Conditions;
    int chosen = 0;
    DropSign = false;
    if (Sections.ChosenByCondition > 0) {
        chosen = Sections.ChosenByCondition;
        DropSign = cond[size_t(chosen - 1)].DropSign;
    } else if (!cond[0].HasCondition && (x > 0 || !IsNumber || n == 1 || (x == 0 && n <= 2))) {
        chosen = 1;
    } else if (cond[1].HasCondition || (x >= 0 && n > 2)) {
        chosen = cond[2].HasCondition ? 4 : 3;
    } else {
        chosen = 2;
        DropSign = true;
        if (n == 2 && cond[0].HasCondition)
            DropSign = cond[0].DropSecondSign;
    }
    return chosen <= n ? chosen : 0;
}

// Position after a leading colour block, setting Color when it names one.
qsizetype ReadSectionColor(const QString& Section, quint32& Color)
{
    if (!Section.startsWith(u'['))
        return 0;
    const qsizetype close = Section.indexOf(u']');
    if (close < 0)
        return 0;
    const QStringView name = QStringView(Section).sliced(1, close - 1);
    for (const ColorName& entry : ColorNames)
        if (name == QStringView(entry.Name)) {
            Color = entry.Color;
            return close + 1;
        }
    return 0;
}

// ---- recognisers of a number section --------------------------------------------

qsizetype closingBracket(const QString& Section, qsizetype Pos)
{
    const qsizetype close = Section.indexOf(u']', Pos);
    return close < 0 ? Section.size() : close;
}

// "[$text-locale]": appends the text, skips the locale code.
bool AppendDollarBlock(const QString& Section, qsizetype& Pos, QString& Text)
{
    const qsizetype close = closingBracket(Section, Pos);
    qsizetype end = Pos + 2;
    while (end < close && Section[end] != u'-')
        ++end;
    Text += QStringView(Section).sliced(Pos + 2, end - Pos - 2);
    Pos = close + 1;
    return true;
}

bool SkipLocaleBlock(const QString& Section, qsizetype& Pos, QString& Text)
{
    if (!(Pos + 3 < Section.size() && Section[Pos] == u'[' && Section[Pos + 1] == u'$'))
        return false;
    return AppendDollarBlock(Section, Pos, Text);
}

bool AppendElapsedTime(const QString& Section, qsizetype& Pos, double Value, TRenderState& State, QString& Text)
{
    if (Pos + 2 >= Section.size() + 0 || Section[Pos] != u'[')
        return false;
    const QChar letter = Section[Pos + 1].toUpper();
    if (letter != u'H' && letter != u'M' && letter != u'S')
        return false;
    qsizetype end = Pos + 1;
    while (end < Section.size() && Section[end].toUpper() == letter)
        ++end;
    if (end >= Section.size() || Section[end] != u']')
        return false;
    const int digits = int(end - Pos - 1);
    const int factor = letter == u'H' ? 24 : letter == u'M' ? 1440 : 86400;
    std::string number;
    ElapsedChars(Value, factor, digits, number);
    Text += QLatin1StringView(number.data(), qsizetype(number.size()));
    State.HasTime = true;
    State.MinutesNext = letter == u'H';
    Pos = end + 1;
    return true;
}

void ElapsedChars(double Value, int Factor, int Width, std::string& Out)
{
    // A tiny epsilon keeps 1.5 days at 36 hours despite binary fractions.
    double amount = Value * Factor;
    amount = amount < 0 ? -std::floor(-amount + 1e-9) : std::floor(amount + 1e-9);
    char digits[400]; // up to 309 digits, or "inf"
    const char* end = std::fabs(amount) < 9e18
        ? std::to_chars(digits, digits + sizeof digits, static_cast<long long>(std::fabs(amount))).ptr
        : std::to_chars(digits, digits + sizeof digits, std::fabs(amount), std::chars_format::fixed, 0).ptr;
    Out.clear();
    if (amount < 0)
        Out += '-';
    if (end - digits < Width)
        Out.append(std::size_t(Width - (end - digits)), '0');
    Out.append(digits, std::size_t(end - digits));
}

bool AppendCurrencyText(const QString& Section, qsizetype& Pos, QString& Text)
{
    if (Pos >= Section.size() || Section[Pos] != u'[')
        return false;
    if (Pos + 1 < Section.size() && Section[Pos + 1] == u'$')
        return AppendDollarBlock(Section, Pos, Text);
    Pos = closingBracket(Section, Pos) + 1;
    return true;
}

bool AppendLiteral(const QString& Section, qsizetype& Pos, QString& Text)
{
    if (Pos >= Section.size())
        return false;
    const QChar c = Section[Pos];
    static const QString plain = QStringLiteral(" !$&'()<=>^{}~\u00B4");
    if (plain.contains(c)) {
        Text += c;
        ++Pos;
        return true;
    }
    if (c == u'\\' || c == u'*') {
        if (Pos + 1 < Section.size())
            Text += Section[Pos + 1];
        Pos += 2;
        return true;
    }
    if (c == u'_') {
        Text += u' ';
        Pos += 2;
        return true;
    }
    if (c == u'"') {
        qsizetype close = Section.indexOf(u'"', Pos + 1);
        if (close < 0)
            close = Section.size();
        Text += QStringView(Section).sliced(Pos + 1, close - Pos - 1);
        Pos = close + 1;
        return true;
    }
    return false;
}

bool isDateRunChar(QChar c)
{
    switch (c.toUpper().unicode()) {
    case u'.': case u'/': case u':': case u'\\':
    case u'A': case u'C': case u'D': case u'H': case u'M': case u'N':
    case u'P': case u'Q': case u'S': case u'T': case u'W': case u'Y': return true;
    default: return false;
    }
}

// One character of a date-time run, or a designator.
struct TDateItem {
    QChar Char;
    bool Literal = false;   // taken after a backslash
    bool Designator = false; // AM/PM
};

// The picture text of a run of date letters, as the platform formatter
// reads it.
QString quoted(const QString& Text) { return u'"' + Text + u'"'; }

bool AppendDateTimeRun(const QString& Section, qsizetype& Pos, double Value, TRenderState& State, QString& Text)
{
    if (Pos >= Section.size() || !isDateRunChar(Section[Pos]))
        return false;
    std::vector<TDateItem> items;
    qsizetype i = Pos;
    while (i < Section.size() && isDateRunChar(Section[i])) {
        if (Section[i] == u'\\') {
            if (i + 1 < Section.size())
                items.push_back({Section[i + 1], true, false});
            i += 2;
            continue;
        }
        if (startsWithNoCase(Section, i, u"AM/PM")) {
            items.push_back({QChar(), false, true});
            i += 5;
            continue;
        }
        items.push_back({Section[i], false, false});
        ++i;
    }
    Pos = i;

    // Which "m" runs are minutes: after an hour (or an elapsed-hours block),
    // or before seconds.
    const int count = int(items.size());
    auto letterAt = [&items](int k) { return items[size_t(k)].Literal ? QChar() : items[size_t(k)].Char.toUpper(); };
    auto neighbourLetter = [&](int from, int step) {
        for (int k = from; k >= 0 && k < count; k += step) {
            const QChar l = letterAt(k);
            if (l.isLetter() && l != u'M')
                return l;
            if (l == u'M')
                return QChar(u'M');
        }
        return QChar();
    };
    bool afterHour = State.MinutesNext;
    State.MinutesNext = false;
    const platform::FormatSettings& s = State.Settings;
    const QString am = s.timeAMString.isEmpty() ? QStringLiteral("AM") : s.timeAMString;
    const QString pm = s.timePMString.isEmpty() ? QStringLiteral("PM") : s.timePMString;

    QString picture;
    int k = 0;
    while (k < count) {
        const TDateItem& item = items[size_t(k)];
        if (item.Designator) {
            const double fraction = Value - std::floor(Value);
            picture += quoted(fraction >= 0.5 ? pm : am);
            ++k;
            continue;
        }
        if (item.Literal) {
            picture += item.Char == u'"' ? QStringLiteral("'\"'") : quoted(QString(item.Char));
            ++k;
            continue;
        }
        const QChar upper = item.Char.toUpper();
        int run = 1;
        while (k + run < count && !items[size_t(k + run)].Literal && !items[size_t(k + run)].Designator
               && items[size_t(k + run)].Char.toUpper() == upper)
            ++run;
        if (upper == u'M') {
            const bool minutes = afterHour || neighbourLetter(k + run, 1) == u'S';
            if (minutes) {
                picture += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
                State.HasTime = true;
            } else {
                picture += QString(run, u'm');
                State.HasDate = true;
            }
            afterHour = false;
        } else if (upper == u'H') {
            if (State.TwelveHour) {
                // The section shows a designator (in this run or another):
                // the hour counts to 12.
                const double fraction = Value - std::floor(Value);
                int hour = int(std::floor(fraction * 24 + 1e-9)) % 12;
                if (hour == 0)
                    hour = 12;
                picture += quoted(QString::number(hour).rightJustified(std::min(run, 2), u'0'));
            } else {
                picture += QString(run, u'h');
            }
            State.HasTime = true;
            afterHour = true;
        } else {
            picture += QString(run, item.Char);
            if (upper == u'C' || upper == u'D' || upper == u'Y')
                State.HasDate = true;
            else if (upper == u'N' || upper == u'S')
                State.HasTime = true;
            if (upper.isLetter())
                afterHour = false;
        }
        k += run;
    }
    Text += XlsFormatDateTime(picture, State.Dates1904, s, Value);
    return true;
}

bool isNumberRunChar(QChar c)
{
    switch (c.unicode()) {
    case u' ': case u'"': case u'#': case u'%': case u'*': case u'+': case u',':
    case u'-': case u'.': case u'0': case u'?': case u'E': case u'\\': case u'e': return true;
    default: return false;
    }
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

// |x| >= 1e15 in fixed notation with Decimals places: every integer digit
// of the value itself, rounded half away from zero. Such a double has at
// most three decimals (its ulp is at least 1/8), so the fixed text with
// three decimals is exact.
void exactFixed(double x, int Decimals, std::string& Text)
{
    char exact[400]; // up to 309 integer digits, the point, three decimals
    const char* end = std::to_chars(exact, exact + sizeof exact, x, std::chars_format::fixed, 3).ptr;
    const char* point = std::find(static_cast<const char*>(exact), end, '.');
    Text.assign(exact, std::size_t(point - exact));
    const int shown = std::min(Decimals, 3);
    Text.append(point + 1, std::size_t(shown));
    Text.append(std::size_t(Decimals - shown), '0');
    roundDigitText(Text, Decimals, shown < 3 ? point[1 + shown] - '0' : 0);
}

// |x| in fixed notation with Decimals places, "." as decimal point, rounded
// half away from zero from its 15 significant digits (2.675 gives 2.68, as a
// spreadsheet shows it); from 1e15 on, from its exact digits.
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
    if (x >= 1e15) {
        exactFixed(x, Decimals, Text);
        return true;
    }
    if (x == std::trunc(x)) { // an integer of at most 15 digits: as it stands
        char whole[20];
        Text.assign(whole, std::size_t(std::to_chars(whole, whole + sizeof whole, static_cast<long long>(x)).ptr - whole));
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
    // Digits of the result: from 10^max(exponent, 0) down to 10^-Decimals
    // (the exponent reaches 15 when the rounding carried into a new digit).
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

// The same as a string; empty for infinities and NaN.
QString roundedFixed(double x, int Decimals)
{
    std::string text;
    RoundedFixedChars(x, Decimals, text);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// One piece of a digit format.
struct TDigitItem {
    enum Kind { Zero, Hash, Point, Exponent, Literal, Comma } Type; // Comma: grouping, or text without placeholders
    QString Text;             // Literal: the text; Exponent: "+" or "-"
};

QString formatDigits(const std::vector<TDigitItem>& Items, bool Grouping, double Value, bool ShowSign,
                     const platform::FormatSettings& Settings)
{
    // Where the parts are: integer placeholders, decimals, exponent digits.
    int pointAt = -1, exponentAt = -1;
    for (int i = 0; i < int(Items.size()); ++i) {
        if (Items[size_t(i)].Type == TDigitItem::Point && pointAt < 0 && exponentAt < 0)
            pointAt = i;
        if (Items[size_t(i)].Type == TDigitItem::Exponent && exponentAt < 0)
            exponentAt = i;
    }
    const int n = int(Items.size());
    const int intEnd = pointAt >= 0 ? pointAt : exponentAt >= 0 ? exponentAt : n;
    const int decEnd = exponentAt >= 0 ? exponentAt : n;
    auto isDigit = [&Items](int i) {
        return Items[size_t(i)].Type == TDigitItem::Zero || Items[size_t(i)].Type == TDigitItem::Hash;
    };
    int intPlaces = 0, intZeros = 0, decimals = 0, decZeros = 0, expZeros = 0;
    bool intHash = false;
    for (int i = 0; i < intEnd; ++i)
        if (isDigit(i)) {
            ++intPlaces;
            if (Items[size_t(i)].Type == TDigitItem::Zero)
                ++intZeros;
            else
                intHash = true;
        }
    if (pointAt >= 0)
        for (int i = pointAt + 1; i < decEnd; ++i)
            if (isDigit(i)) {
                ++decimals;
                if (Items[size_t(i)].Type == TDigitItem::Zero)
                    decZeros = decimals;
            }
    if (exponentAt >= 0)
        for (int i = exponentAt + 1; i < n; ++i)
            if (isDigit(i))
                ++expZeros;

    double x = std::fabs(Value);
    int exponent = 0;
    if (exponentAt >= 0 && x != 0) {
        const int step = intPlaces > 1 && intHash ? intPlaces : 1;
        const int mantissaDigits = std::max(1, intPlaces);
        exponent = int(std::floor(std::log10(x)));
        if (step > 1)
            exponent = int(std::floor(double(exponent) / step)) * step;
        else
            exponent -= mantissaDigits - 1;
        double mantissa = x / std::pow(10.0, exponent);
        // Rounding may carry into another digit.
        const QString probe = roundedFixed(mantissa, decimals);
        if (step == 1 && probe.indexOf(u'.') != -1 ? probe.indexOf(u'.') > mantissaDigits
                                                   : step == 1 && probe.size() > mantissaDigits) {
            exponent += 1;
            mantissa = x / std::pow(10.0, exponent);
        }
        x = mantissa;
    }
    if (intPlaces == 0 && pointAt < 0 && exponentAt < 0) {
        // No digit placeholder: the run shows its literal text only, commas
        // included (as between date parts).
        QString literals;
        for (const TDigitItem& item : Items)
            if (item.Type == TDigitItem::Literal)
                literals += item.Text;
            else if (item.Type == TDigitItem::Comma)
                literals += u',';
        return literals;
    }
    const QString fixed = roundedFixed(x, decimals);
    if (fixed.isEmpty())
        return plainNumber(Value, Settings); // an infinity or NaN
    const qsizetype dot = fixed.indexOf(u'.');
    QString intDigits = dot >= 0 ? fixed.left(dot) : fixed;
    QString decDigits = dot >= 0 ? fixed.mid(dot + 1) : QString();
    if (intDigits == u"0")
        intDigits.clear();
    while (intDigits.size() < intZeros)
        intDigits.prepend(u'0');
    while (decDigits.size() > decZeros && decDigits.endsWith(u'0'))
        decDigits.chop(1);
    const bool nonZero = (!intDigits.isEmpty() && intDigits.count(u'0') != intDigits.size())
        || decDigits.count(u'0') != decDigits.size();

    // Integer part, right to left; the first placeholder takes the digits
    // left over.
    QString intText;
    {
        int taken = 0; // digits written
        int digitPos = int(intDigits.size());
        int placesLeft = intPlaces;
        for (int i = intEnd - 1; i >= 0; --i) {
            const TDigitItem& item = Items[size_t(i)];
            if (item.Type == TDigitItem::Literal) {
                intText.prepend(item.Text);
                continue;
            }
            if (!isDigit(i))
                continue;
            --placesLeft;
            const int want = placesLeft == 0 ? digitPos : 1;
            for (int d = 0; d < want && digitPos > 0; ++d) {
                if (Grouping && taken > 0 && taken % 3 == 0)
                    intText.prepend(Settings.thousandSeparator);
                intText.prepend(intDigits[--digitPos]);
                ++taken;
            }
        }
        if (intPlaces == 0 && !intDigits.isEmpty()) // no placeholder: the digits go first
            intText.prepend(intDigits);
    }
    QString out = intText;
    if (pointAt >= 0) {
        out += Settings.decimalSeparator;
        int d = 0;
        for (int i = pointAt + 1; i < decEnd; ++i) {
            const TDigitItem& item = Items[size_t(i)];
            if (item.Type == TDigitItem::Literal)
                out += item.Text;
            else if (isDigit(i) && d < decDigits.size())
                out += decDigits[d++];
        }
    }
    if (exponentAt >= 0) {
        out += u'E';
        if (exponent < 0)
            out += u'-';
        else if (Items[size_t(exponentAt)].Text == u"+")
            out += u'+';
        out += QString::number(std::abs(exponent)).rightJustified(expZeros, u'0');
        for (int i = exponentAt + 1; i < n; ++i)
            if (Items[size_t(i)].Type == TDigitItem::Literal)
                out += Items[size_t(i)].Text;
    }
    if (ShowSign && Value < 0 && nonZero)
        out.prepend(u'-');
    return out;
}

bool AppendNumberRun(const QString& Section, qsizetype& Pos, double Value, bool DropSign,
                     const platform::FormatSettings& Settings, QString& Text)
{
    // Quoted text at the start is literal text, not a digit run's.
    if (Pos >= Section.size() || !isNumberRunChar(Section[Pos]) || Section[Pos] == u'"')
        return false;
    std::vector<TDigitItem> items;
    bool grouping = false;
    qsizetype i = Pos;
    while (i < Section.size() && isNumberRunChar(Section[i])) {
        const QChar c = Section[i];
        switch (c.unicode()) {
        case u'0': items.push_back({TDigitItem::Zero, {}}); ++i; break;
        case u'#':
        case u'?': items.push_back({TDigitItem::Hash, {}}); ++i; break;
        case u'.': items.push_back({TDigitItem::Point, {}}); ++i; break;
        case u',': items.push_back({TDigitItem::Comma, {}}); grouping = true; ++i; break;
        case u'%': items.push_back({TDigitItem::Literal, QStringLiteral("%")}); Value *= 100; ++i; break;
        case u'*':
        case u'\\':
            if (i + 1 < Section.size())
                items.push_back({TDigitItem::Literal, QString(Section[i + 1])});
            i += 2;
            break;
        case u'"': {
            qsizetype close = Section.indexOf(u'"', i + 1);
            if (close < 0)
                close = Section.size();
            QString literal = Section.mid(i + 1, close - i - 1);
            literal.remove(u'\\');
            items.push_back({TDigitItem::Literal, literal});
            i = close + 1;
            break;
        }
        case u'E':
        case u'e':
            if (i + 1 < Section.size() && (Section[i + 1] == u'+' || Section[i + 1] == u'-')) {
                items.push_back({TDigitItem::Exponent, QString(Section[i + 1])});
                i += 2;
            } else {
                items.push_back({TDigitItem::Literal, QString(c)});
                ++i;
            }
            break;
        default: items.push_back({TDigitItem::Literal, QString(c)}); ++i; break;
        }
    }
    Pos = i;
    Text += formatDigits(items, grouping, Value, !(DropSign && Value < 0), Settings);
    return true;
}

QString FormatNumberSection(double Value, bool DropSign, const QString& Section, TRenderState& State, quint32& Color)
{
    qsizetype pos = ReadSectionColor(Section, Color);
    QString text;
    while (pos < Section.size()) {
        bool consumed = false;
        consumed |= SkipLocaleBlock(Section, pos, text);
        consumed |= AppendElapsedTime(Section, pos, Value, State, text);
        consumed |= AppendCurrencyText(Section, pos, text);
        consumed |= AppendLiteral(Section, pos, text);
        consumed |= AppendDateTimeRun(Section, pos, Value, State, text);
        consumed |= AppendNumberRun(Section, pos, Value, DropSign, State.Settings, text);
        if (!consumed)
            return plainNumber(DropSign && Value < 0 ? -Value : Value, State.Settings);
    }
    return text;
}

bool AppendTextPlaceholder(const QString& Section, qsizetype& Pos, const QString& Value, QString& Text)
{
    if (Pos >= Section.size() || Section[Pos] != u'@')
        return false;
    Text += Value;
    ++Pos;
    return true;
}

QString FormatTextSection(const QString& Value, const TParsedSections& Format, quint32& Color)
{
    const bool useFirst = Format.Texts.size() != 4;
    const QString& section = useFirst ? Format.Texts[0] : Format.Texts[3];
    if (useFirst && !section.contains(u'@')) {
        quint32 color = Color;
        const qsizetype pos = ReadSectionColor(section, color);
        if (section.mid(pos).toUpper() != u"GENERAL")
            Color = color;
        return Value;
    }
    qsizetype pos = ReadSectionColor(section, Color);
    QString text;
    while (pos < section.size()) {
        bool consumed = false;
        consumed |= AppendCurrencyText(section, pos, text);
        consumed |= AppendLiteral(section, pos, text);
        consumed |= AppendTextPlaceholder(section, pos, Value, text);
        if (!consumed)
            return Value;
    }
    return text;
}

QString RenderNumber(double x, bool IsDate, const TParsedSections& Format, TRenderState& State, quint32& Color)
{
    if (IsDate && x < 0)
        return NoSectionText;
    bool dropSign = false;
    const int chosen = ChooseSection(EvaluateSections(Format, x), x, true, dropSign);
    if (chosen == 0)
        return NoSectionText;
    const size_t index = size_t(chosen - 1);
    if (Format.LongDate[index]) {
        State.HasDate = true;
        return XlsFormatDateTime(State.Settings.longDateFormat, State.Dates1904, State.Settings, x);
    }
    if (Format.LongTime[index]) {
        State.HasTime = true;
        return XlsFormatDateTime(State.Settings.longTimeFormat, State.Dates1904, State.Settings, x);
    }
    State.TwelveHour = Format.TwelveHour[index];
    return FormatNumberSection(x, dropSign, Format.Texts[chosen - 1], State, Color);
}

void RenderParsed(const QVariant& Value, const QString& Format, const TParsedSections* Parsed, bool Dates1904,
                  QString& Text, const platform::FormatSettings* Settings, bool& HasTime, bool& HasDate,
                  quint32& Color)
{
    HasTime = false;
    HasDate = false;
    const platform::FormatSettings& settings = Settings ? *Settings : DefaultFormatSettings();
    if (!Value.isValid() || Value.isNull()) {
        Text.clear();
        return;
    }
    if (Format.isEmpty()) {
        Text = plainText(Value, settings);
        return;
    }
    const bool number = isNumberType(Value);
    const bool date = !number && isDateType(Value);
    const bool string = !number && !date && Value.typeId() == QMetaType::QString;
    std::optional<TParsedSections> own;
    if ((number || date || string) && !Parsed) {
        own = ParseSections(Format);
        Parsed = &*own;
    }
    TRenderState state{settings, Dates1904};
    if (number)
        Text = RenderNumber(Value.toDouble(), false, *Parsed, state, Color);
    else if (date)
        Text = RenderNumber(dateSerial(Value), true, *Parsed, state, Color);
    else if (string)
        Text = FormatTextSection(Value.toString(), *Parsed, Color);
    else if (Value.typeId() == QMetaType::Bool)
        Text = Value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    else
        Text = plainText(Value, settings);
    HasTime = state.HasTime;
    HasDate = state.HasDate;
}

} // namespace numfmt

using namespace numfmt;

void RenderFormattedValue(const QVariant& Value, const QString& Format, bool Dates1904, QString& Text,
                          const platform::FormatSettings* Settings, bool& HasTime, bool& HasDate, quint32& Color)
{
    RenderParsed(Value, Format, nullptr, Dates1904, Text, Settings, HasTime, HasDate, Color);
}

TNumberFormatCache::TNumberFormatCache() = default;
TNumberFormatCache::~TNumberFormatCache() = default;

const TParsedSections& TNumberFormatCache::Get(const QString& Format)
{
    // Cells in a row mostly share one format string, often the same data.
    if (FLast && FLastFormat.constData() == Format.constData() && FLastFormat.size() == Format.size())
        return *FLast;
    auto it = FParsed.find(Format);
    if (it == FParsed.end())
        it = FParsed.emplace(Format, std::make_unique<TParsedSections>(ParseSections(Format))).first;
    FLastFormat = Format;
    FLast = it->second.get();
    return *FLast;
}

void FormatCellValue(const QVariant& Value, const QString& Format, bool Dates1904, QString& Text,
                     const platform::FormatSettings* Settings, quint32& Color, TNumberFormatCache& Cache)
{
    bool hasTime = false, hasDate = false;
    RenderParsed(Value, Format, Format.isEmpty() ? nullptr : &Cache.Get(Format), Dates1904, Text, Settings, hasTime,
                 hasDate, Color);
}

void AppendGeneralNumber(double Value, const platform::FormatSettings* Settings, std::u16string& Text)
{
    const char16_t separator = (Settings ? *Settings : DefaultFormatSettings()).decimalSeparator.unicode();
    const TNumberChars chars = generalChars(Value);
    char16_t wide[sizeof chars.Text];
    for (int i = 0; i < chars.Size; ++i)
        wide[i] = chars.Text[i] == '.' ? separator : char16_t(static_cast<unsigned char>(chars.Text[i]));
    Text.append(wide, std::size_t(chars.Size));
}

void FormatCellValue(const QVariant& Value, const QString& Format, bool Dates1904, QString& Text,
                     const platform::FormatSettings* Settings, quint32& Color)
{
    bool hasTime = false, hasDate = false;
    RenderFormattedValue(Value, Format, Dates1904, Text, Settings, hasTime, hasDate, Color);
}

bool FormatHasDateTime(const QString& Format, bool& HasDate, bool& HasTime, const platform::FormatSettings* Settings)
{
    QString text;
    quint32 color = 0;
    RenderFormattedValue(QVariant(10), Format, false, text, Settings, HasTime, HasDate, color);
    return HasDate || HasTime;
}

} // namespace xls
