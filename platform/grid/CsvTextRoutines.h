#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

namespace platform {

// Text routines of the delimited-text reader; each works on a whole text.

// Occurrences of `c` outside quoted stretches. A stretch opens at " or '
// (outside any stretch) and closes at the same character; when a stretch is
// still open at the end, every occurrence counts.
int CountOutsideQuotes(QChar c, QStringView text);
int CountChar(QChar c, QStringView text);
// 1-based position of the quote that closes a quoted field whose opening
// quote has been removed, or 0. The last quote of the first odd-length run of
// quotes followed by another character closes; so does a quote that is the
// last character.
int FindClosingQuote(QChar quote, QStringView text);
// Each pair of consecutive quotes becomes one.
QString CollapseDoubledQuotes(QChar quote, QStringView text);
// Each vertical tab (#11) becomes CR LF.
QString VerticalTabToLineBreak(QStringView text);
// Each '~' becomes CR LF; a result of exactly "^" becomes empty.
QString JavaCSVDecode(QStringView text);

// The candidate delimiters in the order that breaks ties.
QStringView CsvDelimiterCandidates();
// The delimiter the first two lines suggest, or #0 when none does.
QChar DetectCsvDelimiter(QStringView line1, QStringView line2);

} // namespace platform
