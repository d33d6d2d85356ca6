#pragma once

#include "core/FormatSettings.h"

#include <QDate>
#include <QString>

// The report-dates dialog's periods, in the order of its radio items.
enum class TDataPeriod { Today = 0, TwoDays = 1, SevenDays = 2 };

struct TReportPeriod {
    QDate From;
    QDate To;
};

// The dates of a period that ends today: one, two or seven calendar days.
TReportPeriod PeriodDates(TDataPeriod period, QDate today);

// The request value: both dates in the user's short date format, joined by ";".
QString ReportDates(const TReportPeriod& period, const platform::FormatSettings& settings);

// "T", the first day as YYMMDD, "_", the last day as YYMMDD.
QString ReportBaseName(const TReportPeriod& period);

// "<folder><base> [n].<ext>" for the first n from 2 upwards whose file does
// not exist. `folder` ends with '/'.
QString NextFreeReportName(const QString& folder, const QString& base, const QString& ext);

// "<folder><base>.<ext>" when that file does not exist, else the counted name.
QString FreeReportName(const QString& folder, const QString& base, const QString& ext);
