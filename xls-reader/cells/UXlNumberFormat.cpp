/*
 * Renders a cell value as text through a number-format string. RenderParsed sorts the value into
 * number, date, string, bool or other. Numbers and dates go to RenderNumber, which picks a section
 * by the value and its conditions, then either hands a long date or time form to the platform
 * formatter or walks the section with FormatNumberSection. Strings go to FormatTextSection.
 * TRenderState carries the settings in and brings back whether a date or time part was shown.
 * TNumberFormatCache parses each format string once and remembers the last one asked for.
 */
#include "cells/UXlNumberFormat.h"
#include "cells/UXlNumberFormatParts.h"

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

// Bool is not listed, so booleans reach their own branches in plainText and RenderParsed instead
// of being shown as 1 or 0.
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

bool isDateType(const QVariant& v) { return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate; }

double dateSerial(const QVariant& v)
{
    // A QDate is taken as midnight of its day, so its serial has no fraction.
    if (v.typeId() == QMetaType::QDate)
        return platform::dateTimeToSerial(QDateTime(v.toDate(), QTime(0, 0)));
    return platform::dateTimeToSerial(v.toDateTime());
}

QString plainNumber(double x, const platform::FormatSettings& Settings)
{
    // generalChars writes '.' as the point, so it is replaced only when the locale uses another
    // separator.
    const TNumberChars chars = generalChars(x);
    QString text = QString::fromLatin1(chars.Text, chars.Size);
    if (Settings.decimalSeparator != u'.')
        text.replace(u'.', Settings.decimalSeparator);
    return text;
}

QString plainText(const QVariant& Value, const platform::FormatSettings& Settings)
{
    // Without a format a boolean shows as "True"/"False"; with one, RenderParsed shows
    // "TRUE"/"FALSE".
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
    // The length check runs first, so sliced never reaches past the end of Text.
    return Pos + Prefix.size() <= Text.size()
        && Text.sliced(Pos, Prefix.size()).compare(Prefix, Qt::CaseInsensitive) == 0;
}

// ---- recognisers of a number section --------------------------------------------

qsizetype closingBracket(const QString& Section, qsizetype Pos)
{
    // An unclosed bracket reaches to the end of the section, so callers set Pos past the end and
    // their loops stop.
    const qsizetype close = Section.indexOf(u']', Pos);
    return close < 0 ? Section.size() : close;
}

// "[$text-locale]": appends the text, skips the locale code.
bool AppendDollarBlock(const QString& Section, qsizetype& Pos, QString& Text)
{
    const qsizetype close = closingBracket(Section, Pos);
    // The text starts after "[$" and stops at the first '-' or at the bracket: "[$abc-x]" appends
    // "abc" and moves Pos past the ']'.
    qsizetype end = Pos + 2;
    while (end < close && Section[end] != u'-')
        ++end;
    Text += QStringView(Section).sliced(Pos + 2, end - Pos - 2);
    Pos = close + 1;
    return true;
}

bool SkipLocaleBlock(const QString& Section, qsizetype& Pos, QString& Text)
{
    // At least four characters are needed from Pos: "[$", one more, and the closing bracket.
    if (!(Pos + 3 < Section.size() && Section[Pos] == u'[' && Section[Pos + 1] == u'$'))
        return false;
    return AppendDollarBlock(Section, Pos, Text);
}

bool AppendCurrencyText(const QString& Section, qsizetype& Pos, QString& Text)
{
    if (Pos >= Section.size() || Section[Pos] != u'[')
        return false;
    if (Pos + 1 < Section.size() && Section[Pos + 1] == u'$')
        return AppendDollarBlock(Section, Pos, Text);
    // Any other bracket block, such as a condition, shows nothing and is skipped to just past its
    // ']'.
    Pos = closingBracket(Section, Pos) + 1;
    return true;
}

bool AppendLiteral(const QString& Section, qsizetype& Pos, QString& Text)
{
    if (Pos >= Section.size())
        return false;
    const QChar c = Section[Pos];
    // These characters are shown as they stand.
    static const QString plain = QStringLiteral(" !$&'()<=>^{}~\u00B4");
    if (plain.contains(c)) {
        Text += c;
        ++Pos;
        return true;
    }
    // A backslash shows the next character; a '*' fill shows its character once. At the end of the
    // section only Pos moves, past the end.
    if (c == u'\\' || c == u'*') {
        if (Pos + 1 < Section.size())
            Text += Section[Pos + 1];
        Pos += 2;
        return true;
    }
    // '_' shows one blank in place of the character after it.
    if (c == u'_') {
        Text += u' ';
        Pos += 2;
        return true;
    }
    if (c == u'"') {
        qsizetype close = Section.indexOf(u'"', Pos + 1);
        // An unclosed quote takes the rest of the section as text.
        if (close < 0)
            close = Section.size();
        Text += QStringView(Section).sliced(Pos + 1, close - Pos - 1);
        Pos = close + 1;
        return true;
    }
    return false;
}

QString FormatNumberSection(double Value, bool DropSign, const QString& Section, TRenderState& State, quint32& Color)
{
    qsizetype pos = ReadSectionColor(Section, Color);
    QString text;
    // The time is rounded once to the section's second digits, so every date-time run shows the
    // same carried seconds; fractions and digit runs get the unrounded Value.
    const double time = RoundToSecondFraction(Value, State.SecondDigits);
    while (pos < Section.size()) {
        // Every recogniser is tried on each pass, in this order. "[$" blocks and "[h]" blocks must
        // be tried before AppendCurrencyText, which would skip any bracket block, and fractions
        // before digit runs, so that "# ?/?" is not read as digits.
        bool consumed = false;
        consumed |= SkipLocaleBlock(Section, pos, text);
        consumed |= AppendElapsedTime(Section, pos, time, State, text);
        consumed |= AppendCurrencyText(Section, pos, text);
        consumed |= AppendLiteral(Section, pos, text);
        consumed |= AppendDateTimeRun(Section, pos, time, State, text);
        consumed |= AppendFractionRun(Section, pos, Value, DropSign, State.Settings, text);
        consumed |= AppendNumberRun(Section, pos, Value, DropSign, State.Settings, text);
        // A character no recogniser takes abandons the section: the value is shown as General,
        // without its sign when the section drops it.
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
    // The fourth section is used only when there are exactly four; otherwise the first.
    const bool useFirst = Format.Texts.size() != 4;
    const QString& section = useFirst ? Format.Texts[0] : Format.Texts[3];
    // A first section without '@' shows the value unchanged. Its colour still applies unless the
    // rest of the section is "General".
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
        // An unrecognised character leaves the value as it stands.
        if (!consumed)
            return Value;
    }
    return text;
}

QString RenderNumber(double x, bool IsDate, const TParsedSections& Format, TRenderState& State, quint32& Color)
{
    // An infinity or NaN has no digits, date or section to show: its
    // plain text, whatever the format.
    if (!std::isfinite(x))
        return plainNumber(x, State.Settings);
    // A negative serial has no date to show.
    if (IsDate && x < 0)
        return NoSectionText;
    bool dropSign = false;
    // A result of 0 means no section applies to x.
    const int chosen = ChooseSection(EvaluateSections(Format, x), x, true, dropSign);
    if (chosen == 0)
        return NoSectionText;
    const size_t index = size_t(chosen - 1);
    // Long date and long time sections ignore their text and use the locale's long picture.
    if (Format.LongDate[index]) {
        State.HasDate = true;
        return XlsFormatDateTime(State.Settings.longDateFormat, State.Dates1904, State.Settings, x);
    }
    if (Format.LongTime[index]) {
        State.HasTime = true;
        return XlsFormatDateTime(State.Settings.longTimeFormat, State.Dates1904, State.Settings, x);
    }
    // Both are set before FormatNumberSection, which rounds by SecondDigits and reads TwelveHour
    // when it writes hour runs.
    State.TwelveHour = Format.TwelveHour[index];
    State.SecondDigits = Format.SecondDigits[index];
    return FormatNumberSection(x, dropSign, Format.Texts[chosen - 1], State, Color);
}

void RenderParsed(const QVariant& Value, const QString& Format, const TParsedSections* Parsed, bool Dates1904,
    QString& Text, const platform::FormatSettings* Settings, bool& HasTime, bool& HasDate, quint32& Color)
{
    HasTime = false;
    HasDate = false;
    // A null Settings falls back to DefaultFormatSettings.
    const platform::FormatSettings& settings = Settings ? *Settings : DefaultFormatSettings();
    // An invalid or null value gives empty text, whatever the format.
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
    // Parses only when the kind of value needs sections and the caller passed none; own keeps that
    // result alive until the call ends.
    if ((number || date || string) && !Parsed) {
        own = ParseSections(Format);
        Parsed = &*own;
    }
    // HasDate and HasTime start false here and are copied out at the end.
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
    // An empty format skips the cache, because RenderParsed returns plain text before it reads
    // Parsed.
    RenderParsed(Value, Format, Format.isEmpty() ? nullptr : &Cache.Get(Format), Dates1904, Text, Settings, hasTime,
        hasDate, Color);
}

void AppendGeneralNumber(double Value, const platform::FormatSettings* Settings, std::u16string& Text)
{
    const char16_t separator = (Settings ? *Settings : DefaultFormatSettings()).decimalSeparator.unicode();
    const TNumberChars chars = generalChars(Value);
    // wide has room for every character generalChars can write.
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
    // A positive integer as the probe, so the first applicable section is the one examined;
    // HasDate and HasTime come from what its rendering set.
    RenderFormattedValue(QVariant(10), Format, false, text, Settings, HasTime, HasDate, color);
    return HasDate || HasTime;
}

} // namespace xls
