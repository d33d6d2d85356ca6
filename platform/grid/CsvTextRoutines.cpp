/*
 * Small text helpers for delimited files: counting a character inside or outside quotes, finding a
 * closing quote, collapsing doubled quotes, turning vertical tabs and '~' into CR LF, and guessing
 * the delimiter from two lines. DetectCsvDelimiter runs the counters in three passes of falling
 * strictness over one fixed list of candidates.
 */
#include "grid/CsvTextRoutines.h"

namespace platform {

int CountOutsideQuotes(QChar c, QStringView text)
{
    int outside = 0;
    int all = 0;
    QChar open = QChar(0);
    for (QChar ch : text) {
        if (ch == c)
            ++all;
        if (open.isNull()) {
            // Both kinds of quote open a quoted part, and only the same kind closes it.
            if (ch == u'"' || ch == u'\'')
                open = ch;
            else if (ch == c)
                ++outside;
        } else if (ch == open) {
            open = QChar(0);
        }
    }
    // When a quote is left open the quoting is not relied on and every occurrence counts: for ','
    // in "a,'b,c" the result is 2, not 1.
    return open.isNull() ? outside : all;
}

int CountChar(QChar c, QStringView text) { return int(text.count(c)); }

int FindClosingQuote(QChar quote, QStringView text)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (text[i] != quote) {
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < size && text[i + run] == quote)
            ++run;
        const qsizetype last = i + run; // 1-based position of the run's last quote
        // An odd run ends in the closing quote that follows any doubled pairs, and an even run is
        // skipped as escaped quotes; for ab""c"d the run at 3–4 is skipped and the lone quote
        // gives 6. The result is 0 when no quote closes.
        if (last == size || run % 2 == 1)
            return int(last);
        i += run;
    }
    return 0;
}

QString CollapseDoubledQuotes(QChar quote, QStringView text)
{
    if (!text.contains(quote))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        // Each doubled quote keeps one: a""b becomes a"b, while a lone quote is kept.
        if (text[i] == quote && i + 1 < text.size() && text[i + 1] == quote)
            ++i;
    }
    return out;
}

QString VerticalTabToLineBreak(QStringView text)
{
    QString out = text.toString();
    if (text.contains(QChar(11)))
        out.replace(QChar(11), QStringLiteral("\r\n"));
    return out;
}

QString JavaCSVDecode(QStringView text)
{
    QString out = text.toString();
    out.replace(u'~', QStringLiteral("\r\n"));
    // A text that is just "^" decodes to an empty string.
    if (out == u"^")
        out.clear();
    return out;
}

QStringView CsvDelimiterCandidates()
{
    static const char16_t candidates[] = u",;#\t|@*-+&";
    // The length of 10 leaves out the literal's terminating null.
    return QStringView(candidates, 10);
}

QChar DetectCsvDelimiter(QStringView line1, QStringView line2)
{
    QChar delimiter = QChar(0);
    int best = 0;
    // Pass 1: equal counts outside quotes in both lines.
    for (QChar c : CsvDelimiterCandidates()) {
        const int a = CountOutsideQuotes(c, line1);
        // Only a strictly larger count replaces the choice, so ties keep the earlier candidate:
        // ',' wins over ';' when each appears three times in both lines.
        if (a == CountOutsideQuotes(c, line2) && a > best) {
            delimiter = c;
            best = a;
        }
    }
    // Pass 2: equal plain counts.
    if (best == 0) {
        for (QChar c : CsvDelimiterCandidates()) {
            const int a = CountChar(c, line1);
            if (a == CountChar(c, line2) && a > best) {
                delimiter = c;
                best = a;
            }
        }
    }
    // Pass 3: the most frequent in either line.
    if (best == 0) {
        for (QChar c : CsvDelimiterCandidates()) {
            const int a = CountChar(c, line1);
            const int b = CountChar(c, line2);
            // This pass needs no agreement between the lines: 4 ';' in line1 and none in line2
            // picks ';'.
            if (a > best || b > best) {
                delimiter = c;
                best = qMax(a, b);
            }
        }
    }
    // QChar(0) is returned when no candidate appears in either line.
    return delimiter;
}

} // namespace platform
