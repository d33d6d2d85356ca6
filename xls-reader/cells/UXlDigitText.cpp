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

// One piece of a digit format.
struct TDigitItem {
    enum Kind { Zero, Hash, Point, Exponent, Literal, Comma } Type; // Comma: grouping, or text without placeholders
    QString Text;                                                   // Literal: the text; Exponent: "+" or "-"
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
        case u'0':
            items.push_back({TDigitItem::Zero, {}});
            ++i;
            break;
        case u'#':
        case u'?':
            items.push_back({TDigitItem::Hash, {}});
            ++i;
            break;
        case u'.':
            items.push_back({TDigitItem::Point, {}});
            ++i;
            break;
        case u',':
            items.push_back({TDigitItem::Comma, {}});
            grouping = true;
            ++i;
            break;
        case u'%':
            items.push_back({TDigitItem::Literal, QStringLiteral("%")});
            Value *= 100;
            ++i;
            break;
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
        default:
            items.push_back({TDigitItem::Literal, QString(c)});
            ++i;
            break;
        }
    }
    Pos = i;
    Text += formatDigits(items, grouping, Value, !(DropSign && Value < 0), Settings);
    return true;
}

} // namespace numfmt

} // namespace xls
