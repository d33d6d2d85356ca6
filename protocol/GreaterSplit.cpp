/*
 * Splits a status value at its first two ">" and joins parts with ">".
 */
#include "GreaterSplit.h"

QStringList splitAtGreater(const QString& text)
{
    if (text.isEmpty())
        return {};
    const qsizetype first = text.indexOf(QLatin1Char('>'));
    if (first < 0)
        return {text};
    const qsizetype second = text.indexOf(QLatin1Char('>'), first + 1);
    const qsizetype end = second < 0 ? text.size() : second;
    // For "a>b>c", first is 1 and end is 3, giving "a" and "b".
    return {text.left(first), text.sliced(first + 1, end - first - 1)};
}

QString joinAtGreater(const QStringList& parts) { return parts.join(QLatin1Char('>')); }
