/*
 * Measures text widths in one font. Each line is rounded up to whole pixels, and a text gives the
 * width of its widest line. Advances of code units below 0x0590 are measured once, on first use,
 * and kept in a table indexed by code unit. A line holding any code unit at or above that bound is
 * measured whole by QFontMetricsF instead. width(QAnyStringView) dispatches on the view's
 * encoding, and plain Latin-1 is summed directly without a copy. Text flagged as markup that
 * isCellHtml accepts is measured by its plain text.
 */
#include "grid/TextWidthMeter.h"

#include "grid/CellPainter.h"

#include <QFontMetrics>
#include <cmath>
#include <type_traits>

namespace platform {

namespace {
// Below the first script that shapes its letters (Hebrew, Arabic and on).
constexpr char16_t kSimpleScriptEnd = 0x0590;
} // namespace

TextWidthMeter::TextWidthMeter(const QFont& font)
    : font_(font)
    , metrics_(font)
    , advances_(kSimpleScriptEnd, -1.0)
{
}

double TextWidthMeter::advance(char16_t c)
{
    // A reference, so a first measurement is stored in the table; callers pass only code units
    // below kSimpleScriptEnd.
    double& a = advances_[c];
    if (a < 0)
        a = metrics_.horizontalAdvance(QChar(c));
    return a;
}

int TextWidthMeter::lineWidth(QStringView line)
{
    double sum = 0;
    for (QChar ch : line) {
        const char16_t c = ch.unicode();
        // The whole line is measured again as one string, including the part already summed, since
        // shaping and surrogate pairs depend on neighbouring characters.
        if (c >= kSimpleScriptEnd)
            return int(std::ceil(metrics_.horizontalAdvance(line.toString())));
        sum += advance(c);
    }
    // Advances are summed unrounded and rounded up once, e.g. 6.4 + 6.4 = 12.8 gives 13 rather
    // than 7 + 7 = 14.
    return int(std::ceil(sum));
}

int TextWidthMeter::latin1Width(QLatin1StringView text)
{
    // Latin-1 is a simple script throughout: sums of advances, line by line.
    int widest = 0;
    double sum = 0;
    for (const char ch : text) {
        // Cast to unsigned so bytes 0x80 to 0xFF index entries 128 to 255 of the table rather than
        // going negative.
        const auto c = static_cast<unsigned char>(ch);
        // A "\r\n" pair ends a line and then an empty one of width 0, which leaves the maximum as
        // it was.
        if (c == '\n' || c == '\r') {
            widest = qMax(widest, int(std::ceil(sum)));
            sum = 0;
            continue;
        }
        sum += advance(c);
    }
    return qMax(widest, int(std::ceil(sum)));
}

int TextWidthMeter::width(QAnyStringView text, bool markup)
{
    return text.visit([&](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            if (!markup)
                return latin1Width(view);
            // Markup needs the QString route so that isCellHtml and cellPlainText can read it.
            return width(QStringView(QString(view)), markup);
        } else if constexpr (std::is_same_v<View, QStringView>) {
            return width(view, markup);
        } else {
            // A UTF-8 view is converted to UTF-16 before it is measured.
            return width(QStringView(view.toString()), markup);
        }
    });
}

int TextWidthMeter::width(QStringView text, bool markup)
{
    if (text.isEmpty())
        return 0;
    // HTML is measured by the lines of its plain text, each through the full layout, not by the
    // advance table.
    if (markup && isCellHtml(text)) {
        int widest = 0;
        for (const QString& line : cellPlainText(text).split(u'\n'))
            widest = qMax(widest, int(std::ceil(metrics_.horizontalAdvance(line))));
        return widest;
    }
    int widest = 0;
    qsizetype start = 0;
    // i runs up to text.size() inclusive so the last line is measured even without a trailing
    // break, e.g. "ab\ncd" measures [0,2) and [3,5).
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == u'\n' || text[i] == u'\r') {
            widest = qMax(widest, lineWidth(text.sliced(start, i - start)));
            start = i + 1;
        }
    }
    return widest;
}

} // namespace platform
