#pragma once

// The steps of number-format rendering that the prepared formats share with
// the general renderer: splitting a format into sections, choosing one,
// reading its colour, recognising its runs, and the decimal digits of a
// number. Internal to the number rendering (UXlNumberFormat, UXlPreparedFormat).

#include "core/FormatSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <functional>
#include <vector>

namespace xls {

namespace numfmt {

// One section's condition.
struct TSectionCondition {
    bool DropSign = false;       // when chosen by this condition
    bool DropSecondSign = false; // of the second section, when this first-section condition fails
    bool NotSatisfied = false;
    bool HasCondition = false;
};

// The sections' conditions for one value.
struct TSections {
    int Count = 0;
    std::array<TSectionCondition, 4> Conditions{};
    int ChosenByCondition = 0; // 1-based, 0 for none
};

struct TParsedCondition {
    int Section = 0;
    int Op = 0; // <=, <>, >=, <, >, =
    double Bound = 0;
};

} // namespace numfmt

// A format split into sections once, with what each section needs to know
// before it is rendered.
struct TParsedSections {
    QStringList Texts;
    std::vector<numfmt::TParsedCondition> Conditions;
    std::vector<bool> LongDate;    // "[$-F800]": the long date form
    std::vector<bool> LongTime;    // "[$-F400]": the long time form
    std::vector<bool> TwelveHour;  // an AM/PM designator
    std::vector<int> SecondDigits; // the most digits a fraction of a second shows (0: none)
};

namespace numfmt {

// The value being rendered, with what the rendering found out.
struct TRenderState {
    const platform::FormatSettings& Settings;
    bool Dates1904 = false;
    bool HasDate = false;
    bool HasTime = false;
    bool MinutesNext = false; // after an elapsed-hours block
    bool TwelveHour = false;  // the section holds an AM/PM designator
    int SecondDigits = 0;     // the section shows fractions of a second
};

// What no applicable section shows.
extern const QString NoSectionText;

TParsedSections ParseSections(const QString& Format);
// The conditions of the sections for x.
TSections EvaluateSections(const TParsedSections& Parsed, double x);
// The section to use (1-based; 0 for none) and whether to drop the sign.
int ChooseSection(const TSections& Sections, double x, bool IsNumber, bool& DropSign);
// Position after a leading colour block, setting Color when it names one.
qsizetype ReadSectionColor(const QString& Section, quint32& Color);

bool startsWithNoCase(QStringView Text, qsizetype Pos, QStringView Prefix);
qsizetype closingBracket(const QString& Section, qsizetype Pos);
bool isDateRunChar(QChar c);
bool isNumberRunChar(QChar c);

// Text as UTF-16 characters of the standard library.
inline std::u16string toU16(QStringView Text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), std::size_t(Text.size()));
}

// "00" .. "99": the two digits of each number below 100.
inline constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[size_t(2 * i)] = char('0' + i / 10);
        pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

// The 15 digits of N (10^14 <= N < 10^15) into Out, two at a time in two
// 32-bit halves.
inline void FifteenDigitChars(std::uint64_t N, char* Out)
{
    const auto lowest = [](std::uint32_t Value, char* Digits, int Count) { // leading zeros included
        for (; Count >= 2; Count -= 2) {
            std::memcpy(Digits + Count - 2, &DigitPairs[size_t(2 * (Value % 100))], 2);
            Value /= 100;
        }
        if (Count == 1)
            Digits[0] = char('0' + Value);
    };
    lowest(std::uint32_t(N / 100'000'000), Out, 7);
    lowest(std::uint32_t(N % 100'000'000), Out + 7, 8);
}

// A positive x rounded to 15 significant digits, as the digits of N
// (10^14 <= N < 10^15) times 10^(Exponent - 14); in integer arithmetic, so
// only where that is exact and agrees with the rounding of x's shortest
// text (false elsewhere: then RoundedFixedChars and General take their
// slower ways).
bool FifteenDigitInteger(double x, std::uint64_t& N, int& Exponent);
// The same, and where the rounding is N or N + 1 as the shortest text of x
// decides (x lies within half an ulp of a 15-digit halfway point), N the
// rounding down with Either set.
bool FifteenDigitRounding(double x, std::uint64_t& N, int& Exponent, bool& Either);

// |x| in fixed notation with Decimals places and "." as the decimal point,
// as digit formats show it, into Out; false (Out empty) for infinities and
// NaN.
bool RoundedFixedChars(double x, int Decimals, std::string& Out);

// An elapsed time: Value (days) times Factor, truncated towards zero, with
// at least Width digits and a leading minus sign when negative.
void ElapsedChars(double Value, int Factor, int Width, std::string& Out);

// The time a section shows in fractions of a second (Digits 1 to 3; 0 for
// whole seconds), rounded to them: the seconds carry into the minutes, and
// so on.
double RoundToSecondFraction(double Value, int Digits);
// The most digits a fraction of a second shows in the date and time runs of
// a section (0 for none).
int SectionSecondDigits(const QString& Section);
// What a fraction of a second with Digits digits shows of the milliseconds.
int SecondFractionShown(int Milliseconds, int Digits);

// The characters of a run of date and time letters in a section: letters,
// characters taken after a backslash, AM/PM designators, and the fraction
// of a second after seconds (".0" to ".000").
struct TDateItem {
    QChar Char;
    bool Literal = false;    // taken after a backslash
    bool Designator = false; // AM/PM
    int SecondDigits = 0;    // a fraction of a second with these digits
};
class TDateRun {
public:
    // Reads the run that starts at Pos, moving Pos past it; false (Pos
    // unchanged) when none starts there. A "." before a digit placeholder
    // starts none: it is a decimal point.
    bool Read(QStringView Section, qsizetype& Pos);
    int Count() const { return int(Items.size()); }
    const TDateItem& At(int k) const { return Items[size_t(k)]; }
    // How many of the same letter follow one another from k.
    int SameLetters(int k) const;
    // The nearest letter from k on in the direction Step: 'M', another
    // letter, or none (a null character).
    QChar NeighbourLetter(int k, int Step) const;
    // The run as a picture for the platform's date formatter: "m" runs that
    // are minutes become "n", literals are quoted, a designator becomes
    // DesignatorText, a fraction of a second SecondText for its digits and,
    // where TwelveHourText is set, an hour run its text for the run's length
    // (all already quoted). AfterHour carries whether an hour came last,
    // from the run before and on to the next; HasDate and HasTime are set
    // for the parts the picture shows.
    QString Picture(bool& AfterHour, const QString& DesignatorText,
        const std::function<QString(int Run)>& TwelveHourText, const std::function<QString(int Digits)>& SecondText,
        bool& HasDate, bool& HasTime) const;
    // The most digits a fraction of a second shows in the run.
    int SecondDigits() const;

private:
    QChar letterAt(int k) const { return Items[size_t(k)].Literal ? QChar() : Items[size_t(k)].Char.toUpper(); }
    std::vector<TDateItem> Items;
};

// Literal text of a section: a "[$text-locale]" block, any other bracket
// block (its currency text, or nothing), and literal characters, quoted
// text, escaped and padding characters. Each appends what it recognises at
// Pos and moves Pos past it, or returns false.
bool SkipLocaleBlock(const QString& Section, qsizetype& Pos, QString& Text);
bool AppendCurrencyText(const QString& Section, qsizetype& Pos, QString& Text);
bool AppendLiteral(const QString& Section, qsizetype& Pos, QString& Text);

// An elapsed-time block ("[h]", "[mm]", "[ss]") at Pos: the units it counts
// a day (HoursPerDay, 1440 or 86400) and its least digits; Pos moves past
// it. False (Pos unchanged) when none starts there.
constexpr int HoursPerDay = 24;
bool ReadElapsedBlock(QStringView Section, qsizetype& Pos, int& Factor, int& Width);

// Elapsed-time blocks and date-time runs (UXlDateTimeText.cpp): each appends
// what it recognises at Pos of Section and moves Pos past it, or returns
// false.
bool AppendElapsedTime(const QString& Section, qsizetype& Pos, double Value, TRenderState& State, QString& Text);
bool AppendDateTimeRun(const QString& Section, qsizetype& Pos, double Value, TRenderState& State, QString& Text);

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
    int IntLiteralLength = 0;   // of the literals before the point
    int OtherLiteralLength = 0; // of the literals after it and in the exponent
    bool DecLiterals = false;   // literals among the decimals
    bool NoPlaceholder = false; // then Literals is all the run shows
    std::u16string Literals;

    bool IsDigit(int i) const
    {
        return Items[size_t(i)].Type == TDigitPiece::Zero || Items[size_t(i)].Type == TDigitPiece::Hash;
    }
};

// Reads the run of digit placeholders that starts at Pos and lays it out,
// moving Pos past it; false (Pos unchanged) when none starts there.
bool ReadDigitRun(const QString& Section, qsizetype& Pos, TDigitRun& Run);

// A run of digit placeholders (UXlDigitText.cpp), the same way.
bool AppendNumberRun(const QString& Section, qsizetype& Pos, double Value, bool DropSign,
    const platform::FormatSettings& Settings, QString& Text);

// A fraction: an optional whole number with the literal text after it (its
// placeholders "0", "#", "?" and commas), then the numerator's
// placeholders, "/", and the denominator's placeholders or a fixed
// denominator ("# ?/?", "??/??", "# ?/8").
struct TFractionRun {
    bool HasWhole = false;
    int WholeZeros = 0; // "0" placeholders of the whole number
    bool WholeGrouping = false;
    std::u16string Separator;
    std::u16string Numerator;           // its placeholders
    std::u16string Denominator;         // its placeholders; empty when fixed
    std::uint64_t FixedDenominator = 0; // 0 when not fixed
    std::uint64_t Bound = 0;            // the largest denominator its placeholders hold
};

// Reads the fraction that starts at Pos, moving Pos past it; false (Pos
// unchanged) when none starts there.
bool ReadFractionRun(QStringView Section, qsizetype& Pos, TFractionRun& Run);
// Appends the text of Value as the fraction shows it: the sign, the whole
// number (when the fraction has one; blanks stand for a fraction of zero)
// and the closest fraction, "?" placeholders padded with blanks.
void FractionChars(const TFractionRun& Run, double Value, bool DropSign, const platform::FormatSettings& Settings,
    std::u16string& Out);
// A fraction (UXlFractionText.cpp) as the recognisers above take theirs.
bool AppendFractionRun(const QString& Section, qsizetype& Pos, double Value, bool DropSign,
    const platform::FormatSettings& Settings, QString& Text);

// x as General shows it, with the locale's decimal separator.
QString plainNumber(double x, const platform::FormatSettings& Settings);

// A number's text as General shows it, with '.' as the decimal separator.
struct TNumberChars {
    char Text[48];
    int Size = 0;
};
TNumberChars generalChars(double x);

} // namespace numfmt

} // namespace xls
