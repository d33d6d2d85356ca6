/*
 * Tests for the simulated report files. They parse a report period written in several date forms
 * under different locales, check the rows and units of the result reports for a one-week period,
 * and check that the calibration library mixes old and current INI layouts.
 */
#include "sim/ReportFiles.h"

#include "core/CommaText.h"
#include "core/IniFile.h"
#include "core/TextCodec.h"

#include <gtest/gtest.h>

using namespace sim;

TEST(ReportFiles, ReportPeriodInTheUsualShortForms)
{
    const QDate from(2024, 3, 4);
    const QDate to(2024, 3, 10);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct {
        const char* text;
        QLocale locale;
    } cases[] = {{"3/4/2024;3/10/2024", us}, {"3/4/24;3/10/24", us}, {"04/03/2024;10/03/2024", uk},
        {"04.03.24;10.03.24", de}, {"2024-03-04;2024-03-10", us}, {"04.03.2024;10.03.2024", us}};
    for (const auto& [text, locale] : cases) {
        const auto period = parseReportPeriod(text, locale);
        ASSERT_TRUE(period.has_value()) << text;
        EXPECT_EQ(period->first, from) << text;
        EXPECT_EQ(period->second, to) << text;
    }
    // Words that are not dates, a single date and a period that ends before it starts are all
    // rejected.
    EXPECT_FALSE(parseReportPeriod("yesterday;today", us));
    EXPECT_FALSE(parseReportPeriod("2024-03-10", us));
    EXPECT_FALSE(parseReportPeriod("2024-03-10;2024-03-04", us));
}

TEST(ReportFiles, ResultReportCoversThePeriod)
{
    // The report bytes are decoded as Windows-1252 and split on CRLF, with empty lines dropped.
    const QString text = platform::decodeWindows1252(ddeReport("itOrvex", 1, QDate(2024, 3, 4), QDate(2024, 3, 10)));
    const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
    // Worked count: seven days from 4 to 10 March at four rows a day, plus one header line, gives
    // 29 lines.
    ASSERT_EQ(lines.size(), 1 + 7 * 4);
    EXPECT_EQ(platform::fromCommaText(lines.first()).first(), QStringLiteral("Date"));
    EXPECT_TRUE(lines.at(1).startsWith("2024-03-04,"));
    EXPECT_TRUE(lines.last().startsWith("2024-03-10,"));
    // The unit with the micro sign and the superscript minus three must come through the
    // Windows-1252 decoding intact.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("\u00B5g m-\u00B3")));
    // The .dat form of the report opens with an INI-style [Report] section.
    EXPECT_TRUE(datReport("itVantor", 2, QDate(2024, 3, 10), QDate(2024, 3, 10)).startsWith("[Report]\r\n"));
}

TEST(ReportFiles, CalibrationLibraryInTheViewersLayouts)
{
    const QByteArray bytes = calibrationLibrary("itLumet");
    // The library must not begin with the UTF-8 byte order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const auto ini = platform::IniFile::parse(bytes);
    const QStringList runs = ini.sectionNames();
    ASSERT_EQ(runs.size(), 6);
    // The first run is in the old layout (no Mode, nine fields a point), the
    // second has Mode without FitType, the others the current layout.
    EXPECT_FALSE(ini.keyNames(runs.at(0)).join(',').contains("Mode"));
    // In the old layout each calibration point has nine comma-text fields.
    EXPECT_EQ(platform::fromCommaText(ini.value(runs.at(0), "Point1")).size(), 9);
    EXPECT_TRUE(ini.keyNames(runs.at(1)).contains("Mode"));
    EXPECT_FALSE(ini.keyNames(runs.at(1)).contains("FitType"));
    // Every run from the third one on must fill all the current-layout keys and write ten fields
    // for each point.
    for (const QString& run : runs.mid(2)) {
        for (const char* key : {"Unit", "Mode", "FitType", "Reslope%", "Passed", "Index"})
            EXPECT_FALSE(ini.value(run, key).isEmpty()) << key;
        EXPECT_EQ(platform::fromCommaText(ini.value(run, "Point1")).size(), 10);
    }
    // Each run's unit must be one of these three concentration units.
    const QStringList units{
        QStringLiteral("\u00B5g L-\u00B9"), QStringLiteral("mg L-\u00B9"), QStringLiteral("ng L-\u00B9")};
    for (const QString& run : runs)
        EXPECT_TRUE(units.contains(ini.value(run, "Unit"))) << ini.value(run, "Unit").toStdString();

    // The current calibration is a single section whose unit is pg or ng.
    const auto current = platform::IniFile::parse(currentCalibration("itVantor"));
    ASSERT_EQ(current.sectionNames().size(), 1);
    EXPECT_TRUE(QStringList({"pg", "ng"}).contains(current.value(current.sectionNames().first(), "Unit")));
}
