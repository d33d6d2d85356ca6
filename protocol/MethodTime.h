#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The "MthTime" value: a whole number of seconds, ">", the method's text.
struct TMethodTime {
    int seconds = 0;
    QString method;
};

// Empty when the value does not split into exactly two parts or the first is
// no whole number.
std::optional<TMethodTime> parseMethodTime(const QString& text);

// The value the server sends: the seconds, ">", the method's text.
QString methodTimeText(qint64 seconds, const QString& method);

// The whole seconds between two times, never negative.
qint64 secondsBetween(const QDateTime& a, const QDateTime& b);
