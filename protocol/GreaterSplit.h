#pragma once

#include <QString>
#include <QStringList>

// Splits a status value at ">" into at most two parts: no ">" gives the whole
// text, one ">" the texts before and after it (the second possibly empty); a
// second ">" ends the second part and the rest is dropped. An empty text
// gives no part.
QStringList splitAtGreater(const QString& text);

// Joins status parts with ">" (the instrument types of a two-instrument
// server).
QString joinAtGreater(const QStringList& parts);
