/*
 * Reads and writes the "MthTime" seconds-and-method value, and measures the whole seconds between
 * two times.
 */
#include "MethodTime.h"

#include "GreaterSplit.h"

std::optional<TMethodTime> parseMethodTime(const QString& text)
{
    const QStringList parts = splitAtGreater(text);
    if (parts.size() != 2)
        return std::nullopt;
    bool ok = false;
    // A third ">" part is already dropped by the split; toInt rejects fractions and values beyond
    // int.
    const int seconds = parts.at(0).trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return TMethodTime{seconds, parts.at(1)};
}

QString methodTimeText(qint64 seconds, const QString& method)
{
    return QString::number(seconds) + QLatin1Char('>') + method;
}

qint64 secondsBetween(const QDateTime& a, const QDateTime& b) { return qAbs(a.msecsTo(b)) / 1000; }
