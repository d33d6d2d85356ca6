#include "cells/UXlPreparedFormat.h"

#include "cells/UXlNumberFormatParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace xls {

using namespace numfmt;

namespace {

// ---- steps -------------------------------------------------------------------

// One piece of a digit run.
struct TDigitPiece {
    enum Kind { Zero, Hash, Point, Exponent, Literal, Comma } Type;
    std::u16string Text; // Literal: the text; Exponent: "+" or "-"
};

// A digit run with where its parts stand, worked out once.
struct TDigitRun {
    std::vector<TDigitPiece> Items;
    int Percents = 0; // each multiplies the value by 100
    bool Grouping = false;
    int PointAt = -1, ExponentAt = -1, IntEnd = 0, DecEnd = 0;
    int IntPlaces = 0, IntZeros = 0, Decimals = 0, DecZeros = 0, ExpZeros = 0;
    bool IntHash = false;
    int IntLiteralLength = 0; // of the literals before the point
    bool NoPlaceholder = false; // then Literals is all the run shows
    std::u16string Literals;

    bool IsDigit(int i) const
    {
        return Items[size_t(i)].Type == TDigitPiece::Zero || Items[size_t(i)].Type == TDigitPiece::Hash;
    }
};

// One part of a date-time run.
struct TDatePart {
    enum Kind {
        Literal,
        Day,
        DayShortName,
        DayLongName,
        Month,
        MonthShortName,
        MonthLongName,
        Minute,
        Year2,
        Year4,
        Hour,
        Hour12,
        Second,
        Millisecond,
        AmPm,          // Text: the designator's own letters, "AM" then "PM" as written
        APLetter,      // Text: the two letters
        LocaleAmPm,    // the locale's designators as they stand
        DateSeparator,
        TimeSeparator,
        ClockHour,     // the hour on a 12-hour clock, from the value's fraction
        ClockAmPm,     // AM or PM from the value's fraction
    } Type;
    int Width = 0;
    std::u16string Text;
};

struct TStep {
    enum Kind { Literal, Digits, Date, Elapsed, Plain } Type;
    std::u16string Text;  // Literal
    int Index = 0;        // Digits, Date: the run's index
    int Factor = 0;       // Elapsed: 24, 1440 or 86400
    int Width = 0;        // Elapsed: the least digits
};

struct TPreparedSection {
    bool HasColor = false;
    quint32 Color = 0;
    std::vector<TStep> Steps;
};

constexpr std::array<std::uint64_t, 20> PowerOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k)
        powers[k] = powers[k - 1] * 10;
    return powers;
}();

// Stand-ins, in the date picture, for the parts that the value decides.
constexpr char16_t DesignatorMark = 0xE000;
constexpr char16_t ClockHourMark1 = 0xE001;
constexpr char16_t ClockHourMark2 = 0xE002;

std::u16string toU16(QStringView Text) { return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), std::size_t(Text.size())); }

// Appends Value in decimal with at least Width digits (leading zeros).
void appendPadded(std::u16string& Out, std::uint64_t Value, int Width)
{
    char16_t digits[48];
    char16_t* end = digits + sizeof digits / sizeof digits[0];
    char16_t* p = end;
    do {
        *--p = char16_t(u'0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    if (end - p < Width) {
        const std::size_t zeros = std::size_t(Width - (end - p));
        if (zeros > std::size_t(p - digits)) {
            Out.append(zeros, u'0');
        } else {
            p -= zeros;
            std::fill(p, p + zeros, u'0');
        }
    }
    Out.append(p, std::size_t(end - p));
}

void appendQString(std::u16string& Out, const QString& Text)
{
    Out.append(reinterpret_cast<const char16_t*>(Text.utf16()), std::size_t(Text.size()));
}

// ---- dates -------------------------------------------------------------------

struct TDateParts {
    int Year, Month, Day, DayOfWeek; // DayOfWeek: 1 = Sunday
    int Hour, Minute, Second, Millisecond;
};

// A serial date-time (day 0 = 30 December 1899) in its parts, the time
// rounded to the millisecond; false outside the years 1 to 9999.
bool decodeSerial(double Serial, TDateParts& P)
{
    if (!std::isfinite(Serial) || Serial < -693593.0 || Serial >= 2958466.0)
        return false;
    const double whole = std::trunc(Serial);
    constexpr std::int64_t msPerDay = 86400000;
    // Rounded half away from zero (the product is exact enough below 2^52).
    const double msExact = std::fabs(Serial - whole) * msPerDay;
    std::int64_t ms = std::int64_t(msExact);
    if (msExact - double(ms) >= 0.5)
        ++ms;
    std::int64_t days = std::int64_t(whole);
    if (ms >= msPerDay) { // rounding carried into the next day
        ms -= msPerDay;
        days += Serial < 0 ? -1 : 1;
    }
    // The proleptic Gregorian calendar from a day count (days since
    // 1 March of year 0, in eras of 400 years).
    const std::int64_t z = days - 25569 + 719468; // 1899-12-30 is 25569 days before 1970-01-01
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    P.Day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    P.Month = int(mp < 10 ? mp + 3 : mp - 9);
    P.Year = int(yearOfEra + era * 400 + (P.Month <= 2 ? 1 : 0));
    P.DayOfWeek = int(((days % 7) + 7 + 6) % 7) + 1; // day 0 was a Saturday
    P.Hour = int(ms / 3600000);
    P.Minute = int(ms / 60000 % 60);
    P.Second = int(ms / 1000 % 60);
    P.Millisecond = int(ms % 1000);
    return true;
}

// ---- preparing a section -------------------------------------------------------------

// Turns one number section into steps, recognising its runs in the order
// and with the reach of the general renderer's recognisers.
class TSectionPreparer {
public:
    TSectionPreparer(const QString& Section, bool TwelveHour, std::vector<TDigitRun>& Runs,
                     std::vector<std::vector<TDatePart>>& DateRuns)
        : S(Section), FTwelveHour(TwelveHour), FRuns(Runs), FDateRuns(DateRuns)
    {
    }

    // False when the section holds a part left to the general renderer.
    bool Prepare(TPreparedSection& Out)
    {
        quint32 color = NoColor;
        qsizetype pos = ReadSectionColor(S, color);
        Out.HasColor = color != NoColor;
        Out.Color = color;
        while (pos < S.size()) {
            bool consumed = false;
            consumed |= localeBlock(pos);
            consumed |= elapsedTime(pos);
            consumed |= currencyText(pos);
            consumed |= literal(pos);
            consumed |= dateTimeRun(pos);
            consumed |= numberRun(pos);
            if (FFailed)
                return false;
            if (!consumed) {
                FSteps.clear();
                FSteps.push_back({TStep::Plain, {}});
                break;
            }
        }
        Out.Steps = std::move(FSteps);
        return true;
    }

private:
    static constexpr quint32 NoColor = 0xFFFFFFFF;

    void addText(std::u16string Text)
    {
        if (Text.empty())
            return;
        if (!FSteps.empty() && FSteps.back().Type == TStep::Literal)
            FSteps.back().Text += Text;
        else
            FSteps.push_back({TStep::Literal, std::move(Text)});
    }

    void dollarBlock(qsizetype& Pos)
    {
        const qsizetype close = closingBracket(S, Pos);
        qsizetype end = Pos + 2;
        while (end < close && S[end] != u'-')
            ++end;
        addText(toU16(QStringView(S).sliced(Pos + 2, end - Pos - 2)));
        Pos = close + 1;
    }

    bool localeBlock(qsizetype& Pos)
    {
        if (!(Pos + 3 < S.size() && S[Pos] == u'[' && S[Pos + 1] == u'$'))
            return false;
        dollarBlock(Pos);
        return true;
    }

    bool elapsedTime(qsizetype& Pos)
    {
        if (Pos + 2 >= S.size() || S[Pos] != u'[')
            return false;
        const QChar letter = S[Pos + 1].toUpper();
        if (letter != u'H' && letter != u'M' && letter != u'S')
            return false;
        qsizetype end = Pos + 1;
        while (end < S.size() && S[end].toUpper() == letter)
            ++end;
        if (end >= S.size() || S[end] != u']')
            return false;
        TStep step{TStep::Elapsed, {}};
        step.Factor = letter == u'H' ? 24 : letter == u'M' ? 1440 : 86400;
        step.Width = int(end - Pos - 1);
        FSteps.push_back(std::move(step));
        FMinutesNext = letter == u'H';
        Pos = end + 1;
        return true;
    }

    bool currencyText(qsizetype& Pos)
    {
        if (Pos >= S.size() || S[Pos] != u'[')
            return false;
        if (Pos + 1 < S.size() && S[Pos + 1] == u'$')
            dollarBlock(Pos);
        else
            Pos = closingBracket(S, Pos) + 1;
        return true;
    }

    bool literal(qsizetype& Pos)
    {
        if (Pos >= S.size())
            return false;
        const QChar c = S[Pos];
        static const QString plain = QStringLiteral(" !$&'()<=>^{}~\u00B4");
        if (plain.contains(c)) {
            addText(std::u16string(1, c.unicode()));
            ++Pos;
            return true;
        }
        if (c == u'\\' || c == u'*') {
            if (Pos + 1 < S.size())
                addText(std::u16string(1, S[Pos + 1].unicode()));
            Pos += 2;
            return true;
        }
        if (c == u'_') {
            addText(u" ");
            Pos += 2;
            return true;
        }
        if (c == u'"') {
            qsizetype close = S.indexOf(u'"', Pos + 1);
            if (close < 0)
                close = S.size();
            addText(toU16(QStringView(S).sliced(Pos + 1, close - Pos - 1)));
            Pos = close + 1;
            return true;
        }
        return false;
    }

    // The run as the date picture the general renderer builds, with marks
    // where the value decides the text, then that picture as parts.
    bool dateTimeRun(qsizetype& Pos)
    {
        if (Pos >= S.size() || !isDateRunChar(S[Pos]))
            return false;
        struct TItem {
            QChar Char;
            bool Literal = false;
            bool Designator = false;
        };
        std::vector<TItem> items;
        qsizetype i = Pos;
        while (i < S.size() && isDateRunChar(S[i])) {
            if (S[i] == u'\\') {
                if (i + 1 < S.size())
                    items.push_back({S[i + 1], true, false});
                i += 2;
                continue;
            }
            if (startsWithNoCase(S, i, u"AM/PM")) {
                items.push_back({QChar(), false, true});
                i += 5;
                continue;
            }
            items.push_back({S[i], false, false});
            ++i;
        }
        Pos = i;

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
        bool afterHour = FMinutesNext;
        FMinutesNext = false;
        auto quoted = [](const QString& Text) { return u'"' + Text + u'"'; };
        QString picture;
        int k = 0;
        while (k < count) {
            const TItem& item = items[size_t(k)];
            if (item.Designator) {
                picture += quoted(QString(QChar(DesignatorMark)));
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
                picture += minutes ? (run >= 2 ? QStringLiteral("nn") : QStringLiteral("n")) : QString(run, u'm');
                afterHour = false;
            } else if (upper == u'H') {
                if (FTwelveHour)
                    picture += quoted(QString(QChar(run >= 2 ? ClockHourMark2 : ClockHourMark1)));
                else
                    picture += QString(run, u'h');
                afterHour = true;
            } else {
                picture += QString(run, item.Char);
                if (upper.isLetter())
                    afterHour = false;
            }
            k += run;
        }
        std::vector<TDatePart> parts;
        if (!pictureParts(picture, parts)) {
            FFailed = true;
            return true;
        }
        TStep step{TStep::Date, {}};
        step.Index = int(FDateRuns.size());
        FDateRuns.push_back(std::move(parts));
        FSteps.push_back(std::move(step));
        return true;
    }

    // A date picture as the platform's date formatter reads it; false for
    // the letters that stand for the locale's own pictures.
    static bool pictureParts(QStringView Picture, std::vector<TDatePart>& Parts)
    {
        auto text = [&Parts](std::u16string Text) {
            if (!Parts.empty() && Parts.back().Type == TDatePart::Literal)
                Parts.back().Text += Text;
            else
                Parts.push_back({TDatePart::Literal, 0, std::move(Text)});
        };
        auto startsWith = [](QStringView At, QStringView Prefix) {
            return At.size() >= Prefix.size() && At.first(Prefix.size()).compare(Prefix, Qt::CaseInsensitive) == 0;
        };
        qsizetype i = 0;
        QChar lastToken = u' ';
        const qsizetype n = Picture.size();
        while (i < n) {
            const QChar c = Picture[i];
            const QChar upper = c.toUpper();
            qsizetype run = 1;
            while (i + run < n && Picture[i + run].toUpper() == upper)
                ++run;
            switch (upper.unicode()) {
            case u'D': {
                const int count = int(std::min<qsizetype>(run, 6));
                if (count >= 5)
                    return false;
                Parts.push_back({count <= 2 ? TDatePart::Day : count == 3 ? TDatePart::DayShortName : TDatePart::DayLongName,
                                 count, {}});
                i += count;
                break;
            }
            case u'M': {
                const int count = int(std::min<qsizetype>(run, 4));
                if (lastToken == u'H' && count <= 2)
                    Parts.push_back({TDatePart::Minute, count, {}});
                else if (count <= 2)
                    Parts.push_back({TDatePart::Month, count, {}});
                else
                    Parts.push_back({count == 3 ? TDatePart::MonthShortName : TDatePart::MonthLongName, 0, {}});
                i += count;
                break;
            }
            case u'Y':
                Parts.push_back({run <= 2 ? TDatePart::Year2 : TDatePart::Year4, 0, {}});
                i += run;
                break;
            case u'H': {
                const int count = int(std::min<qsizetype>(run, 2));
                Parts.push_back({twelveHourAhead(Picture.sliced(i)) ? TDatePart::Hour12 : TDatePart::Hour, count, {}});
                i += count;
                break;
            }
            case u'N':
                Parts.push_back({TDatePart::Minute, int(std::min<qsizetype>(run, 2)), {}});
                i += std::min<qsizetype>(run, 2);
                break;
            case u'S':
                Parts.push_back({TDatePart::Second, int(std::min<qsizetype>(run, 2)), {}});
                i += std::min<qsizetype>(run, 2);
                break;
            case u'Z':
                Parts.push_back({TDatePart::Millisecond, run >= 3 ? 3 : 1, {}});
                i += run >= 3 ? 3 : 1;
                break;
            case u'C':
            case u'T':
                return false;
            case u'A': {
                const QStringView at = Picture.sliced(i);
                if (startsWith(at, u"am/pm")) {
                    Parts.push_back({TDatePart::AmPm, 0, toU16(at.first(2)) + toU16(at.sliced(3, 2))});
                    i += 5;
                } else if (startsWith(at, u"a/p")) {
                    Parts.push_back({TDatePart::APLetter, 0, {at[0].unicode(), at[2].unicode()}});
                    i += 3;
                } else if (startsWith(at, u"ampm")) {
                    Parts.push_back({TDatePart::LocaleAmPm, 0, {}});
                    i += 4;
                } else {
                    text(std::u16string(1, at[0].unicode()));
                    i += 1;
                }
                break;
            }
            case u'/':
                Parts.push_back({TDatePart::DateSeparator, 0, {}});
                i += 1;
                break;
            case u':':
                Parts.push_back({TDatePart::TimeSeparator, 0, {}});
                i += 1;
                break;
            case u'"':
            case u'\'': {
                qsizetype close = Picture.indexOf(c, i + 1);
                if (close < 0)
                    close = n;
                const QStringView quotedText = Picture.sliced(i + 1, close - i - 1);
                if (quotedText.size() == 1 && quotedText[0] == QChar(DesignatorMark))
                    Parts.push_back({TDatePart::ClockAmPm, 0, {}});
                else if (quotedText.size() == 1 && (quotedText[0] == QChar(ClockHourMark1) || quotedText[0] == QChar(ClockHourMark2)))
                    Parts.push_back({TDatePart::ClockHour, quotedText[0] == QChar(ClockHourMark2) ? 2 : 1, {}});
                else
                    text(toU16(quotedText));
                i = close + 1;
                break;
            }
            default:
                text(std::u16string(1, c.unicode()));
                i += 1;
                break;
            }
            if (upper.isLetter())
                lastToken = upper;
        }
        return true;
    }

    // The hour counts to 12 when a designator follows in the picture.
    static bool twelveHourAhead(QStringView Rest)
    {
        for (qsizetype i = 0; i < Rest.size(); ++i) {
            if (Rest[i] == u'"' || Rest[i] == u'\'') {
                const qsizetype close = Rest.indexOf(Rest[i], i + 1);
                if (close < 0)
                    return false;
                i = close;
                continue;
            }
            const QStringView at = Rest.sliced(i);
            for (QStringView designator : {QStringView(u"am/pm"), QStringView(u"a/p"), QStringView(u"ampm")})
                if (at.size() >= designator.size()
                    && at.first(designator.size()).compare(designator, Qt::CaseInsensitive) == 0)
                    return true;
        }
        return false;
    }

    bool numberRun(qsizetype& Pos)
    {
        if (Pos >= S.size() || !isNumberRunChar(S[Pos]) || S[Pos] == u'"')
            return false;
        TDigitRun r;
        qsizetype i = Pos;
        while (i < S.size() && isNumberRunChar(S[i])) {
            const QChar c = S[i];
            switch (c.unicode()) {
            case u'0': r.Items.push_back({TDigitPiece::Zero, {}}); ++i; break;
            case u'#':
            case u'?': r.Items.push_back({TDigitPiece::Hash, {}}); ++i; break;
            case u'.': r.Items.push_back({TDigitPiece::Point, {}}); ++i; break;
            case u',': r.Items.push_back({TDigitPiece::Comma, {}}); r.Grouping = true; ++i; break;
            case u'%': r.Items.push_back({TDigitPiece::Literal, u"%"}); ++r.Percents; ++i; break;
            case u'*':
            case u'\\':
                if (i + 1 < S.size())
                    r.Items.push_back({TDigitPiece::Literal, std::u16string(1, S[i + 1].unicode())});
                i += 2;
                break;
            case u'"': {
                qsizetype close = S.indexOf(u'"', i + 1);
                if (close < 0)
                    close = S.size();
                QString literal = S.mid(i + 1, close - i - 1);
                literal.remove(u'\\');
                r.Items.push_back({TDigitPiece::Literal, toU16(literal)});
                i = close + 1;
                break;
            }
            case u'E':
            case u'e':
                if (i + 1 < S.size() && (S[i + 1] == u'+' || S[i + 1] == u'-')) {
                    r.Items.push_back({TDigitPiece::Exponent, std::u16string(1, S[i + 1].unicode())});
                    i += 2;
                } else {
                    r.Items.push_back({TDigitPiece::Literal, std::u16string(1, c.unicode())});
                    ++i;
                }
                break;
            default: r.Items.push_back({TDigitPiece::Literal, std::u16string(1, c.unicode())}); ++i; break;
            }
        }
        Pos = i;
        layOut(r);
        TStep step{TStep::Digits, {}};
        step.Index = int(FRuns.size());
        FRuns.push_back(std::move(r));
        FSteps.push_back(std::move(step));
        return true;
    }

    static void layOut(TDigitRun& R)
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
        for (int i = 0; i < R.IntEnd; ++i)
            if (R.Items[size_t(i)].Type == TDigitPiece::Literal)
                R.IntLiteralLength += int(R.Items[size_t(i)].Text.size());
        for (int i = 0; i < R.IntEnd; ++i)
            if (R.IsDigit(i)) {
                ++R.IntPlaces;
                if (R.Items[size_t(i)].Type == TDigitPiece::Zero)
                    ++R.IntZeros;
                else
                    R.IntHash = true;
            }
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

    const QString& S;
    bool FTwelveHour;
    std::vector<TDigitRun>& FRuns;
    std::vector<std::vector<TDatePart>>& FDateRuns;
    std::vector<TStep> FSteps;
    bool FMinutesNext = false;
    bool FFailed = false;
};

bool hasLineBreak(QStringView Text) { return Text.contains(u'\r') || Text.contains(u'\n'); }

// True when a text the rendering takes from the settings holds a line
// break or, for the designators, a double quote.
bool settingsUnfit(const platform::FormatSettings& S)
{
    for (const QString* text : {&S.timeAMString, &S.timePMString})
        if (hasLineBreak(*text) || text->contains(u'"'))
            return true;
    for (QChar c : {S.decimalSeparator, S.thousandSeparator, S.dateSeparator, S.timeSeparator})
        if (c == u'\r' || c == u'\n')
            return true;
    for (const auto* names : {&S.shortMonthNames, &S.longMonthNames})
        for (const QString& name : *names)
            if (hasLineBreak(name))
                return true;
    for (const auto* names : {&S.shortDayNames, &S.longDayNames})
        for (const QString& name : *names)
            if (hasLineBreak(name))
                return true;
    return false;
}

} // namespace

struct TPreparedNumberFormat::TImpl {
    const platform::FormatSettings& Settings;
    TParsedSections Parsed;
    std::vector<TPreparedSection> Sections;
    std::vector<TDigitRun> Runs;
    std::vector<std::vector<TDatePart>> DateRuns;
    std::u16string Am, Pm; // the designators of a 12-hour clock
    mutable std::string Fixed;
    mutable std::u16string IntPart;
    mutable char FixedBuffer[48]; // up to 20 integer digits and 18 decimals

    void appendPlain(double x, std::u16string& Out) const
    {
        const TNumberChars chars = generalChars(x);
        const char16_t separator = Settings.decimalSeparator.unicode();
        for (int i = 0; i < chars.Size; ++i)
            Out += chars.Text[i] == '.' ? separator : char16_t(static_cast<unsigned char>(chars.Text[i]));
    }

    void appendElapsed(const TStep& Step, double Value, std::u16string& Out) const
    {
        ElapsedChars(Value, Step.Factor, Step.Width, Fixed);
        Out.append(Fixed.begin(), Fixed.end());
    }

    // p holds the value's date and time, decoded by the first date run that
    // needs them; Decoded says whether the value is a date at all.
    void appendDate(const std::vector<TDatePart>& Parts, double Value, bool Dates1904, std::optional<bool>& Decoded,
                    TDateParts& p, std::u16string& Out) const
    {
        if (!Decoded)
            Decoded = decodeSerial(Dates1904 ? Value + 1462 : Value, p);
        if (!*Decoded) {
            Out += u"##";
            return;
        }
        const platform::FormatSettings& s = Settings;
        const double fraction = Value - std::floor(Value);
        for (const TDatePart& part : Parts) {
            switch (part.Type) {
            case TDatePart::Literal: Out += part.Text; break;
            case TDatePart::Day: appendPadded(Out, std::uint64_t(p.Day), part.Width); break;
            case TDatePart::DayShortName: appendQString(Out, s.shortDayNames[size_t(p.DayOfWeek - 1)]); break;
            case TDatePart::DayLongName: appendQString(Out, s.longDayNames[size_t(p.DayOfWeek - 1)]); break;
            case TDatePart::Month: appendPadded(Out, std::uint64_t(p.Month), part.Width); break;
            case TDatePart::MonthShortName: appendQString(Out, s.shortMonthNames[size_t(p.Month - 1)]); break;
            case TDatePart::MonthLongName: appendQString(Out, s.longMonthNames[size_t(p.Month - 1)]); break;
            case TDatePart::Minute: appendPadded(Out, std::uint64_t(p.Minute), part.Width); break;
            case TDatePart::Year2: appendPadded(Out, std::uint64_t(p.Year % 100), 2); break;
            case TDatePart::Year4: appendPadded(Out, std::uint64_t(p.Year), 4); break;
            case TDatePart::Hour: appendPadded(Out, std::uint64_t(p.Hour), part.Width); break;
            case TDatePart::Hour12: {
                const int hour = p.Hour % 12;
                appendPadded(Out, std::uint64_t(hour == 0 ? 12 : hour), part.Width);
                break;
            }
            case TDatePart::Second: appendPadded(Out, std::uint64_t(p.Second), part.Width); break;
            case TDatePart::Millisecond: appendPadded(Out, std::uint64_t(p.Millisecond), part.Width); break;
            case TDatePart::AmPm: Out.append(part.Text, p.Hour >= 12 ? 2 : 0, 2); break;
            case TDatePart::APLetter: Out += part.Text[p.Hour >= 12 ? 1 : 0]; break;
            case TDatePart::LocaleAmPm: appendQString(Out, p.Hour >= 12 ? s.timePMString : s.timeAMString); break;
            case TDatePart::DateSeparator: Out += s.dateSeparator.unicode(); break;
            case TDatePart::TimeSeparator: Out += s.timeSeparator.unicode(); break;
            case TDatePart::ClockHour: {
                int hour = int(std::floor(fraction * 24 + 1e-9)) % 12;
                appendPadded(Out, std::uint64_t(hour == 0 ? 12 : hour), part.Width);
                break;
            }
            case TDatePart::ClockAmPm: Out += fraction >= 0.5 ? Pm : Am; break;
            }
        }
    }

    // |x| rounded to Decimals places as RoundedFixedChars rounds it: its
    // integer digits and its decimals.
    struct TFixedDigits {
        const char* Int = nullptr;
        int IntLength = 0;
        const char* Dec = nullptr;
        int DecLength = 0;
    };

    // In integer arithmetic where the value's 15 digits come as an integer
    // and the result fits in 64 bits; else through the text. False for
    // infinities and NaN.
    bool fixedDigits(double x, int Decimals, TFixedDigits& Out) const
    {
        std::uint64_t n = 0;
        int e = 0;
        if (x > 0 && x < 1e15 && Decimals <= 18 && FifteenDigitInteger(x, n, e) && e + 1 + Decimals <= 19) {
            // n times 10^(e - 14), in units of 10^-Decimals: the digits
            // kept run from 10^e down to 10^-Decimals.
            const int kept = e + 1 + Decimals;
            std::uint64_t units = 0;
            if (kept >= 15) {
                units = n * PowerOfTen[size_t(kept - 15)];
            } else if (kept >= 0) {
                const std::uint64_t divisor = PowerOfTen[size_t(15 - kept)];
                units = n / divisor;
                if (n % divisor * 2 >= divisor) // the next digit 5 or more: away from zero
                    ++units;
            }
            const std::uint64_t scale = PowerOfTen[size_t(Decimals)];
            char* end = FixedBuffer + sizeof FixedBuffer;
            char* p = end;
            std::uint64_t fraction = units % scale;
            for (int k = 0; k < Decimals; ++k) {
                *--p = char('0' + fraction % 10);
                fraction /= 10;
            }
            Out.Dec = p;
            Out.DecLength = Decimals;
            std::uint64_t whole = units / scale;
            char* intEnd = p;
            do {
                *--p = char('0' + whole % 10);
                whole /= 10;
            } while (whole != 0);
            Out.Int = p;
            Out.IntLength = int(intEnd - p);
            return true;
        }
        if (!RoundedFixedChars(x, Decimals, Fixed))
            return false;
        const std::size_t dot = Fixed.find('.');
        Out.Int = Fixed.data();
        Out.IntLength = int(dot == std::string::npos ? Fixed.size() : dot);
        Out.Dec = dot == std::string::npos ? nullptr : Fixed.data() + dot + 1;
        Out.DecLength = dot == std::string::npos ? 0 : int(Fixed.size() - dot - 1);
        return true;
    }

    // What the digit run shows for Value, as the general renderer lays it out.
    void appendDigits(const TDigitRun& R, double Value, bool DropSign, std::u16string& Out) const
    {
        for (int k = 0; k < R.Percents; ++k)
            Value *= 100;
        if (R.NoPlaceholder) {
            Out += R.Literals;
            return;
        }
        const bool showSign = !(DropSign && Value < 0);
        double x = std::fabs(Value);
        int exponent = 0;
        if (R.ExponentAt >= 0 && x != 0) {
            const int step = R.IntPlaces > 1 && R.IntHash ? R.IntPlaces : 1;
            const int mantissaDigits = std::max(1, R.IntPlaces);
            exponent = int(std::floor(std::log10(x)));
            if (step > 1)
                exponent = int(std::floor(double(exponent) / step)) * step;
            else
                exponent -= mantissaDigits - 1;
            double mantissa = x / std::pow(10.0, exponent);
            // Rounding may carry into another digit.
            RoundedFixedChars(mantissa, R.Decimals, Fixed);
            const std::size_t dot = Fixed.find('.');
            if (step == 1 && (dot != std::string::npos ? dot > std::size_t(mantissaDigits) : Fixed.size() > std::size_t(mantissaDigits))) {
                exponent += 1;
                mantissa = x / std::pow(10.0, exponent);
            }
            x = mantissa;
        }
        TFixedDigits fixed;
        if (!fixedDigits(x, R.Decimals, fixed)) {
            appendPlain(Value, Out); // an infinity or NaN
            return;
        }
        // The integer digits: none for a lone zero, padded with zeros to
        // the placeholders that ask for them.
        const char* intDigits = fixed.Int;
        const int intCount = fixed.IntLength == 1 && intDigits[0] == '0' ? 0 : fixed.IntLength;
        const int padding = std::max(0, R.IntZeros - intCount);
        const int intTotal = intCount + padding;
        auto intDigitAt = [&](int j) { return j < padding ? '0' : intDigits[j - padding]; };
        const char* decDigits = fixed.Dec;
        int decCount = fixed.DecLength;
        while (decCount > R.DecZeros && decDigits[decCount - 1] == '0')
            --decCount;
        bool nonZero = false;
        for (int j = 0; j < intCount && !nonZero; ++j)
            nonZero = intDigits[j] != '0';
        for (int j = 0; j < decCount && !nonZero; ++j)
            nonZero = decDigits[j] != '0';

        // Integer part, right to left; the first placeholder takes the
        // digits left over.
        // Written from the end of a buffer large enough for every digit,
        // separator and literal of the integer part.
        const std::size_t bound = std::size_t(2 * intTotal + R.IntLiteralLength + 1);
        if (IntPart.size() < bound)
            IntPart.resize(bound);
        char16_t* const end = IntPart.data() + bound;
        char16_t* p = end;
        {
            const char16_t thousands = Settings.thousandSeparator.unicode();
            int taken = 0;
            int digitPos = intTotal;
            int placesLeft = R.IntPlaces;
            for (int i = R.IntEnd - 1; i >= 0; --i) {
                const TDigitPiece& item = R.Items[size_t(i)];
                if (item.Type == TDigitPiece::Literal) {
                    p -= item.Text.size();
                    std::copy(item.Text.begin(), item.Text.end(), p);
                    continue;
                }
                if (!R.IsDigit(i))
                    continue;
                --placesLeft;
                const int want = placesLeft == 0 ? digitPos : 1;
                for (int d = 0; d < want && digitPos > 0; ++d) {
                    if (R.Grouping && taken > 0 && taken % 3 == 0)
                        *--p = thousands;
                    *--p = char16_t(intDigitAt(--digitPos));
                    ++taken;
                }
            }
            if (R.IntPlaces == 0) // no placeholder: the digits go first
                for (int j = intTotal - 1; j >= 0; --j)
                    *--p = char16_t(intDigitAt(j));
        }
        if (showSign && Value < 0 && nonZero)
            Out += u'-';
        Out.append(p, std::size_t(end - p));
        if (R.PointAt >= 0) {
            Out += Settings.decimalSeparator.unicode();
            int d = 0;
            for (int i = R.PointAt + 1; i < R.DecEnd; ++i) {
                const TDigitPiece& item = R.Items[size_t(i)];
                if (item.Type == TDigitPiece::Literal)
                    Out += item.Text;
                else if (R.IsDigit(i) && d < decCount)
                    Out += char16_t(decDigits[d++]);
            }
        }
        if (R.ExponentAt >= 0) {
            Out += u'E';
            if (exponent < 0)
                Out += u'-';
            else if (R.Items[size_t(R.ExponentAt)].Text == u"+")
                Out += u'+';
            appendPadded(Out, std::uint64_t(std::abs(exponent)), R.ExpZeros);
            for (int i = R.ExponentAt + 1; i < int(R.Items.size()); ++i)
                if (R.Items[size_t(i)].Type == TDigitPiece::Literal)
                    Out += R.Items[size_t(i)].Text;
        }
    }
};

TPreparedNumberFormat::TPreparedNumberFormat(std::unique_ptr<TImpl> Impl) : FImpl(std::move(Impl)) {}

TPreparedNumberFormat::~TPreparedNumberFormat() = default;

std::unique_ptr<TPreparedNumberFormat> TPreparedNumberFormat::Prepare(const QString& Format,
                                                                      const platform::FormatSettings& Settings)
{
    if (Format.isEmpty() || hasLineBreak(Format) || settingsUnfit(Settings))
        return nullptr;
    for (QChar c : Format)
        if (c.unicode() >= DesignatorMark && c.unicode() <= ClockHourMark2)
            return nullptr;
    auto impl = std::unique_ptr<TImpl>(new TImpl{Settings, ParseSections(Format), {}, {}, {}, {}, {}, {}, {}, {}});
    for (qsizetype i = 0; i < impl->Parsed.Texts.size(); ++i) {
        if (impl->Parsed.LongDate[size_t(i)] || impl->Parsed.LongTime[size_t(i)])
            return nullptr;
        TPreparedSection section;
        TSectionPreparer preparer(impl->Parsed.Texts[i], impl->Parsed.TwelveHour[size_t(i)], impl->Runs, impl->DateRuns);
        if (!preparer.Prepare(section))
            return nullptr;
        impl->Sections.push_back(std::move(section));
    }
    impl->Am = toU16(Settings.timeAMString.isEmpty() ? QStringLiteral("AM") : Settings.timeAMString);
    impl->Pm = toU16(Settings.timePMString.isEmpty() ? QStringLiteral("PM") : Settings.timePMString);
    return std::unique_ptr<TPreparedNumberFormat>(new TPreparedNumberFormat(std::move(impl)));
}

bool TPreparedNumberFormat::AppendNumber(double Value, bool Dates1904, std::u16string& Text, quint32& Color) const
{
    if (!std::isfinite(Value))
        return false;
    const TImpl& f = *FImpl;
    bool dropSign = false;
    const int chosen = ChooseSection(EvaluateSections(f.Parsed, Value), Value, true, dropSign);
    if (chosen == 0) {
        appendQString(Text, NoSectionText);
        return true;
    }
    const TPreparedSection& section = f.Sections[size_t(chosen - 1)];
    std::optional<bool> decoded;
    TDateParts date{};
    for (const TStep& step : section.Steps) {
        switch (step.Type) {
        case TStep::Literal: Text += step.Text; break;
        case TStep::Digits: f.appendDigits(f.Runs[size_t(step.Index)], Value, dropSign, Text); break;
        case TStep::Date: f.appendDate(f.DateRuns[size_t(step.Index)], Value, Dates1904, decoded, date, Text); break;
        case TStep::Elapsed: f.appendElapsed(step, Value, Text); break;
        case TStep::Plain: f.appendPlain(dropSign && Value < 0 ? -Value : Value, Text); break;
        }
    }
    if (section.HasColor)
        Color = section.Color;
    return true;
}

} // namespace xls
