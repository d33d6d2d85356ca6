#pragma once

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>
#include <utility>

namespace sim {

// The period of a report request: two dates joined by ";", each in the
// client's short date format. The server does not know that format: the
// locale's own short format is tried first (the client usually shares the
// server's locale), then the usual short forms. Nothing when either date is
// unreadable or the first comes after the second.
std::optional<std::pair<QDate, QDate>> parseReportPeriod(const QString& text, const QLocale& locale);

// A result report of the period as delimited text (".dde"): a header line,
// then one line per result, Windows-1252, CR LF.
QByteArray ddeReport(const QString& instrumentType, int instrument, QDate from, QDate to);
// The same results in the report generator's plain text form (".dat").
QByteArray datReport(const QString& instrumentType, int instrument, QDate from, QDate to);

// A calibration library (INI, one section per run, last run last) in the
// instrument's units, Windows-1252 as the instrument software writes it.
QByteArray calibrationLibrary(const QString& instrumentType);
// The current calibration: the library's last run alone.
QByteArray currentCalibration(const QString& instrumentType);

} // namespace sim
