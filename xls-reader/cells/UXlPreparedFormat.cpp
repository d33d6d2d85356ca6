#include "cells/UXlPreparedFormat.h"

#include "cells/UXlNumberFormatParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace xls {

using namespace numfmt;

namespace {

// ---- steps -------------------------------------------------------------------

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
        AmPm,       // Text: the designator's own letters, "AM" then "PM" as written
        APLetter,   // Text: the two letters
        LocaleAmPm, // the locale's designators as they stand
        DateSeparator,
        TimeSeparator,
        ClockHour,      // the hour on a 12-hour clock, from the value's fraction
        ClockAmPm,      // AM or PM from the value's fraction
        SecondFraction, // the decimal separator and the first Width digits of the milliseconds
    } Type;
    int Width = 0;
    std::u16string Text;
};

struct TStep {
    enum Kind { Literal, Digits, Date, Elapsed, Fraction, Plain } Type;
    std::u16string Text; // Literal
    int Index = 0;       // Digits, Date, Fraction: the run's index
    int Factor = 0;      // Elapsed: 24, 1440 or 86400
    int Width = 0;       // Elapsed: the least digits
};

struct TPreparedSection {
    bool HasColor = false;
    quint32 Color = 0;
    int SecondDigits = 0; // the times are rounded to fractions of a second
    std::vector<TStep> Steps;
};

// 10^k, exact as doubles, and the values below which a number shown with
// k decimals takes the quick rounding: 10^11 units of 10^-k.
constexpr std::array<double, 11> DecimalScale = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
constexpr std::array<double, 11> FastFixedLimit = {1e11, 1e10, 1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2, 1e1};

// 10^0 .. 10^22, every one exact as a double.
constexpr std::array<double, 23> ExactPowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
    1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^k as std::pow gives it: from the table where the power is exact (and
// so is pow's), else from pow.
double powerOfTen(int k) { return k >= 0 && k <= 22 ? ExactPowersOfTen[size_t(k)] : std::pow(10.0, double(k)); }

// floor(log10(x)) for a positive x as std::log10 gives it: from the table
// between 1 and 10^22 where x is off every power of ten by more than a
// part in 10^13 (nearer, log10 comes within a few ulps of an integer and
// may round onto it), else from log10.
int floorLog10(double x)
{
    if (x >= 1 && x < 1e22) {
        int e = 0;
        while (x >= ExactPowersOfTen[size_t(e + 1)])
            ++e;
        if (x > ExactPowersOfTen[size_t(e)] * (1 + 1e-13) && x < ExactPowersOfTen[size_t(e + 1)] * (1 - 1e-13))
            return e;
    }
    return int(std::floor(std::log10(x)));
}

// Stand-ins, in the date picture, for the parts that the value decides.
constexpr char16_t DesignatorMark = 0xE000;
constexpr char16_t ClockHourMark1 = 0xE001;
constexpr char16_t ClockHourMark2 = 0xE002;
// A fraction of a second of n digits (1 to 3) is marked SecondMark0 + n;
// SecondMark0 itself is never written.
constexpr char16_t SecondMark0 = ClockHourMark2;
constexpr char16_t LastMark = SecondMark0 + 3;

// A text written through a pointer into a buffer kept between numbers:
// each piece first makes room for its longest text, then writes its
// characters without a check each.
class TSink {
    std::u16string& FStore;

public:
    explicit TSink(std::u16string& Store)
        : FStore(Store)
        , P(Store.data())
        , FEnd(Store.data() + Store.size())
    {
    }
    void Need(std::size_t Count)
    {
        if (std::size_t(FEnd - P) < Count)
            grow(Count);
    }
    void Put(char16_t c) { *P++ = c; }
    // Short texts (names, literals) four characters a step, the last step
    // overlapping the one before, without a call to the library's copy.
    void Put(std::u16string_view Text)
    {
        const char16_t* from = Text.data();
        const std::size_t n = Text.size();
        if (n >= 4 && n <= 32) {
            for (std::size_t i = 0; i + 4 < n; i += 4)
                std::memcpy(P + i, from + i, 8);
            std::memcpy(P + n - 4, from + n - 4, 8);
        } else if (n > 32) {
            std::memcpy(P, from, n * 2);
        } else {
            for (std::size_t i = 0; i < n; ++i)
                P[i] = from[i];
        }
        P += n;
    }
    void Put(const QString& Text)
    {
        Put(std::u16string_view(reinterpret_cast<const char16_t*>(Text.constData()), std::size_t(Text.size())));
    }
    // Value in decimal with at least Width digits (leading zeros); room for
    // max(Width, 20) characters.
    void PutPadded(std::uint64_t Value, int Width)
    {
        if (Value < 100 && Width <= 2) {
            if (Value >= 10 || Width == 2) {
                *P++ = char16_t(DigitPairs[size_t(2 * Value)]);
                *P++ = char16_t(DigitPairs[size_t(2 * Value + 1)]);
            } else {
                *P++ = char16_t(u'0' + Value);
            }
            return;
        }
        if (Value >= 1000 && Value < 10000 && Width <= 4) { // a year
            *P++ = char16_t(DigitPairs[size_t(2 * (Value / 100))]);
            *P++ = char16_t(DigitPairs[size_t(2 * (Value / 100) + 1)]);
            *P++ = char16_t(DigitPairs[size_t(2 * (Value % 100))]);
            *P++ = char16_t(DigitPairs[size_t(2 * (Value % 100) + 1)]);
            return;
        }
        putLong(Value, Width);
    }
    std::u16string_view Text() const { return std::u16string_view(FStore.data(), std::size_t(P - FStore.data())); }

    char16_t* P;

private:
    [[gnu::noinline]] void putLong(std::uint64_t Value, int Width)
    {
        char16_t digits[20];
        char16_t* end = digits + 20;
        char16_t* q = end;
        do {
            *--q = char16_t(u'0' + Value % 10);
            Value /= 10;
        } while (Value != 0);
        for (int k = int(end - q); k < Width; ++k)
            *P++ = u'0';
        Put(std::u16string_view(q, std::size_t(end - q)));
    }
    [[gnu::cold]] [[gnu::noinline]] void grow(std::size_t Count)
    {
        const std::size_t used = std::size_t(P - FStore.data());
        FStore.resize(std::max(FStore.size() * 2, used + Count));
        P = FStore.data() + used;
        FEnd = FStore.data() + FStore.size();
    }

    char16_t* FEnd;
};

// Room that PutPadded asks for.
constexpr std::size_t PaddedRoom(int Width) { return std::size_t(std::max(Width, 20)); }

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
    const double whole = double(std::int64_t(Serial)); // truncated: the range fits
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
    // 1 March of year 0, in eras of 400 years); from year 1 on the count is
    // positive, and every part fits in 32 bits.
    const auto z = std::uint32_t(days - 25569 + 719468); // 1899-12-30 is 25569 days before 1970-01-01
    const std::uint32_t era = z / 146097;
    const std::uint32_t dayOfEra = z - era * 146097;
    const std::uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t mp = (5 * dayOfYear + 2) / 153;
    P.Day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    P.Month = int(mp < 10 ? mp + 3 : mp - 9);
    P.Year = int(yearOfEra + era * 400 + (P.Month <= 2 ? 1 : 0));
    P.DayOfWeek = int(((days % 7) + 7 + 6) % 7) + 1; // day 0 was a Saturday
    const auto time = std::uint32_t(ms);
    P.Hour = int(time / 3600000);
    P.Minute = int(time / 60000 % 60);
    P.Second = int(time / 1000 % 60);
    P.Millisecond = int(time % 1000);
    return true;
}

// ---- preparing a section -------------------------------------------------------------

// Turns one number section into steps, recognising its runs in the order
// and with the reach of the general renderer's recognisers.
class TSectionPreparer {
public:
    TSectionPreparer(const QString& Section, bool TwelveHour, std::vector<TDigitRun>& Runs,
        std::vector<std::vector<TDatePart>>& DateRuns, std::vector<TFractionRun>& Fractions)
        : S(Section)
        , FTwelveHour(TwelveHour)
        , FRuns(Runs)
        , FDateRuns(DateRuns)
        , FFractions(Fractions)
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
            consumed |= literalText(SkipLocaleBlock, pos);
            consumed |= elapsedTime(pos);
            consumed |= literalText(AppendCurrencyText, pos);
            consumed |= literalText(AppendLiteral, pos);
            consumed |= dateTimeRun(pos);
            consumed |= fractionRun(pos);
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

    // Literal text as the general renderer's recogniser Read takes it.
    bool literalText(bool (*Read)(const QString&, qsizetype&, QString&), qsizetype& Pos)
    {
        QString text;
        if (!Read(S, Pos, text))
            return false;
        addText(toU16(text));
        return true;
    }

    bool elapsedTime(qsizetype& Pos)
    {
        TStep step{TStep::Elapsed, {}};
        if (!ReadElapsedBlock(S, Pos, step.Factor, step.Width))
            return false;
        FMinutesNext = step.Factor == HoursPerDay;
        FSteps.push_back(std::move(step));
        return true;
    }

    // The run as the date picture the general renderer builds, with marks
    // where the value decides the text, then that picture as parts.
    bool dateTimeRun(qsizetype& Pos)
    {
        TDateRun items;
        if (!items.Read(S, Pos))
            return false;
        if (items.Count() == 0) // a lone backslash at the end escapes nothing
            return true;
        bool afterHour = FMinutesNext;
        FMinutesNext = false;
        auto quoted = [](QChar Mark) { return u'"' + QString(Mark) + u'"'; };
        std::function<QString(int)> twelveHour;
        if (FTwelveHour)
            twelveHour = [&quoted](int run) { return quoted(QChar(run >= 2 ? ClockHourMark2 : ClockHourMark1)); };
        bool hasDate = false;
        bool hasTime = false;
        const auto secondText = [&quoted](int Digits) { return quoted(QChar(char16_t(SecondMark0 + Digits))); };
        const QString picture
            = items.Picture(afterHour, quoted(QChar(DesignatorMark)), twelveHour, secondText, hasDate, hasTime);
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
                Parts.push_back({count <= 2 ? TDatePart::Day
                        : count == 3        ? TDatePart::DayShortName
                                            : TDatePart::DayLongName,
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
            case u'T': return false;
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
                else if (quotedText.size() == 1
                    && (quotedText[0] == QChar(ClockHourMark1) || quotedText[0] == QChar(ClockHourMark2)))
                    Parts.push_back({TDatePart::ClockHour, quotedText[0] == QChar(ClockHourMark2) ? 2 : 1, {}});
                else if (quotedText.size() == 1 && quotedText[0].unicode() > SecondMark0
                    && quotedText[0].unicode() <= LastMark)
                    Parts.push_back({TDatePart::SecondFraction, quotedText[0].unicode() - SecondMark0, {}});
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

    bool fractionRun(qsizetype& Pos)
    {
        TFractionRun r;
        if (!ReadFractionRun(S, Pos, r))
            return false;
        TStep step{TStep::Fraction, {}};
        step.Index = int(FFractions.size());
        FFractions.push_back(std::move(r));
        FSteps.push_back(std::move(step));
        return true;
    }

    bool numberRun(qsizetype& Pos)
    {
        TDigitRun r;
        if (!ReadDigitRun(S, Pos, r))
            return false;
        TStep step{TStep::Digits, {}};
        step.Index = int(FRuns.size());
        FRuns.push_back(std::move(r));
        FSteps.push_back(std::move(step));
        return true;
    }

    const QString& S;
    bool FTwelveHour;
    std::vector<TDigitRun>& FRuns;
    std::vector<std::vector<TDatePart>>& FDateRuns;
    std::vector<TFractionRun>& FFractions;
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
    std::vector<TFractionRun> Fractions;
    // Per date run: the most characters it writes, and whether it needs the
    // value's fraction of a day.
    std::vector<std::size_t> DateRoom;
    std::vector<bool> DateFraction;
    std::u16string Am, Pm;     // the designators of a 12-hour clock
    bool NoConditions = false; // the section follows from the sign alone
    mutable std::string Fixed;
    mutable std::u16string IntPart;
    mutable std::u16string Scratch; // the number's text as it is written
    mutable std::u16string FractionText;
    mutable char FixedBuffer[48]; // up to 20 integer digits and 18 decimals

    // The longest text a date part writes.
    std::size_t partRoom(const TDatePart& Part) const
    {
        const platform::FormatSettings& s = Settings;
        const auto longest = [](const auto& Names) {
            qsizetype most = 0;
            for (const QString& name : Names)
                most = std::max(most, name.size());
            return std::size_t(most);
        };
        switch (Part.Type) {
        case TDatePart::Literal: return Part.Text.size();
        case TDatePart::DayShortName: return longest(s.shortDayNames);
        case TDatePart::DayLongName: return longest(s.longDayNames);
        case TDatePart::MonthShortName: return longest(s.shortMonthNames);
        case TDatePart::MonthLongName: return longest(s.longMonthNames);
        case TDatePart::AmPm: return 2;
        case TDatePart::APLetter: return 1;
        case TDatePart::LocaleAmPm: return std::size_t(std::max(s.timeAMString.size(), s.timePMString.size()));
        case TDatePart::DateSeparator:
        case TDatePart::TimeSeparator: return 1;
        case TDatePart::ClockAmPm: return std::max(Am.size(), Pm.size());
        default: return PaddedRoom(Part.Width);
        }
    }

    void appendPlain(double x, TSink& Out) const
    {
        const TNumberChars chars = generalChars(x);
        const char16_t separator = Settings.decimalSeparator.unicode();
        Out.Need(std::size_t(chars.Size));
        for (int i = 0; i < chars.Size; ++i)
            Out.Put(chars.Text[i] == '.' ? separator : char16_t(static_cast<unsigned char>(chars.Text[i])));
    }

    void appendElapsed(const TStep& Step, double Value, TSink& Out) const
    {
        ElapsedChars(Value, Step.Factor, Step.Width, Fixed);
        Out.Need(Fixed.size());
        for (char c : Fixed)
            Out.Put(char16_t(static_cast<unsigned char>(c)));
    }

    // p holds the value's date and time, decoded by the first date run that
    // needs them; Decoded says whether the value is a date at all.
    void appendDate(
        int Run, double Value, bool Dates1904, std::optional<bool>& Decoded, TDateParts& p, TSink& Out) const
    {
        if (!Decoded)
            Decoded = decodeSerial(Dates1904 ? Value + 1462 : Value, p);
        if (!*Decoded) {
            Out.Need(2);
            Out.Put(u'#');
            Out.Put(u'#');
            return;
        }
        Out.Need(DateRoom[size_t(Run)]);
        const platform::FormatSettings& s = Settings;
        const double fraction = DateFraction[size_t(Run)] ? Value - std::floor(Value) : 0;
        for (const TDatePart& part : DateRuns[size_t(Run)]) {
            switch (part.Type) {
            case TDatePart::Literal: Out.Put(part.Text); break;
            case TDatePart::Day: Out.PutPadded(std::uint64_t(p.Day), part.Width); break;
            case TDatePart::DayShortName: Out.Put(s.shortDayNames[size_t(p.DayOfWeek - 1)]); break;
            case TDatePart::DayLongName: Out.Put(s.longDayNames[size_t(p.DayOfWeek - 1)]); break;
            case TDatePart::Month: Out.PutPadded(std::uint64_t(p.Month), part.Width); break;
            case TDatePart::MonthShortName: Out.Put(s.shortMonthNames[size_t(p.Month - 1)]); break;
            case TDatePart::MonthLongName: Out.Put(s.longMonthNames[size_t(p.Month - 1)]); break;
            case TDatePart::Minute: Out.PutPadded(std::uint64_t(p.Minute), part.Width); break;
            case TDatePart::Year2: Out.PutPadded(std::uint64_t(p.Year % 100), 2); break;
            case TDatePart::Year4: Out.PutPadded(std::uint64_t(p.Year), 4); break;
            case TDatePart::Hour: Out.PutPadded(std::uint64_t(p.Hour), part.Width); break;
            case TDatePart::Hour12: {
                const int hour = p.Hour % 12;
                Out.PutPadded(std::uint64_t(hour == 0 ? 12 : hour), part.Width);
                break;
            }
            case TDatePart::Second: Out.PutPadded(std::uint64_t(p.Second), part.Width); break;
            case TDatePart::Millisecond: Out.PutPadded(std::uint64_t(p.Millisecond), part.Width); break;
            case TDatePart::AmPm: Out.Put(std::u16string_view(part.Text).substr(p.Hour >= 12 ? 2 : 0, 2)); break;
            case TDatePart::APLetter: Out.Put(part.Text[p.Hour >= 12 ? 1 : 0]); break;
            case TDatePart::LocaleAmPm: Out.Put(p.Hour >= 12 ? s.timePMString : s.timeAMString); break;
            case TDatePart::DateSeparator: Out.Put(s.dateSeparator.unicode()); break;
            case TDatePart::TimeSeparator: Out.Put(s.timeSeparator.unicode()); break;
            case TDatePart::ClockHour: {
                int hour = int(std::floor(fraction * 24 + 1e-9)) % 12;
                Out.PutPadded(std::uint64_t(hour == 0 ? 12 : hour), part.Width);
                break;
            }
            case TDatePart::ClockAmPm: Out.Put(fraction >= 0.5 ? Pm : Am); break;
            case TDatePart::SecondFraction:
                Out.Put(s.decimalSeparator.unicode());
                Out.PutPadded(std::uint64_t(SecondFractionShown(p.Millisecond, part.Width)), part.Width);
                break;
            }
        }
    }

    // |x| rounded to Decimals places as RoundedFixedChars rounds it: its
    // integer digits and its decimals, and whether any of them is not zero.
    struct TFixedDigits {
        const char* Int = nullptr;
        int IntLength = 0;
        const char* Dec = nullptr;
        int DecLength = 0;
        bool NonZero = false;
    };

    // Units of 10^-Decimals as digits: the integer ones and Decimals decimals.
    void writeUnits(std::uint64_t Units, int Decimals, TFixedDigits& Out) const
    {
        char* const end = FixedBuffer + sizeof FixedBuffer;
        char* p = end;
        std::uint64_t fraction = Units;
        for (int k = 0; k < Decimals; ++k) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        Out.Dec = p;
        Out.DecLength = Decimals;
        char* const intEnd = p;
        std::uint64_t whole = fraction;
        while (whole >= 100) {
            p -= 2;
            std::memcpy(p, &DigitPairs[size_t(2 * (whole % 100))], 2);
            whole /= 100;
        }
        if (whole >= 10) {
            p -= 2;
            std::memcpy(p, &DigitPairs[size_t(2 * whole)], 2);
        } else {
            *--p = char('0' + whole);
        }
        Out.Int = p;
        Out.IntLength = int(intEnd - p);
        Out.NonZero = Units != 0;
    }

    // In floating point where the value lies well off a half at the places
    // shown; else from its 15 digits in integer arithmetic where they come
    // as an integer (or as one of two that round alike to the places
    // shown), rounded at the places shown as text, half away from zero;
    // else through RoundedFixedChars. False for infinities and NaN.
    bool fixedDigits(double x, int Decimals, TFixedDigits& Out) const
    {
        if (Decimals <= 10 && x < FastFixedLimit[size_t(std::max(Decimals, 0))]) {
            // y = x * 10^Decimals below 10^11 is within 2.2e-5 of the
            // value's own, and the 15-digit rounding moves it by at most
            // 5e-5 (the 15th digit is four places below the last shown or
            // further): away from a half by more than a thousandth, y
            // rounds as the value's 15 digits do.
            const double y = x * DecimalScale[size_t(Decimals)];
            const auto whole = std::uint64_t(y);
            const double fraction = y - double(whole);
            if (std::fabs(fraction - 0.5) > 1e-3) {
                writeUnits(whole + (fraction > 0.5 ? 1 : 0), Decimals, Out);
                return true;
            }
        }
        std::uint64_t n = 0;
        int e = 0;
        bool either = false;
        if (Decimals <= 18 && (x == 0 || (x > 0 && x < 1e15 && FifteenDigitRounding(x, n, e, either)))) {
            // kept: the digits of n from its first down to 10^-Decimals
            const int kept = x == 0 ? 0 : e + 1 + Decimals;
            char digits[15];
            if (x != 0)
                FifteenDigitChars(n, digits);
            else
                std::memset(digits, '0', sizeof digits);
            const bool up = kept >= 0 && kept < 15 && digits[kept] >= '5';
            // Where the 15th digit is in doubt, the places shown may not be:
            // n and n + 1 part only at a 4 followed by nines.
            bool inDoubt = false;
            if (either && kept >= 15) {
                inDoubt = true;
            } else if (either && kept >= 0 && digits[kept] == '4') {
                inDoubt = true;
                for (int i = kept + 1; i < 15 && inDoubt; ++i)
                    inDoubt = digits[i] == '9';
            }
            if (!inDoubt) {
                // The places from 10^top down to 10^-Decimals, after a spare
                // one for a carry.
                const int top = std::max(e, 0);
                const int length = top + 1 + Decimals;
                char* const first = FixedBuffer + 1;
                std::fill(first, first + length, '0');
                for (int i = 0; i < std::min(kept, 15); ++i)
                    first[top - e + i] = digits[i];
                char* begin = first;
                if (up) {
                    char* p = first + length;
                    while (p > first && p[-1] == '9')
                        *--p = '0';
                    if (p > first)
                        ++p[-1];
                    else
                        *--begin = '1';
                }
                Out.Int = begin;
                Out.IntLength = int(first + top + 1 - begin);
                Out.Dec = first + top + 1;
                Out.DecLength = Decimals;
                Out.NonZero = kept > 0 || up;
                return true;
            }
        }
        if (!RoundedFixedChars(x, Decimals, Fixed))
            return false;
        const std::size_t dot = Fixed.find('.');
        Out.Int = Fixed.data();
        Out.IntLength = int(dot == std::string::npos ? Fixed.size() : dot);
        Out.Dec = dot == std::string::npos ? nullptr : Fixed.data() + dot + 1;
        Out.DecLength = dot == std::string::npos ? 0 : int(Fixed.size() - dot - 1);
        Out.NonZero = Fixed.find_first_of("123456789") != std::string::npos;
        return true;
    }

    // What the digit run shows for Value, as the general renderer lays it out.
    void appendDigits(const TDigitRun& R, double Value, bool DropSign, TSink& Out) const
    {
        for (int k = 0; k < R.Percents; ++k)
            Value *= 100;
        if (R.NoPlaceholder) {
            Out.Need(R.Literals.size());
            Out.Put(R.Literals);
            return;
        }
        const bool showSign = !(DropSign && Value < 0);
        double x = std::fabs(Value);
        int exponent = 0;
        TFixedDigits fixed;
        if (R.ExponentAt >= 0 && x != 0 && std::isfinite(x)) { // see formatDigits
            const int step = R.IntPlaces > 1 && R.IntHash ? R.IntPlaces : 1;
            const int mantissaDigits = std::max(1, R.IntPlaces);
            exponent = floorLog10(x);
            if (step > 1)
                exponent = int(std::floor(double(exponent) / step)) * step;
            else
                exponent -= mantissaDigits - 1;
            double mantissa = x / powerOfTen(exponent);
            // Rounding may carry into another digit.
            if (step == 1 && fixedDigits(mantissa, R.Decimals, fixed) && fixed.IntLength > mantissaDigits) {
                exponent += 1;
                mantissa = x / powerOfTen(exponent);
            }
            x = mantissa;
        }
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

        // The sign, the integer part with a separator a digit, the point,
        // the decimals, the exponent and every literal.
        Out.Need(std::size_t(4 + 2 * intTotal + R.IntLiteralLength + R.OtherLiteralLength + decCount)
            + PaddedRoom(R.ExpZeros));
        if (showSign && Value < 0 && fixed.NonZero)
            Out.Put(u'-');
        const char16_t thousands = Settings.thousandSeparator.unicode();
        if (R.IntLiteralLength == 0) {
            // Digits only: written left to right, every placeholder's and
            // the ones left over, grouped by thousands when asked.
            const bool group = R.Grouping && R.IntPlaces > 0;
            for (int j = 0; j < intTotal; ++j) {
                if (group && j > 0 && (intTotal - j) % 3 == 0)
                    Out.Put(thousands);
                Out.Put(char16_t(intDigitAt(j)));
            }
        } else {
            // Integer part, right to left; the first placeholder takes the
            // digits left over. Written from the end of a buffer large
            // enough for every digit, separator and literal of the integer
            // part.
            const std::size_t bound = std::size_t(2 * intTotal + R.IntLiteralLength + 1);
            if (IntPart.size() < bound)
                IntPart.resize(bound);
            char16_t* const end = IntPart.data() + bound;
            char16_t* p = end;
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
            Out.Put(std::u16string_view(p, std::size_t(end - p)));
        }
        if (R.PointAt >= 0) {
            Out.Put(Settings.decimalSeparator.unicode());
            if (!R.DecLiterals) {
                for (int d = 0; d < decCount; ++d)
                    Out.Put(char16_t(decDigits[d]));
            } else {
                int d = 0;
                for (int i = R.PointAt + 1; i < R.DecEnd; ++i) {
                    const TDigitPiece& item = R.Items[size_t(i)];
                    if (item.Type == TDigitPiece::Literal)
                        Out.Put(item.Text);
                    else if (R.IsDigit(i) && d < decCount)
                        Out.Put(char16_t(decDigits[d++]));
                }
            }
        }
        if (R.ExponentAt >= 0) {
            Out.Put(u'E');
            if (exponent < 0)
                Out.Put(u'-');
            else if (R.Items[size_t(R.ExponentAt)].Text == u"+")
                Out.Put(u'+');
            Out.PutPadded(std::uint64_t(std::abs(exponent)), R.ExpZeros);
            for (int i = R.ExponentAt + 1; i < int(R.Items.size()); ++i)
                if (R.Items[size_t(i)].Type == TDigitPiece::Literal)
                    Out.Put(R.Items[size_t(i)].Text);
        }
    }
};

TPreparedNumberFormat::TPreparedNumberFormat(std::unique_ptr<TImpl> Impl)
    : FImpl(std::move(Impl))
{
}

TPreparedNumberFormat::~TPreparedNumberFormat() = default;

std::unique_ptr<TPreparedNumberFormat> TPreparedNumberFormat::Prepare(
    const QString& Format, const platform::FormatSettings& Settings)
{
    if (Format.isEmpty() || hasLineBreak(Format) || settingsUnfit(Settings))
        return nullptr;
    for (QChar c : Format)
        if (c.unicode() >= DesignatorMark && c.unicode() <= LastMark)
            return nullptr;
    auto impl = std::unique_ptr<TImpl>(
        new TImpl{Settings, ParseSections(Format), {}, {}, {}, {}, {}, {}, {}, {}, false, {}, {}, {}, {}, {}});
    for (qsizetype i = 0; i < impl->Parsed.Texts.size(); ++i) {
        if (impl->Parsed.LongDate[size_t(i)] || impl->Parsed.LongTime[size_t(i)])
            return nullptr;
        TPreparedSection section;
        TSectionPreparer preparer(
            impl->Parsed.Texts[i], impl->Parsed.TwelveHour[size_t(i)], impl->Runs, impl->DateRuns, impl->Fractions);
        if (!preparer.Prepare(section))
            return nullptr;
        section.SecondDigits = impl->Parsed.SecondDigits[size_t(i)];
        impl->Sections.push_back(std::move(section));
    }
    impl->NoConditions = impl->Parsed.Conditions.empty();
    impl->Am = toU16(Settings.timeAMString.isEmpty() ? QStringLiteral("AM") : Settings.timeAMString);
    impl->Pm = toU16(Settings.timePMString.isEmpty() ? QStringLiteral("PM") : Settings.timePMString);
    for (const std::vector<TDatePart>& parts : impl->DateRuns) {
        std::size_t room = 0;
        bool fraction = false;
        for (const TDatePart& part : parts) {
            room += impl->partRoom(part);
            fraction |= part.Type == TDatePart::ClockHour || part.Type == TDatePart::ClockAmPm;
        }
        impl->DateRoom.push_back(room);
        impl->DateFraction.push_back(fraction);
    }
    impl->Scratch.resize(256);
    return std::unique_ptr<TPreparedNumberFormat>(new TPreparedNumberFormat(std::move(impl)));
}

bool TPreparedNumberFormat::AppendNumber(double Value, bool Dates1904, std::u16string& Text, quint32& Color) const
{
    if (!std::isfinite(Value))
        return false;
    const TImpl& f = *FImpl;
    bool dropSign = false;
    int chosen = 0;
    if (f.NoConditions) {
        // The first section for positive numbers (and for zero when there
        // is no third), the second for negative ones without their sign,
        // the third for zero.
        const int count = int(f.Sections.size());
        if (Value > 0 || count == 1 || (Value == 0 && count <= 2))
            chosen = 1;
        else if (Value == 0)
            chosen = 3;
        else {
            chosen = 2;
            dropSign = true;
        }
        if (chosen > count)
            chosen = 0;
    } else {
        chosen = ChooseSection(EvaluateSections(f.Parsed, Value), Value, true, dropSign);
    }
    if (chosen == 0) {
        Text.append(reinterpret_cast<const char16_t*>(NoSectionText.utf16()), std::size_t(NoSectionText.size()));
        return true;
    }
    const TPreparedSection& section = f.Sections[size_t(chosen - 1)];
    const double time = section.SecondDigits > 0 ? RoundToSecondFraction(Value, section.SecondDigits) : Value;
    std::optional<bool> decoded;
    TDateParts date{};
    TSink out(f.Scratch);
    for (const TStep& step : section.Steps) {
        switch (step.Type) {
        case TStep::Literal:
            out.Need(step.Text.size());
            out.Put(step.Text);
            break;
        case TStep::Digits: f.appendDigits(f.Runs[size_t(step.Index)], Value, dropSign, out); break;
        case TStep::Date: f.appendDate(step.Index, time, Dates1904, decoded, date, out); break;
        case TStep::Elapsed: f.appendElapsed(step, time, out); break;
        case TStep::Fraction: {
            f.FractionText.clear();
            FractionChars(f.Fractions[size_t(step.Index)], Value, dropSign, f.Settings, f.FractionText);
            out.Need(f.FractionText.size());
            out.Put(f.FractionText);
            break;
        }
        case TStep::Plain: f.appendPlain(dropSign && Value < 0 ? -Value : Value, out); break;
        }
    }
    Text.append(out.Text());
    if (section.HasColor)
        Color = section.Color;
    return true;
}

} // namespace xls
