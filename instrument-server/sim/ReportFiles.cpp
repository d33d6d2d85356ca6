/*
 * Parses the period of a report request and renders report and calibration files as Windows-1252
 * text with CR LF line ends. parseReportPeriod tries one date format at a time on both halves of
 * the period. ddeReport and datReport both draw on resultsOf, which makes four synthetic results
 * per day, and write them as comma text or as INI-style keys. calibrationLibrary joins
 * calibrationSection output for kRuns runs in three successive layouts. currentCalibration repeats
 * the last section alone, so its section name matches the library's last one.
 */
#include "sim/ReportFiles.h"

#include "core/CommaText.h"
#include "core/TextCodec.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace sim {

namespace {

// Tries each format in turn and returns the first valid date; parseReportPeriod passes only one
// format at a time.
std::optional<QDate> parseDate(const QString& text, const QStringList& formats)
{
    for (const QString& format : formats) {
        QDate date = QDate::fromString(text.trimmed(), format);
        if (date.isValid()) {
            // Two-digit years are read in the 1900s; reports are of this century.
            if (!format.contains(QLatin1String("yyyy")) && date.year() < 2000)
                date = date.addYears(100);
            return date;
        }
    }
    return std::nullopt;
}

QByteArray windows1252Lines(const QStringList& lines)
{
    // A final CR LF is added so the last line also ends in one.
    return platform::encodeWindows1252(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

struct Result {
    QDate day;
    QString time;
    QString sample;
    QString channel;
    double value;
};

// n keeps counting across days, so sample numbers and the sine phase keep growing: a seven-day
// period yields 28 results, S1-001 to S1-028 for instrument 1.
QList<Result> resultsOf(int instrument, QDate from, QDate to)
{
    QList<Result> results;
    int n = 0;
    for (QDate day = from; day <= to; day = day.addDays(1)) {
        for (int run = 0; run < 4; ++run, ++n) {
            // The value swings between 5 and 15 around 10, plus up to 0.75 depending on the run,
            // so some results pass the 14.0 High mark used in ddeReport.
            const double value = 10.0 + 5.0 * std::sin(0.7 * n + instrument) + run * 0.25;
            // The four runs fall at 08:00, 10:07, 12:14 and 14:21 and alternate between Ch1 and
            // Ch2.
            results << Result{day,
                QStringLiteral("%1:%2:00")
                    .arg(8 + run * 2, 2, 10, QLatin1Char('0'))
                    .arg(run * 7 % 60, 2, 10, QLatin1Char('0')),
                QStringLiteral("S%1-%2").arg(instrument).arg(n + 1, 3, 10, QLatin1Char('0')),
                QStringLiteral("Ch%1").arg(run % 2 + 1), value};
        }
    }
    return results;
}

QString unitOf(const QString& instrumentType)
{
    // Any type other than the two named falls through to the per-litre unit.
    if (instrumentType == QLatin1String("itVantor"))
        return QStringLiteral("ng");
    if (instrumentType == QLatin1String("itOrvex"))
        return QStringLiteral("\u00B5g m-\u00B3");
    return QStringLiteral("\u00B5g L-\u00B9");
}

// The unit of each run; a mass instrument alternates pg and ng.
QString runUnit(const QString& instrumentType, int run)
{
    if (instrumentType == QLatin1String("itVantor"))
        return run % 2 == 0 ? QStringLiteral("pg") : QStringLiteral("ng");
    if (instrumentType == QLatin1String("itOrvex"))
        return run % 3 == 2 ? QStringLiteral("mg m-\u00B3") : QStringLiteral("\u00B5g m-\u00B3");
    return run % 3 == 2 ? QStringLiteral("ng L-\u00B9") : QStringLiteral("\u00B5g L-\u00B9");
}

QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// One run's section. layout 1: no Mode, nine fields a point; 2: Mode but no
// FitType; 3: the current layout.
QStringList calibrationSection(const QString& instrumentType, int run, int layout)
{
    // Each run is dated a week after the previous one, so every section name differs.
    const QDate day = QDate(2024, 1, 8).addDays(run * 7);
    const QString stamp = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 06:00");
    QStringList lines{QStringLiteral("[Calibration %1]").arg(stamp)};
    lines << QStringLiteral("Unit=") + runUnit(instrumentType, run);
    if (layout >= 2)
        lines << QStringLiteral("Mode=") + (run % 2 == 0 ? QStringLiteral("Height") : QStringLiteral("Area"));
    if (layout >= 3)
        lines << QStringLiteral("FitType=")
                + QStringList{"Least Squares", "Equal Weight Slope Average", "Quadratic"}.at(run % 3);
    lines << QStringLiteral("Reslope%=") + (run % 4 == 3 ? QStringLiteral("2.5") : QStringLiteral("0"));
    lines << QStringLiteral("Passed=") + (run % 5 == 4 ? QStringLiteral("0") : QStringLiteral("1"));
    lines << QStringLiteral("Index=CAL-%1").arg(run + 1, 4, 10, QLatin1Char('0'));
    // Height is slope·x·wobble + 35, with wobble within 1 ± 1 %, and the residual column is that
    // wobble in percent. For run 0, point 1 (x 0.5): slope 1200, wobble 1 + 0.01·sin 1.7 ≈ 1.0099,
    // height about 641, residual about 0.99.
    const double slope = 1200.0 + run * 15.0;
    const double concentrations[] = {0.5, 1.0, 2.0, 5.0, 10.0, 20.0};
    int point = 0;
    for (double x : concentrations) {
        ++point;
        const double wobble = 1.0 + 0.01 * std::sin(point * 1.7 + run);
        const double height = slope * x * wobble + 35.0;
        const double area = height * 12.4;
        const double residual = (wobble - 1.0) * 100.0;
        QStringList fields{QStringLiteral("Ch1"), fixed(x, 3), fixed(height, 1)};
        if (layout >= 2)
            fields << fixed(area, 1);
        // Point 4 is marked no in runs 1 and 4, the runs where run mod 3 is 1.
        fields << (point == 4 && run % 3 == 1 ? QStringLiteral("no") : QStringLiteral("yes")) << fixed(residual, 2)
               << fixed(x * residual / 100.0, 4) << QStringLiteral("21.5") << QStringLiteral("1.0")
               << day.toString(QStringLiteral("yyyy-MM-dd"))
                + QStringLiteral(" 06:%1").arg(point * 5, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("Point%1=").arg(point) + platform::toCommaText(fields);
    }
    return lines;
}

constexpr int kRuns = 6;

} // namespace

std::optional<std::pair<QDate, QDate>> parseReportPeriod(const QString& text, const QLocale& locale)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    // Exactly one ';' is required; more or fewer give no period.
    if (parts.size() != 2)
        return std::nullopt;
    // The client's own locale first, then the usual short forms.
    QStringList formats{locale.dateFormat(QLocale::ShortFormat), QStringLiteral("yyyy-MM-dd")};
    formats << QStringLiteral("M/d/yyyy") << QStringLiteral("M/d/yy") << QStringLiteral("d/M/yyyy")
            << QStringLiteral("d/M/yy") << QStringLiteral("d.M.yyyy") << QStringLiteral("d.M.yy")
            << QStringLiteral("d-M-yyyy");
    // Both dates must read in the same format. The first format that gives an ordered pair at most
    // 366 days apart wins; otherwise the next format is tried. An ambiguous pair like 3/4 is read
    // month first by M/d/yyyy before d/M/yyyy is reached, unless the locale's own format matched
    // earlier.
    for (const QString& format : std::as_const(formats)) {
        const auto from = parseDate(parts.at(0), {format});
        const auto to = parseDate(parts.at(1), {format});
        if (from && to && *from <= *to && from->daysTo(*to) <= 366)
            return std::pair{*from, *to};
    }
    return std::nullopt;
}

QByteArray ddeReport(const QString& instrumentType, int instrument, QDate from, QDate to)
{
    QStringList lines{
        platform::toCommaText({"Date", "Time", "Sample", "Instrument", "Channel", "Result", "Unit", "Status"})};
    // Results above 14.0 get the status High; all others get OK.
    for (const Result& r : resultsOf(instrument, from, to))
        lines << platform::toCommaText({r.day.toString(QStringLiteral("yyyy-MM-dd")), r.time, r.sample, instrumentType,
            r.channel, fixed(r.value, 3), unitOf(instrumentType),
            r.value > 14.0 ? QStringLiteral("High") : QStringLiteral("OK")});
    return windows1252Lines(lines);
}

QByteArray datReport(const QString& instrumentType, int instrument, QDate from, QDate to)
{
    QStringList lines{QStringLiteral("[Report]"), QStringLiteral("Instrument=%1").arg(instrumentType),
        QStringLiteral("From=%1").arg(from.toString(QStringLiteral("yyyy-MM-dd"))),
        QStringLiteral("To=%1").arg(to.toString(QStringLiteral("yyyy-MM-dd"))),
        QStringLiteral("Unit=%1").arg(unitOf(instrumentType)), QStringLiteral("[Results]")};
    int n = 0;
    for (const Result& r : resultsOf(instrument, from, to))
        lines << QStringLiteral("R%1=%2 %3;%4;%5;%6")
                     .arg(++n)
                     .arg(r.day.toString(QStringLiteral("yyyy-MM-dd")), r.time, r.sample, r.channel, fixed(r.value, 3));
    return windows1252Lines(lines);
}

QByteArray calibrationLibrary(const QString& instrumentType)
{
    QStringList lines;
    // Run 0 uses layout 1, run 1 uses layout 2, and runs 2 to 5 use layout 3; the empty string
    // after each section leaves a blank line between sections.
    for (int run = 0; run < kRuns; ++run)
        lines << calibrationSection(instrumentType, run, run == 0 ? 1 : (run == 1 ? 2 : 3)) << QString();
    return windows1252Lines(lines);
}

QByteArray currentCalibration(const QString& instrumentType)
{
    // Uses the same run index as the library's last section, so both files carry the same section
    // header.
    return windows1252Lines(calibrationSection(instrumentType, kRuns - 1, 3));
}

} // namespace sim
