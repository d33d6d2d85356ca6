/*
 * Builds FormatSettings from a QLocale, translating Qt's date and time patterns into the classic
 * picture letters the formatter reads. pictureFromQtPattern rewrites one pattern character by
 * character, and fromLocale applies it to the locale's four patterns. The date and time separators
 * are then read from the translated short patterns, so they must be taken after those patterns are
 * set. englishUS starts from the English locale and overwrites the pictures, separators and
 * designators.
 */
#include "core/FormatSettings.h"

namespace platform {

QString pictureFromQtPattern(const QString& qt)
{
    QString out;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        QChar c = qt[i];
        // Quoted text is rewritten with double quotes, which Formatter also treats as literal. An
        // unterminated quote runs to the end of the pattern.
        if (c == u'\'') { // quoted literal: keep it quoted
            qsizetype close = qt.indexOf(u'\'', i + 1);
            if (close < 0)
                close = qt.size();
            out += u'"';
            out += qt.mid(i + 1, close - i - 1);
            out += u'"';
            i = close;
        } else if (c == u'M') {
            out += u'm';
        } else if (c == u'm') {
            out += u'n';
        } else if (c == u'H') {
            out += u'h';
        } else if (c == u'A' || c == u'a') {
            // "AP" or "ap" is consumed as one designator, so "h:mm AP" becomes "h:nn AMPM".
            if (i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p'))
                ++i;
            out += QStringLiteral("AMPM");
        } else if (c == u't') {
            // time zone: not part of the classic pictures
            while (!out.isEmpty() && out.back() == u' ')
                out.chop(1);
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

FormatSettings FormatSettings::fromLocale(const QLocale& locale)
{
    FormatSettings s;
    // Takes the first character of the locale's decimal point string, or '.' when that string is
    // empty.
    s.decimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().front();
    s.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar(u',') : locale.groupSeparator().front();
    s.shortDateFormat = pictureFromQtPattern(locale.dateFormat(QLocale::ShortFormat));
    s.longDateFormat = pictureFromQtPattern(locale.dateFormat(QLocale::LongFormat));
    s.shortTimeFormat = pictureFromQtPattern(locale.timeFormat(QLocale::ShortFormat));
    s.longTimeFormat = pictureFromQtPattern(locale.timeFormat(QLocale::LongFormat));
    // The separators are the first non-letter of the short patterns.
    auto firstSeparator = [](const QString& picture, QChar fallback) {
        // For example, "dd.mm.yyyy" gives '.'. Quote marks and spaces are skipped, so neither can
        // become a separator.
        for (QChar c : picture)
            if (!c.isLetterOrNumber() && c != u'"' && c != u' ')
                return c;
        return fallback;
    };
    s.dateSeparator = firstSeparator(s.shortDateFormat, u'/');
    s.timeSeparator = firstSeparator(s.shortTimeFormat, u':');
    s.timeAMString = locale.amText();
    s.timePMString = locale.pmText();
    for (int m = 0; m < 12; ++m) {
        s.shortMonthNames[std::size_t(m)] = locale.monthName(m + 1, QLocale::ShortFormat);
        s.longMonthNames[std::size_t(m)] = locale.monthName(m + 1, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        // Index 0 of the arrays is Sunday.
        int qtDay = d == 0 ? 7 : d; // Qt counts Monday as 1 and Sunday as 7
        s.shortDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.longDayNames[std::size_t(d)] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return s;
}

FormatSettings FormatSettings::system() { return fromLocale(QLocale::system()); }

FormatSettings FormatSettings::englishUS()
{
    FormatSettings s = fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The classic United States pictures, whatever Qt's CLDR data prefers.
    s.shortDateFormat = QStringLiteral("m/d/yyyy");
    s.longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    s.shortTimeFormat = QStringLiteral("h:nn AMPM");
    s.longTimeFormat = QStringLiteral("h:nn:ss AMPM");
    s.dateSeparator = u'/';
    s.timeSeparator = u':';
    s.timeAMString = QStringLiteral("AM");
    s.timePMString = QStringLiteral("PM");
    return s;
}

} // namespace platform
