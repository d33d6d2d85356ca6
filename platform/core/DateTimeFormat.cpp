/*
 * Converts serial day numbers to and from QDateTime and renders them through a picture of classic
 * format letters. decode splits a serial into calendar and clock parts once. Formatter then walks
 * the picture token by token, appending to its output string. For the c, t, ddddd and dddddd
 * tokens it recurses into the FormatSettings date and time formats. dateTimeToSerial inverts
 * decode's mapping, so a negative serial keeps its fraction as a forward offset from the start of
 * its day.
 */
#include "core/DateTimeFormat.h"
#include "core/Exception.h"

#include <cmath>

namespace platform {

namespace {

// Serial day 0: each whole serial is added to this date as a day offset.
const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

struct Parts {
    int year, month, day, dayOfWeek; // dayOfWeek: 1 = Sunday
    int hour, minute, second, millisecond;
    bool hasTime;
};

Parts decode(double serial)
{
    // NaN, infinities and serials outside this range throw before any date arithmetic is done.
    if (!std::isfinite(serial) || serial < -693593.0 || serial >= 2958466.0)
        throw Exception(QStringLiteral("Invalid argument to date encode"));
    double whole = std::trunc(serial);
    // The fraction's magnitude is used even for negative serials, so -1.25 gives day -1 (29
    // December 1899) at 06:00, not 18:00.
    qint64 ms = qint64(std::llround(std::fabs(serial - whole) * kMsPerDay));
    qint64 days = qint64(whole);
    // Example: 1.9999999999 rounds to 86400000 ms, so it becomes 00:00 on day 2. For negative
    // serials the carry moves away from zero instead.
    if (ms >= kMsPerDay) { // rounding carried into the next day
        ms -= kMsPerDay;
        days += serial < 0 ? -1 : 1;
    }
    QDate date = kEpoch.addDays(days);
    Parts p{};
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    // Qt numbers Monday 1 to Sunday 7. This maps Sunday to 1 and Monday to 2, so subtracting 1
    // indexes the Sunday-first name arrays.
    p.dayOfWeek = date.dayOfWeek() % 7 + 1;
    p.hour = int(ms / 3600000);
    p.minute = int(ms / 60000 % 60);
    p.second = int(ms / 1000 % 60);
    p.millisecond = int(ms % 1000);
    // Only an exact midnight counts as having no time, which is what makes c drop the long time.
    p.hasTime = ms != 0;
    return p;
}

class Formatter {
public:
    Formatter(const Parts& parts, const FormatSettings& settings)
        : p_(parts)
        , s_(settings)
    {
    }

    void append(QStringView picture, int depth = 0)
    {
        // A settings format containing c, t, ddddd or dddddd recurses. This caps nesting at three
        // levels, so a format that names itself ends instead of recursing forever.
        if (depth > 2)
            return; // nested formats never refer back to themselves further
        qsizetype i = 0;
        // Remembers the last letter token so that m or mm right after an h becomes minutes.
        // Separators and quoted literals between them do not reset it.
        QChar lastToken = u' ';
        while (i < picture.size()) {
            QChar c = picture[i];
            QChar upper = c.toUpper();
            // Length of the run of the same letter, ignoring case. Each case decides how much of
            // the run to consume, and any remainder starts a new token.
            qsizetype run = 1;
            while (i + run < picture.size() && picture[i + run].toUpper() == upper)
                ++run;
            switch (upper.unicode()) {
            case u'C':
                append(s_.shortDateFormat, depth + 1);
                if (p_.hasTime) {
                    out_ += u' ';
                    append(s_.longTimeFormat, depth + 1);
                }
                // Only one c is consumed, so "cc" produces the date twice.
                i += 1;
                break;
            case u'D':
                // Runs longer than six split: seven d's give the long date format followed by the
                // unpadded day number.
                appendDay(int(std::min<qsizetype>(run, 6)), depth);
                i += std::min<qsizetype>(run, 6);
                break;
            case u'M': {
                int count = int(std::min<qsizetype>(run, 4));
                // In "h:mm" the colon is not a letter, so lastToken is still H and mm gives
                // minutes; in "hh dd mm" it gives the month.
                if (lastToken == u'H' && count <= 2)
                    appendNumber(p_.minute, count);
                else if (count <= 2)
                    appendNumber(p_.month, count);
                else
                    out_ += count == 3 ? s_.shortMonthNames[std::size_t(p_.month - 1)]
                                       : s_.longMonthNames[std::size_t(p_.month - 1)];
                i += count;
                break;
            }
            case u'Y':
                // Any run of three or more prints the four-digit year, so "yyy" prints 2024 while
                // "yy" prints 24.
                if (run <= 2)
                    appendNumber(p_.year % 100, 2);
                else
                    appendNumber(p_.year, 4);
                i += run;
                break;
            case u'H': {
                int count = int(std::min<qsizetype>(run, 2));
                int hour = p_.hour;
                // The scan starts at this h and skips quoted text. With a designator ahead, hour 0
                // shows as 12 and hour 13 as 1; without one the 24-hour value stays.
                if (twelveHourAhead(picture.sliced(i))) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                appendNumber(hour, count);
                i += count;
                break;
            }
            case u'N':
                appendNumber(p_.minute, int(std::min<qsizetype>(run, 2)));
                i += std::min<qsizetype>(run, 2);
                break;
            case u'S':
                appendNumber(p_.second, int(std::min<qsizetype>(run, 2)));
                i += std::min<qsizetype>(run, 2);
                break;
            case u'Z':
                // A single z is not padded, so 45 ms prints "45" with z and "045" with zzz. A run
                // of two z is read as two one-digit tokens, printing "4545".
                appendNumber(p_.millisecond, run >= 3 ? 3 : 1);
                i += run >= 3 ? 3 : 1;
                break;
            case u'T':
                append(run >= 2 ? s_.longTimeFormat : s_.shortTimeFormat, depth + 1);
                i += std::min<qsizetype>(run, 2);
                break;
            case u'A': i += appendDesignator(picture.sliced(i)); break;
            case u'/':
                out_ += s_.dateSeparator;
                i += 1;
                break;
            case u':':
                out_ += s_.timeSeparator;
                i += 1;
                break;
            case u'"':
            case u'\'': {
                // An unterminated quote takes the rest of the picture as literal text; i then
                // moves past the end and the loop stops.
                qsizetype close = picture.indexOf(c, i + 1);
                if (close < 0)
                    close = picture.size();
                out_ += picture.sliced(i + 1, close - i - 1);
                i = close + 1;
                break;
            }
            default:
                out_ += c;
                i += 1;
                break;
            }
            // Only letters update lastToken; quotes, separators and punctuation leave the previous
            // letter in place.
            if (upper.isLetter())
                lastToken = upper;
        }
    }

    QString result() const { return out_; }

private:
    // The width is a minimum: minute 7 with width 2 gives "07", but 45 with width 1 stays "45" and
    // nothing is ever cut.
    void appendNumber(int value, int width) { out_ += QString::number(value).rightJustified(width, u'0'); }

    void appendDay(int count, int depth)
    {
        switch (count) {
        case 1:
        case 2: appendNumber(p_.day, count); break;
        case 3: out_ += s_.shortDayNames[std::size_t(p_.dayOfWeek - 1)]; break;
        case 4: out_ += s_.longDayNames[std::size_t(p_.dayOfWeek - 1)]; break;
        case 5: append(s_.shortDateFormat, depth + 1); break;
        default: append(s_.longDateFormat, depth + 1); break;
        }
    }

    static bool startsWithNoCase(QStringView text, QStringView prefix)
    {
        return text.size() >= prefix.size() && text.first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
    }

    // The hour counts to 12 when a designator follows somewhere in the picture.
    static bool twelveHourAhead(QStringView rest)
    {
        for (qsizetype i = 0; i < rest.size(); ++i) {
            // Quoted text cannot hold a designator, and an unterminated quote ends the search with
            // none found.
            if (rest[i] == u'"' || rest[i] == u'\'') {
                qsizetype close = rest.indexOf(rest[i], i + 1);
                if (close < 0)
                    return false;
                i = close;
                continue;
            }
            QStringView at = rest.sliced(i);
            if (startsWithNoCase(at, u"am/pm") || startsWithNoCase(at, u"a/p") || startsWithNoCase(at, u"ampm"))
                return true;
        }
        return false;
    }

    // Appends a designator token and returns its length; a lone "a" is text.
    qsizetype appendDesignator(QStringView at)
    {
        bool afternoon = p_.hour >= 12;
        if (startsWithNoCase(at, u"am/pm")) {
            // The picture's own letters are copied, so "AM/PM" yields "PM" and "am/pm" yields
            // "pm". sliced(3, 2) is the part after the slash.
            QStringView chosen = afternoon ? at.sliced(3, 2) : at.first(2);
            out_ += chosen;
            return 5;
        }
        if (startsWithNoCase(at, u"a/p")) {
            out_ += afternoon ? at[2] : at[0];
            return 3;
        }
        if (startsWithNoCase(at, u"ampm")) {
            out_ += afternoon ? s_.timePMString : s_.timeAMString;
            return 4;
        }
        // A lone a, or one that starts no designator, is copied as text and consumes one
        // character.
        out_ += at[0];
        return 1;
    }

    const Parts& p_;
    const FormatSettings& s_;
    QString out_;
};

} // namespace

QDateTime serialToDateTime(double serial)
{
    Parts p = decode(serial);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.millisecond));
}

double dateTimeToSerial(const QDateTime& dateTime)
{
    qint64 days = kEpoch.daysTo(dateTime.date());
    // 06:00 gives 0.25; with days -1 the result is -1.25, which decode reads back as 29 December
    // 1899 06:00.
    double fraction = dateTime.time().msecsSinceStartOfDay() / double(kMsPerDay);
    // Before the epoch the fraction still counts forward from the day's start,
    // but the serial's sign carries it away from zero.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QString formatDateTime(QStringView picture, double serial, const FormatSettings& settings)
{
    Parts parts = decode(serial);
    Formatter formatter(parts, settings);
    // An empty picture formats as "c": the short date, plus the long time unless the value is
    // exactly midnight.
    if (picture.isEmpty())
        formatter.append(u"c");
    else
        formatter.append(picture);
    return formatter.result();
}

} // namespace platform
