/*
 * Derives the dates, request value and file names of reports. PeriodDates counts back from today
 * inclusive: SevenDays gives today minus six days through today. FreeReportName tries the plain
 * name first, and NextFreeReportName probes the disk for the first unused counted name.
 */
#include "ReportNaming.h"

#include "core/DateTimeFormat.h"

#include <QFileInfo>

TReportPeriod PeriodDates(TDataPeriod period, QDate today)
{
    switch (period) {
    case TDataPeriod::TwoDays: return {today.addDays(-1), today};
    case TDataPeriod::SevenDays: return {today.addDays(-6), today};
    case TDataPeriod::Today: break;
    }
    return {today, today};
}

namespace {

QString shortDate(QDate date, const platform::FormatSettings& settings)
{
    // Each date is taken at midnight and formatted with the "ddddd" short-date pattern of the
    // given settings.
    return platform::formatDateTime(u"ddddd", platform::dateTimeToSerial(QDateTime(date, QTime(0, 0))), settings);
}

} // namespace

QString ReportDates(const TReportPeriod& period, const platform::FormatSettings& settings)
{
    return shortDate(period.From, settings) + QLatin1Char(';') + shortDate(period.To, settings);
}

QString ReportBaseName(const TReportPeriod& period)
{
    return QLatin1Char('T') + period.From.toString(QStringLiteral("yyMMdd")) + QLatin1Char('_')
        + period.To.toString(QStringLiteral("yyMMdd"));
}

QString NextFreeReportName(const QString& folder, const QString& base, const QString& ext)
{
    // No upper bound: counting starts at 2 because the plain name is the first, and stops at the
    // first name with no file; the name is not reserved.
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1%2 [%3].%4").arg(folder, base).arg(n).arg(ext);
        if (!QFileInfo::exists(name))
            return name;
    }
}

QString FreeReportName(const QString& folder, const QString& base, const QString& ext)
{
    const QString plain = folder + base + QLatin1Char('.') + ext;
    return QFileInfo::exists(plain) ? NextFreeReportName(folder, base, ext) : plain;
}
