/*
 * Splits a format string into at most four sections, reads bracketed conditions such as '[>=100]',
 * and picks the section that shows a value. ParseSections does the work that does not depend on
 * the value, once per format. For each value, EvaluateSections tests the stored conditions, and
 * ChooseSection combines their results with the value's sign and the section count.
 * ReadSectionColor reads a colour name at the start of a section.
 */
#include "cells/UXlNumberFormatParts.h"

#include "text/UXlMessages.h"

#include <algorithm>
#include <array>
#include <cmath>

// A format string split into its sections, their conditions and colours,
// and the choice of the section that shows a value.

namespace xls {

namespace numfmt {

const QString NoSectionText = QString(19, u'#');

struct ColorName {
    const char16_t* Name;
    quint32 Color; // 0x00BBGGRR
};
// Matched only by exact name, case included, in ReadSectionColor.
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

// ---- sections --------------------------------------------------------------

// Reads "<op><number>" (the text between the brackets); false when it is
// no condition.
bool ParseCondition(QStringView Text, int& Op, double& Bound)
{
    // Two-character operators come first so that '<=' is not read as '<'. Op is the index here,
    // and EvaluateCondition's cases follow it: 0 '<=', 1 '<>', 2 '>=', 3 '<', 4 '>', 5 '='.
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
    // All the text after the operator must read as a number: '>=100' gives Op 2 and Bound 100,
    // while '>=x' is no condition.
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
    case 0:
        satisfied = x <= b;
        Condition.DropSign = b <= 0;
        Condition.DropSecondSign = true;
        break;
    case 1:
        satisfied = x != b;
        Condition.DropSecondSign = true;
        break;
    case 2:
        satisfied = x >= b;
        Condition.DropSecondSign = b <= 0;
        break;
    case 3:
        satisfied = x < b;
        Condition.DropSign = b <= 0;
        Condition.DropSecondSign = true;
        break;
    case 4:
        satisfied = x > b;
        Condition.DropSecondSign = b <= 0;
        break;
    default:
        satisfied = x == b;
        Condition.DropSign = true;
        break;
    }
    Condition.NotSatisfied = !satisfied;
    return Condition;
}

// True when the section shows an AM/PM or A/P designator outside quotes.
bool sectionHasDesignator(const QString& Section)
{
    // Quotes toggle and a backslash skips the next character, so a quoted or escaped 'AM/PM' does
    // not count.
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
    // Per section, in section order: whether it has the [$-F800] or [$-F400] tag in any case,
    // whether it has a designator, and its widest fraction of a second.
    auto finish = [&result] {
        for (const QString& text : std::as_const(result.Texts)) {
            const QString upper = text.toUpper();
            result.LongDate.push_back(upper.contains(u"[$-F800]"));
            result.LongTime.push_back(upper.contains(u"[$-F400]"));
            result.TwelveHour.push_back(sectionHasDesignator(text));
            result.SecondDigits.push_back(SectionSecondDigits(text));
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
        // A bracket block is skipped whole, so a ';' inside it does not split. If its text is a
        // condition, it is filed under the section being read. A '[' in the last two characters
        // stays text.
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
            // A fourth ';' ends the split and the text after it is dropped, so there are never
            // more than four sections.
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
        // ChosenByCondition is the 1-based section of the first satisfied condition in format
        // order, and 0 when none is satisfied.
        result.Conditions[size_t(c.Section)] = condition;
        if (!condition.NotSatisfied && result.ChosenByCondition == 0)
            result.ChosenByCondition = c.Section + 1;
    }
    return result;
}

// The section to use (1-based; 0 for none) and whether to drop the sign.
int ChooseSection(const TSections& Sections, double x, bool IsNumber, bool& DropSign)
{
    // Without a chosen condition, '0;-0;"zero"' sends 5 to section 1, -5 to section 2 with its
    // sign dropped, and 0 to section 3. With '[>100]0;[<-100]0;0', 50 meets neither condition and
    // takes section 3. A section number past the count gives 0.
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
        // With two sections and a condition on the first, the second takes every value that fails
        // it, so DropSecondSign decides the sign.
        if (n == 2 && cond[0].HasCondition)
            DropSign = cond[0].DropSecondSign;
    }
    return chosen <= n ? chosen : 0;
}

// Position after a leading colour block, setting Color when it names one.
qsizetype ReadSectionColor(const QString& Section, quint32& Color)
{
    // Only a bracket at the very start counts. '[Red]0' returns 5 and sets Color, while '[red]' or
    // any other name returns 0 and leaves Color alone.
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

} // namespace numfmt

} // namespace xls
