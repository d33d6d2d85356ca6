/*
 * Writes one run of number placeholders. ReadDigitRun turns the characters into TDigitPiece items,
 * and layOut records where the integer part, the point and the exponent stand and how many
 * placeholders of each kind there are. AppendNumberRun scales the value for percent signs and
 * hands the laid-out run to formatDigits. formatDigits rounds the value once to the run's
 * decimals, then fills the integer placeholders right to left, the decimals left to right and the
 * exponent last. A run with no placeholder, point or exponent writes only its literal text.
 */
#include "cells/UXlNumberFormatParts.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Digit output: a run of digit placeholders ("#,##0.00", "0.0E+00",
// "0%") filled with a number rounded to the places the run shows.

namespace xls {

namespace numfmt {

// Characters that can continue a digit run. Quotes and escapes pull text into the run as literals,
// and 'E' or 'e' becomes an exponent only when a sign follows.
bool isNumberRunChar(QChar c)
{
    switch (c.unicode()) {
    case u' ':
    case u'"':
    case u'#':
    case u'%':
    case u'*':
    case u'+':
    case u',':
    case u'-':
    case u'.':
    case u'0':
    case u'?':
    case u'E':
    case u'\\':
    case u'e': return true;
    default: return false;
    }
}

// The same as a string; empty for infinities and NaN.
QString roundedFixed(double x, int Decimals)
{
    std::string text;
    RoundedFixedChars(x, Decimals, text);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Lays out only the absolute value. A minus sign is added at the end when ShowSign asks for it and
// a shown digit is not zero.
QString formatDigits(const TDigitRun& R, double Value, bool ShowSign, const platform::FormatSettings& Settings)
{
    const std::vector<TDigitPiece>& Items = R.Items;
    const int n = int(Items.size());
    const int intPlaces = R.IntPlaces, intZeros = R.IntZeros, decimals = R.Decimals, decZeros = R.DecZeros;
    const int pointAt = R.PointAt, exponentAt = R.ExponentAt, intEnd = R.IntEnd, decEnd = R.DecEnd;

    double x = std::fabs(Value);
    int exponent = 0;
    // A percent sign may carry a finite value beyond the largest double:
    // an infinity has no exponent (and shows as its plain text below).
    if (exponentAt >= 0 && x != 0 && std::isfinite(x)) {
        // When there are several integer places with a '#' among them, the exponent is kept to a
        // multiple of their count. With 3 places, 12345 gets exponent 3 and mantissa 12.345, and
        // 0.00012 gets exponent -6 and 120. Otherwise the exponent leaves as many integer digits
        // as places: with one place, 12345 gives 4 and 1.2345.
        const int step = intPlaces > 1 && R.IntHash ? intPlaces : 1;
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
    if (R.NoPlaceholder)
        return QString::fromStdU16String(R.Literals);
    const QString fixed = roundedFixed(x, decimals);
    if (fixed.isEmpty())
        return plainNumber(Value, Settings); // an infinity or NaN
    const qsizetype dot = fixed.indexOf(u'.');
    QString intDigits = dot >= 0 ? fixed.left(dot) : fixed;
    QString decDigits = dot >= 0 ? fixed.mid(dot + 1) : QString();
    // A lone zero integer part is dropped so that '#' shows nothing; zero placeholders then put
    // the zero back. So 0.5 under '#.00' gives '.50', and under '0.00' gives '0.50'.
    if (intDigits == u"0")
        intDigits.clear();
    while (intDigits.size() < intZeros)
        intDigits.prepend(u'0');
    // Trailing zeros past the last zero placeholder are chopped: with '0.0#', 1.5 rounds to '1.50'
    // and shows '1.5'.
    while (decDigits.size() > decZeros && decDigits.endsWith(u'0'))
        decDigits.chop(1);
    // nonZero is false when every digit shown is zero, so -0.001 under '0.00' shows '0.00' with no
    // minus sign.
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
            const TDigitPiece& item = Items[size_t(i)];
            if (item.Type == TDigitPiece::Literal) {
                intText.prepend(QStringView(item.Text));
                continue;
            }
            if (!R.IsDigit(i))
                continue;
            --placesLeft;
            // Each placeholder takes one digit, except the leftmost, which takes all that remain.
            // With 1234567 and four integer places, the right three take 7, 6 and 5 and the first
            // takes 1234. Grouping puts a separator before every third digit written, giving
            // 1,234,567. Places beyond the digits write nothing.
            const int want = placesLeft == 0 ? digitPos : 1;
            for (int d = 0; d < want && digitPos > 0; ++d) {
                if (R.Grouping && taken > 0 && taken % 3 == 0)
                    intText.prepend(Settings.thousandSeparator);
                intText.prepend(intDigits[--digitPos]);
                ++taken;
            }
        }
        if (intPlaces == 0 && !intDigits.isEmpty()) // no placeholder: the digits go first
            intText.prepend(intDigits);
    }
    QString out = intText;
    // The separator is written whenever the run has a point, even with no decimal digit left: 3
    // under '0.#' gives '3.'.
    if (pointAt >= 0) {
        out += Settings.decimalSeparator;
        int d = 0;
        // Decimal placeholders take the digits left to right. Literals among them stay where they
        // stand.
        for (int i = pointAt + 1; i < decEnd; ++i) {
            const TDigitPiece& item = Items[size_t(i)];
            if (item.Type == TDigitPiece::Literal)
                out += QStringView(item.Text);
            else if (R.IsDigit(i) && d < decDigits.size())
                out += decDigits[d++];
        }
    }
    // The exponent is always written with an upper-case E. A '-' shows for a negative exponent
    // whatever sign the format has, and '+' only under 'E+'. Zeros pad it to the placeholder
    // count, so 'E+00' and 5 give 'E+05'.
    if (exponentAt >= 0) {
        out += u'E';
        if (exponent < 0)
            out += u'-';
        else if (Items[size_t(exponentAt)].Text == u"+")
            out += u'+';
        out += QString::number(std::abs(exponent)).rightJustified(R.ExpZeros, u'0');
        // Only the literals after the exponent are copied; its placeholders serve only for the
        // padding.
        for (int i = exponentAt + 1; i < n; ++i)
            if (Items[size_t(i)].Type == TDigitPiece::Literal)
                out += QStringView(Items[size_t(i)].Text);
    }
    if (ShowSign && Value < 0 && nonZero)
        out.prepend(u'-');
    return out;
}

namespace {

// Where the parts of a digit run stand: integer placeholders, decimals,
// exponent digits, and the literals among them.
void layOut(TDigitRun& R)
{
    const int n = int(R.Items.size());
    for (int i = 0; i < n; ++i) {
        if (R.Items[size_t(i)].Type == TDigitPiece::Point && R.PointAt < 0 && R.ExponentAt < 0)
            R.PointAt = i;
        if (R.Items[size_t(i)].Type == TDigitPiece::Exponent && R.ExponentAt < 0)
            R.ExponentAt = i;
    }
    R.IntEnd = R.PointAt >= 0 ? R.PointAt : R.ExponentAt >= 0 ? R.ExponentAt : n;
    R.DecEnd = R.ExponentAt >= 0 ? R.ExponentAt : n;
    // Literal text lengths are totalled separately for the integer part and for the rest.
    // DecLiterals marks a literal among the decimals.
    for (int i = 0; i < n; ++i)
        if (R.Items[size_t(i)].Type == TDigitPiece::Literal) {
            (i < R.IntEnd ? R.IntLiteralLength : R.OtherLiteralLength) += int(R.Items[size_t(i)].Text.size());
            if (R.PointAt >= 0 && i > R.PointAt && i < R.DecEnd)
                R.DecLiterals = true;
        }
    for (int i = 0; i < R.IntEnd; ++i)
        if (R.IsDigit(i)) {
            ++R.IntPlaces;
            if (R.Items[size_t(i)].Type == TDigitPiece::Zero)
                ++R.IntZeros;
            else
                R.IntHash = true;
        }
    // DecZeros is the position of the last zero among the decimal placeholders. '0.0#0#' has 4
    // decimals and DecZeros 3, so at most one trailing zero is chopped.
    if (R.PointAt >= 0)
        for (int i = R.PointAt + 1; i < R.DecEnd; ++i)
            if (R.IsDigit(i)) {
                ++R.Decimals;
                if (R.Items[size_t(i)].Type == TDigitPiece::Zero)
                    R.DecZeros = R.Decimals;
            }
    if (R.ExponentAt >= 0)
        for (int i = R.ExponentAt + 1; i < n; ++i)
            if (R.IsDigit(i))
                ++R.ExpZeros;
    // No digit placeholder: the run shows its literal text only, commas
    // included (as between date parts).
    R.NoPlaceholder = R.IntPlaces == 0 && R.PointAt < 0 && R.ExponentAt < 0;
    if (R.NoPlaceholder) {
        for (const TDigitPiece& item : R.Items) {
            if (item.Type == TDigitPiece::Literal)
                R.Literals += item.Text;
            else if (item.Type == TDigitPiece::Comma)
                R.Literals += u',';
        }
    }
}

} // namespace

bool ReadDigitRun(const QString& Section, qsizetype& Pos, TDigitRun& Run)
{
    // Quoted text at the start is literal text, not a digit run's.
    if (Pos >= Section.size() || !isNumberRunChar(Section[Pos]) || Section[Pos] == u'"')
        return false;
    qsizetype i = Pos;
    while (i < Section.size() && isNumberRunChar(Section[i])) {
        const QChar c = Section[i];
        // '?' is filed as Hash, like '#'. A comma only marks grouping here, and layOut keeps it as
        // text when the run has no placeholder.
        switch (c.unicode()) {
        case u'0':
            Run.Items.push_back({TDigitPiece::Zero, {}});
            ++i;
            break;
        case u'#':
        case u'?':
            Run.Items.push_back({TDigitPiece::Hash, {}});
            ++i;
            break;
        case u'.':
            Run.Items.push_back({TDigitPiece::Point, {}});
            ++i;
            break;
        case u',':
            Run.Items.push_back({TDigitPiece::Comma, {}});
            Run.Grouping = true;
            ++i;
            break;
        case u'%':
            Run.Items.push_back({TDigitPiece::Literal, u"%"});
            // Each percent sign counts once, so '0%%' makes AppendNumberRun multiply by 100 twice.
            ++Run.Percents;
            ++i;
            break;
        case u'*':
        case u'\\':
            // '*' and a backslash both turn the next character into a one-character literal. At
            // the end of the section they add nothing.
            if (i + 1 < Section.size())
                Run.Items.push_back({TDigitPiece::Literal, std::u16string(1, Section[i + 1].unicode())});
            i += 2;
            break;
        case u'"': {
            // Quoted text becomes one literal with its backslashes removed. An unclosed quote runs
            // to the end of the section.
            qsizetype close = Section.indexOf(u'"', i + 1);
            if (close < 0)
                close = Section.size();
            QString literal = Section.mid(i + 1, close - i - 1);
            literal.remove(u'\\');
            Run.Items.push_back({TDigitPiece::Literal, toU16(literal)});
            i = close + 1;
            break;
        }
        case u'E':
        case u'e':
            // E or e is an exponent only with a sign after it, and that sign is kept as the
            // piece's text. Otherwise it is a literal letter.
            if (i + 1 < Section.size() && (Section[i + 1] == u'+' || Section[i + 1] == u'-')) {
                Run.Items.push_back({TDigitPiece::Exponent, std::u16string(1, Section[i + 1].unicode())});
                i += 2;
            } else {
                Run.Items.push_back({TDigitPiece::Literal, std::u16string(1, c.unicode())});
                ++i;
            }
            break;
        default:
            Run.Items.push_back({TDigitPiece::Literal, std::u16string(1, c.unicode())});
            ++i;
            break;
        }
    }
    Pos = i;
    layOut(Run);
    return true;
}

bool AppendNumberRun(const QString& Section, qsizetype& Pos, double Value, bool DropSign,
    const platform::FormatSettings& Settings, QString& Text)
{
    TDigitRun run;
    if (!ReadDigitRun(Section, Pos, run))
        return false;
    for (int k = 0; k < run.Percents; ++k)
        Value *= 100;
    // The sign is dropped only for a negative value whose section says so.
    Text += formatDigits(run, Value, !(DropSign && Value < 0), Settings);
    return true;
}

} // namespace numfmt

} // namespace xls
