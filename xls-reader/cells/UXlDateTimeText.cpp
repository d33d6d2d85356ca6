/*
 * Turns the date and time codes of a format section into text. ReadElapsedBlock and
 * AppendElapsedTime write bracketed elapsed counts. TDateRun::Read collects a run of date and time
 * characters, Picture rewrites that run into the picture XlsFormatDateTime takes, and
 * AppendDateTimeRun ties these to one value. TRenderState carries state between the calls: HasDate
 * and HasTime record what was written, and MinutesNext, set after an elapsed-hours block, makes
 * the next run read a leading 'm' as minutes. SectionSecondDigits scans a whole section for the
 * widest fraction of a second it shows, reading runs the same way Read does.
 */
#include "cells/UXlNumberFormatParts.h"

#include "core/DateTimeFormat.h"
#include "text/UXlMessages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Date and time output: elapsed-time blocks ("[h]") and runs of date and
// time codes, written from a date serial through the locale settings.

namespace xls {

namespace numfmt {

bool ReadElapsedBlock(QStringView Section, qsizetype& Pos, int& Factor, int& Width)
{
    // Needs '[', a letter and at least one more character. The letters are compared in upper case,
    // so '[Hh]' counts as two hour letters.
    if (Pos + 2 >= Section.size() || Section[Pos] != u'[')
        return false;
    const QChar letter = Section[Pos + 1].toUpper();
    if (letter != u'H' && letter != u'M' && letter != u'S')
        return false;
    // Example: '[hh]:mm' from Pos 0: end walks over both h's and stops at 3 on ']', so Width is 2
    // and Pos moves to 4. A different letter or a missing ']' leaves Pos as it was.
    qsizetype end = Pos + 1;
    while (end < Section.size() && Section[end].toUpper() == letter)
        ++end;
    if (end >= Section.size() || Section[end] != u']')
        return false;
    Width = int(end - Pos - 1);
    // Factor turns a count of days into units: hours, 1440 minutes or 86400 seconds per day.
    Factor = letter == u'H' ? HoursPerDay : letter == u'M' ? 1440 : 86400;
    Pos = end + 1;
    return true;
}

bool AppendElapsedTime(const QString& Section, qsizetype& Pos, double Value, TRenderState& State, QString& Text)
{
    int factor = 0, digits = 0;
    if (!ReadElapsedBlock(Section, Pos, factor, digits))
        return false;
    std::string number;
    ElapsedChars(Value, factor, digits, number);
    Text += QLatin1StringView(number.data(), qsizetype(number.size()));
    // MinutesNext is set only after an hours block, so that in '[h]:mm' the following run reads
    // 'mm' as minutes.
    State.HasTime = true;
    State.MinutesNext = factor == HoursPerDay;
    return true;
}

void ElapsedChars(double Value, int Factor, int Width, std::string& Out)
{
    // A tiny epsilon keeps 1.5 days at 36 hours despite binary fractions.
    double amount = Value * Factor;
    // Truncates toward zero for either sign: 0.25 days at Factor 1440 gives 360, and -0.3 days
    // gives -432 rather than -433.
    amount = amount < 0 ? -std::floor(-amount + 1e-9) : std::floor(amount + 1e-9);
    // Past 15 digits, zeros after the fifteenth significant one.
    std::string digits;
    if (!RoundedFixedChars(amount, 0, digits))
        digits = "inf"; // an infinity
    Out.clear();
    if (amount < 0)
        Out += '-';
    // Width pads with zeros: Width 3 and an amount of 5 give '005'. Longer numbers are never cut.
    if (const int shown = int(digits.size()); Width > shown)
        Out.append(std::size_t(Width - shown), '0');
    Out += digits;
}

// Characters that can begin or continue a date and time run: the separators . / :, the backslash
// escape, and the code letters in either case.
bool isDateRunChar(QChar c)
{
    switch (c.toUpper().unicode()) {
    case u'.':
    case u'/':
    case u':':
    case u'\\':
    case u'A':
    case u'C':
    case u'D':
    case u'H':
    case u'M':
    case u'N':
    case u'P':
    case u'Q':
    case u'S':
    case u'T':
    case u'W':
    case u'Y': return true;
    default: return false;
    }
}

namespace {

constexpr int MaxSecondDigits = 3;

bool isDigitPlaceholder(QChar c) { return c == u'0' || c == u'#' || c == u'?'; }

} // namespace

bool TDateRun::Read(QStringView Section, qsizetype& Pos)
{
    if (Pos >= Section.size() || !isDateRunChar(Section[Pos]))
        return false;
    // A point before a digit placeholder belongs to a number ('0.00'), so no date run starts
    // there.
    if (Section[Pos] == u'.' && Pos + 1 < Section.size() && isDigitPlaceholder(Section[Pos + 1]))
        return false;
    Items.clear();
    qsizetype i = Pos;
    QChar lastLetter; // of the letters read, upper case
    while (i < Section.size() && isDateRunChar(Section[i])) {
        // An escaped character becomes a literal item. A backslash at the very end adds nothing,
        // but it still ends the run.
        if (Section[i] == u'\\') {
            if (i + 1 < Section.size())
                Items.push_back({Section[i + 1], true, false});
            i += 2;
            continue;
        }
        // AM/PM, matched in any case, becomes one designator item. It also clears the letter
        // memory, so a '.' after it never starts a fraction of a second.
        if (startsWithNoCase(Section, i, u"AM/PM")) {
            Items.push_back({QChar(), false, true});
            lastLetter = QChar();
            i += 5;
            continue;
        }
        // A point after seconds followed by zeros is a fraction of a second of up to three digits.
        // Seconds here means the last letter read was S; separators between do not count. For
        // example, 'ss.000' gives the items s, s and one '.' item with SecondDigits 3. A fourth
        // zero is not a run character, so it ends the run.
        if (Section[i] == u'.' && lastLetter == u'S' && i + 1 < Section.size() && Section[i + 1] == u'0') {
            int digits = 0;
            while (digits < MaxSecondDigits && i + 1 + digits < Section.size() && Section[i + 1 + digits] == u'0')
                ++digits;
            Items.push_back({Section[i], false, false, digits});
            lastLetter = QChar();
            i += 1 + digits;
            continue;
        }
        if (Section[i].isLetter())
            lastLetter = Section[i].toUpper();
        Items.push_back({Section[i], false, false});
        ++i;
    }
    Pos = i;
    return true;
}

int TDateRun::SecondDigits() const
{
    int digits = 0;
    for (const TDateItem& item : Items)
        digits = std::max(digits, item.SecondDigits);
    return digits;
}

// Rounds a date serial to the nearest tenth, hundredth or thousandth of a second for 1 to 3
// digits, with Digits clamped before the table is read. With Digits 1 there are 864000 units a
// day, so 0.46 s past midnight rounds to 5 units, half a second. The negated test also returns NaN
// and infinities unchanged.
double RoundToSecondFraction(double Value, int Digits)
{
    static constexpr double UnitsPerDay[MaxSecondDigits + 1] = {86400.0, 864000.0, 8640000.0, 86400000.0};
    const double units = UnitsPerDay[std::clamp(Digits, 0, MaxSecondDigits)];
    // Beyond 2^52 units there is no fraction left to round.
    if (Digits <= 0 || !(std::fabs(Value) * units < 4503599627370496.0))
        return Value;
    return std::round(Value * units) / units;
}

// Keeps the first Digits of the three millisecond digits: 987 ms gives 9, 98 or 987 for 1, 2 or 3
// digits, and 0 for Digits 0.
int SecondFractionShown(int Milliseconds, int Digits)
{
    for (int k = Digits; k < MaxSecondDigits; ++k)
        Milliseconds /= 10;
    return Milliseconds;
}

int SectionSecondDigits(const QString& Section)
{
    // The date and time runs as the section is read: quoted text, escaped
    // and padding characters and bracket blocks are no part of them.
    int digits = 0;
    qsizetype i = 0;
    while (i < Section.size()) {
        const QChar c = Section[i];
        if (c == u'"') {
            const qsizetype close = Section.indexOf(u'"', i + 1);
            i = close < 0 ? Section.size() : close + 1;
        } else if (c == u'\\' || c == u'*' || c == u'_') {
            i += 2;
        } else if (c == u'[') {
            i = closingBracket(Section, i) + 1;
        } else {
            // Each date run found is read whole, so its letters are not read again. Where no run
            // starts, one character is passed over.
            TDateRun run;
            if (run.Read(Section, i))
                digits = std::max(digits, run.SecondDigits());
            else
                ++i;
        }
    }
    return digits;
}

// Counts the items from k on that repeat k's character in any case, stopping at a literal or a
// designator. In 'yyyy' from 0 it gives 4, so Picture handles a whole group at once.
int TDateRun::SameLetters(int k) const
{
    const QChar upper = Items[size_t(k)].Char.toUpper();
    int run = 1;
    while (k + run < Count() && !At(k + run).Literal && !At(k + run).Designator && At(k + run).Char.toUpper() == upper)
        ++run;
    return run;
}

// Walks from k by Step and returns the first letter that letterAt gives, or a null char when the
// end comes first.
QChar TDateRun::NeighbourLetter(int k, int Step) const
{
    for (; k >= 0 && k < Count(); k += Step) {
        const QChar l = letterAt(k);
        if (l.isLetter() && l != u'M')
            return l;
        if (l == u'M')
            return QChar(u'M');
    }
    return QChar();
}

namespace {

QString quoted(const QString& Text) { return u'"' + Text + u'"'; }

} // namespace

// Rewrites the run group by group. Designators, fractions of a second and twelve-hour hours come
// from the caller's functions, literals are quoted, and other groups are copied in their own case.
// HasDate and HasTime are only ever set, never cleared, so they gather over all the runs of a
// section.
QString TDateRun::Picture(bool& AfterHour, const QString& DesignatorText,
    const std::function<QString(int Run)>& TwelveHourText, const std::function<QString(int Digits)>& SecondText,
    bool& HasDate, bool& HasTime) const
{
    QString picture;
    int k = 0;
    while (k < Count()) {
        const TDateItem& item = At(k);
        if (item.Designator) {
            picture += DesignatorText;
            ++k;
            continue;
        }
        if (item.SecondDigits > 0) {
            picture += SecondText(item.SecondDigits);
            HasTime = true;
            ++k;
            continue;
        }
        if (item.Literal) {
            // A literal double quote cannot sit inside double quotes, so it is written in single
            // quotes.
            picture += item.Char == u'"' ? QStringLiteral("'\"'") : quoted(QString(item.Char));
            ++k;
            continue;
        }
        const QChar upper = item.Char.toUpper();
        const int run = SameLetters(k);
        if (upper == u'M') {
            // An m group means minutes when it follows an hour with no other letter between, or
            // when the next letter is S. So 'h:mm' and 'mm:ss' give 'nn', while 'mmm' alone stays
            // a month.
            const bool minutes = AfterHour || NeighbourLetter(k + run, 1) == u'S';
            if (minutes) {
                picture += run >= 2 ? QStringLiteral("nn") : QStringLiteral("n");
                HasTime = true;
            } else {
                picture += QString(run, u'm');
                HasDate = true;
            }
            AfterHour = false;
        } else if (upper == u'H') {
            picture += TwelveHourText ? TwelveHourText(run) : QString(run, u'h');
            HasTime = true;
            AfterHour = true;
        } else {
            picture += QString(run, item.Char);
            if (upper == u'C' || upper == u'D' || upper == u'Y')
                HasDate = true;
            else if (upper == u'N' || upper == u'S')
                HasTime = true;
            // Separators leave AfterHour alone, but any other letter clears it: in 'h/d/mm' the mm
            // is a month.
            if (upper.isLetter())
                AfterHour = false;
        }
        k += run;
    }
    return picture;
}

bool AppendDateTimeRun(const QString& Section, qsizetype& Pos, double Value, TRenderState& State, QString& Text)
{
    TDateRun items;
    if (!items.Read(Section, Pos))
        return false;
    if (items.Count() == 0) // a lone backslash at the end escapes nothing
        return true;
    // MinutesNext from an elapsed-hours block counts as a preceding hour, for this run only.
    bool afterHour = State.MinutesNext;
    State.MinutesNext = false;
    const platform::FormatSettings& s = State.Settings;
    const QString am = s.timeAMString.isEmpty() ? QStringLiteral("AM") : s.timeAMString;
    const QString pm = s.timePMString.isEmpty() ? QStringLiteral("PM") : s.timePMString;
    // The time of day, from 0 up to 1, also for negative serials; 0.5 and above counts as PM.
    const double fraction = Value - std::floor(Value);
    std::function<QString(int)> twelveHour;
    if (State.TwelveHour) {
        // The section shows a designator (in this run or another): the hour
        // counts to 12.
        twelveHour = [fraction](int run) {
            // Example: fraction 0.75 is 18:00, which gives 6; midnight and noon give 12. The width
            // is capped at 2, so 'hh' shows '06'.
            int hour = int(std::floor(fraction * 24 + 1e-9)) % 12;
            if (hour == 0)
                hour = 12;
            return quoted(QString::number(hour).rightJustified(std::min(run, 2), u'0'));
        };
    }
    // A fraction of a second: the first digits of the milliseconds the
    // formatter reads from the value (rounded to them already).
    const auto secondText = [&](int Digits) {
        // In 1904 mode the serial is moved by 1462 days before its fraction is taken. That
        // fraction, in milliseconds, is rounded and reduced to 0..999. For example, 0.25 days plus
        // 0.123 s gives 123, and with Digits 2 it gives the quoted '.12' with the locale's
        // separator.
        const double serial = State.Dates1904 ? Value + 1462 : Value;
        const double part = std::fabs(serial - std::trunc(serial)) * 86400000.0;
        const int milliseconds = std::isfinite(part) ? int(std::llround(part) % 1000) : 0;
        const QString digits = QString::number(SecondFractionShown(milliseconds, Digits)).rightJustified(Digits, u'0');
        const QChar point = s.decimalSeparator;
        // A separator that is itself a double quote is written in single quotes ahead of the
        // quoted digits.
        return point == u'"' ? QStringLiteral("'\"'") + quoted(digits) : quoted(point + digits);
    };
    const QString picture = items.Picture(
        afterHour, quoted(fraction >= 0.5 ? pm : am), twelveHour, secondText, State.HasDate, State.HasTime);
    Text += XlsFormatDateTime(picture, State.Dates1904, s, Value);
    return true;
}

} // namespace numfmt

} // namespace xls
